// Outcome texts of the ICMP echo facility.
#include "ping/IcmpEcho.h"

#include "iplist/HostVisit.h"

QString IcmpEcho::outcomeText(int code)
{
    return VisitText::outcome(code);
}

QString IcmpEcho::dotted(quint32 address)
{
    return VisitText::dotted(address);
}
