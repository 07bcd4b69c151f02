// Outcome texts of the ICMP echo facility, and what a failed open means.
#include "ping/IcmpEcho.h"

#include "iplist/HostVisit.h"

#include <cerrno>

bool echoOpenRefused(int systemError)
{
    return systemError == 0 || systemError == EPERM || systemError == EACCES;
}

QString IcmpEcho::outcomeText(int code)
{
    return VisitText::outcome(code);
}

QString IcmpEcho::dotted(quint32 address)
{
    return VisitText::dotted(address);
}
