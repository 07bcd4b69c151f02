// What an entry's IP Number asks of its host.
#include "iplist/CheckTarget.h"

#include "iplist/IpAddress.h"

namespace {

constexpr QStringView TcpPrefix = u"tcp:";
constexpr QStringView HttpPrefix = u"http://";
constexpr QStringView HttpsPrefix = u"https://";

bool isLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A host name as the resolver takes it: labels of letters, digits, '-' and '_' joined by dots
// (one more at the end is allowed), the last beginning with a letter, so that no text of digits
// that the system's address reader takes in a form of its own ("127.1", "0x7f.1", "2130706433")
// passes for a name.
bool isHostName(QStringView host)
{
    if (host.endsWith(u'.'))
        host.chop(1);
    if (host.isEmpty() || host.size() > 253)
        return false;
    qsizetype labelStart = 0;
    for (qsizetype i = 0; i <= host.size(); ++i) {
        if (i < host.size() && host[i] != u'.') {
            const QChar c = host[i];
            if (!isLetter(c) && !isDigit(c) && c != u'-' && c != u'_')
                return false;
            continue;
        }
        const qsizetype length = i - labelStart;
        if (length == 0 || length > 63)
            return false;
        if (i == host.size() && !isLetter(host[labelStart]))
            return false;
        labelStart = i + 1;
    }
    return true;
}

// A port's text: 1 to 65535 in decimal digits.
int portFault(QStringView text, int &port)
{
    if (text.isEmpty())
        return CheckOutcome::NoPort;
    qint64 value = 0;
    for (const QChar c : text) {
        if (!isDigit(c))
            return CheckOutcome::BadPort;
        if (value <= 65535)
            value = value * 10 + (c.unicode() - u'0');
    }
    if (value < 1 || value > 65535)
        return CheckOutcome::PortOutOfRange;
    port = int(value);
    return 0;
}

// HOST:PORT, HOST alone (when a port is not needed) or [IPv6]:PORT into target.
void readHostAndPort(QStringView text, bool portNeeded, bool urlZone, CheckTarget &target)
{
    QStringView host;
    QStringView rest;
    bool bracketed = false;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0) {
            target.fault = CheckOutcome::BadHost;
            return;
        }
        host = text.sliced(1, close - 1);
        rest = text.sliced(close + 1);
        bracketed = true;
        if (!rest.isEmpty() && !rest.startsWith(u':')) {
            target.fault = CheckOutcome::BadHost;
            return;
        }
    } else {
        const qsizetype colon = text.indexOf(u':');
        host = colon < 0 ? text : text.first(colon);
        rest = colon < 0 ? QStringView() : text.sliced(colon);
    }
    if (host.isEmpty()) {
        target.fault = CheckOutcome::NoHost;
        return;
    }
    if (bracketed) {
        // A URL writes the zone's '%' as "%25".
        QString address = host.toString();
        if (urlZone)
            address.replace(QLatin1String("%25"), QLatin1String("%"));
        if (!IpAddress::fromText(address).isIPv6()) {
            target.fault = CheckOutcome::BadHost;
            return;
        }
        target.host = address;
    } else {
        if (!IpAddress::fromText(host).isIPv4() && !isHostName(host)) {
            target.fault = CheckOutcome::BadHost;
            return;
        }
        target.host = host.toString();
    }
    if (rest.isEmpty()) {
        if (portNeeded)
            target.fault = CheckOutcome::NoPort;
        return;
    }
    target.fault = portFault(rest.sliced(1), target.port);
}

} // namespace

CheckKind CheckTarget::kindOf(QStringView number)
{
    if (number.startsWith(TcpPrefix, Qt::CaseInsensitive))
        return CheckKind::Tcp;
    if (number.startsWith(HttpPrefix, Qt::CaseInsensitive))
        return CheckKind::Http;
    if (number.startsWith(HttpsPrefix, Qt::CaseInsensitive))
        return CheckKind::Https;
    return CheckKind::IcmpEcho;
}

CheckTarget CheckTarget::parse(QStringView number)
{
    CheckTarget target;
    target.kind = kindOf(number);
    switch (target.kind) {
    case CheckKind::IcmpEcho:
        target.host = number.toString();
        return target;
    case CheckKind::Tcp:
        readHostAndPort(number.sliced(TcpPrefix.size()), true, false, target);
        return target;
    case CheckKind::Http:
    case CheckKind::Https:
        break;
    }
    const bool tls = target.kind == CheckKind::Https;
    const QStringView rest = number.sliced(tls ? HttpsPrefix.size() : HttpPrefix.size());
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != u'/' && rest[end] != u'?' && rest[end] != u'#')
        ++end;
    const QStringView authority = rest.first(end);
    for (const QChar c : rest) {
        // Printable ASCII only: what a URL may hold unencoded. No backslash, which some
        // readers of URLs take for a slash and others do not.
        if (c.unicode() < 0x21 || c.unicode() > 0x7E || c == u'\\') {
            target.fault = CheckOutcome::BadUrl;
            return target;
        }
    }
    if (authority.contains(u'@')) {
        target.fault = CheckOutcome::BadUrl;
        return target;
    }
    target.port = tls ? 443 : 80;
    readHostAndPort(authority, false, true, target);
    return target;
}

QString CheckTarget::hostForUrl() const
{
    return host.contains(u':') ? u'[' + host + u']' : host;
}
