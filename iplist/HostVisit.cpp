// The texts the Ping view makes of a host's last visit.
#include "iplist/HostVisit.h"

namespace VisitText {

namespace {

QString checkOutcome(int code)
{
    using namespace CheckOutcome;
    if (isHttpStatus(code))
        return QStringLiteral("HTTP ") + QString::number(code - HttpStatus);
    switch (code) {
    case Refused:
        return QStringLiteral("Connection refused");
    case Reset:
        return QStringLiteral("Connection reset");
    case ConnectFailed:
        return QStringLiteral("Connection failed");
    case EmptyReply:
        return QStringLiteral("Empty reply");
    case BadReply:
        return QStringLiteral("Bad reply");
    case TextNotFound:
        return QStringLiteral("Text not found");
    case TooManyRedirects:
        return QStringLiteral("Too many redirects");
    case RedirectRefused:
        return QStringLiteral("Redirect refused");
    case TlsExpired:
        return QStringLiteral("TLS: certificate expired");
    case TlsNameMismatch:
        return QStringLiteral("TLS: name mismatch");
    case TlsUntrusted:
        return QStringLiteral("TLS: certificate not trusted");
    case TlsNotYetValid:
        return QStringLiteral("TLS: certificate not yet valid");
    case TlsHandshake:
        return QStringLiteral("TLS: handshake failed");
    case TlsCaFile:
        return QStringLiteral("TLS: bad CA file");
    case NoHost:
        return QStringLiteral("No host");
    case NoPort:
        return QStringLiteral("No port");
    case BadPort:
        return QStringLiteral("Bad port");
    case PortOutOfRange:
        return QStringLiteral("Port out of range");
    case BadHost:
        return QStringLiteral("Bad host");
    case BadUrl:
        return QStringLiteral("Bad URL");
    default:
        return QStringLiteral("ICMP error #") + QString::number(code);
    }
}

} // namespace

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
        break;
    }
    return checkOutcome(code);
}

QString checkWord(CheckKind kind)
{
    switch (kind) {
    case CheckKind::IcmpEcho:
        break;
    case CheckKind::Tcp:
        return QStringLiteral("tcp");
    case CheckKind::Http:
        return QStringLiteral("http");
    case CheckKind::Https:
        return QStringLiteral("https");
    }
    return QStringLiteral("icmp");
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
