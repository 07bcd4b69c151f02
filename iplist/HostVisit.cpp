// The texts the Ping view makes of a host's last visit.
#include "iplist/HostVisit.h"

namespace VisitText {

QString outcome(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("No error");
    case 11001:
        return QStringLiteral("Buffer too small");
    case 11002:
        return QStringLiteral("Destination network unreachable");
    case 11003:
        return QStringLiteral("Destination host unreachable");
    case 11004:
        return QStringLiteral("Destination protocol unreachable");
    case 11005:
        return QStringLiteral("Destination port unreachable");
    case 11006:
        return QStringLiteral("No resources");
    case 11007:
        return QStringLiteral("Bad option");
    case 11008:
        return QStringLiteral("Hardware error");
    case 11009:
        return QStringLiteral("Packet too big");
    case 11010:
        return QStringLiteral("Request timed out");
    case 11011:
        return QStringLiteral("Bad request");
    case 11012:
        return QStringLiteral("Bad route");
    case 11013:
        return QStringLiteral("TTL expired in transit");
    case 11014:
        return QStringLiteral("TTL expired in reassembly");
    case 11015:
        return QStringLiteral("Parameter problem");
    case 11016:
        return QStringLiteral("Source quench");
    case 11017:
        return QStringLiteral("Option too big");
    case 11018:
        return QStringLiteral("Bad Destination");
    case 11019:
        return QStringLiteral("Address deleted");
    case 11020:
        return QStringLiteral("Spec MTU change");
    case 11021:
        return QStringLiteral("MTU change");
    case 11050:
        return QStringLiteral("General failure");
    case 11255:
        return QStringLiteral("Pending");
    default:
        return QStringLiteral("ICMP error #") + QString::number(code);
    }
}

QString status(const HostVisit &visit)
{
    switch (visit.status) {
    case HostVisit::Status::None:
        break;
    case HostVisit::Status::Ok:
        return QStringLiteral(" OK ");
    case HostVisit::Status::Share:
        return QString::number(visit.statusValue) + QLatin1String(" %");
    case HostVisit::Status::Failure:
        return outcome(visit.statusValue);
    }
    return {};
}

QString time(const HostVisit &visit)
{
    if (!visit.visited())
        return {};
    const qint64 average = visit.averageMs();
    return average >= 0 ? QString::number(average) : QStringLiteral("----");
}

QString dotted(quint32 address)
{
    return QString::number(address >> 24) + u'.' + QString::number((address >> 16) & 0xFF) + u'.' +
           QString::number((address >> 8) & 0xFF) + u'.' + QString::number(address & 0xFF);
}

} // namespace VisitText
