// IPv4 and IPv6 addresses as values.
#include "iplist/IpAddress.h"

#include "iplist/HostVisit.h"

#include <QList>
#include <optional>

namespace {

std::optional<quint32> parseDecimalIPv4(QStringView text)
{
    quint32 address = 0;
    int groups = 0;
    qsizetype i = 0;
    for (;;) {
        const qsizetype start = i;
        uint value = 0;
        for (; i < text.size() && i - start < 4 && text[i] >= u'0' && text[i] <= u'9'; ++i)
            value = value * 10 + (text[i].unicode() - u'0');
        const qsizetype digits = i - start;
        if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text[start] == u'0'))
            return std::nullopt;
        address = address << 8 | value;
        if (++groups == 4)
            break;
        if (i == text.size() || text[i] != u'.')
            return std::nullopt;
        ++i;
    }
    if (i != text.size())
        return std::nullopt;
    return address;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The 16-bit groups of one side of "::" (or of a whole address without it), appended to
// groups; the last piece may be a dotted IPv4 address, which counts as two groups.
bool parseGroups(QStringView part, bool dottedLast, QList<quint16> &groups)
{
    if (part.isEmpty())
        return true;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = part.indexOf(u':', start);
        const bool last = end < 0;
        if (last)
            end = part.size();
        const QStringView piece = part.sliced(start, end - start);
        if (last && dottedLast && piece.contains(u'.')) {
            const std::optional<quint32> v4 = parseDecimalIPv4(piece);
            if (!v4)
                return false;
            groups.append(quint16(*v4 >> 16));
            groups.append(quint16(*v4));
            return true;
        }
        if (piece.isEmpty() || piece.size() > 4)
            return false;
        uint value = 0;
        for (const QChar c : piece) {
            const int digit = hexDigit(c);
            if (digit < 0)
                return false;
            value = value << 4 | uint(digit);
        }
        groups.append(quint16(value));
        if (last)
            return true;
        start = end + 1;
    }
}

std::optional<IpAddress::Bytes6> parseIPv6(QStringView text)
{
    const qsizetype gap = text.indexOf(u"::");
    if (gap >= 0 && text.indexOf(u"::", gap + 1) >= 0)
        return std::nullopt;
    QList<quint16> head;
    QList<quint16> tail;
    if (gap < 0) {
        if (!parseGroups(text, true, head) || head.size() != 8)
            return std::nullopt;
    } else {
        // "::" stands for one zero group at least.
        if (!parseGroups(text.first(gap), false, head) ||
            !parseGroups(text.sliced(gap + 2), true, tail) || head.size() + tail.size() > 7)
            return std::nullopt;
    }
    IpAddress::Bytes6 bytes{};
    const auto put = [&bytes](qsizetype group, quint16 value) {
        bytes[std::size_t(group) * 2] = quint8(value >> 8);
        bytes[std::size_t(group) * 2 + 1] = quint8(value);
    };
    for (qsizetype i = 0; i < head.size(); ++i)
        put(i, head[i]);
    for (qsizetype i = 0; i < tail.size(); ++i)
        put(8 - tail.size() + i, tail[i]);
    return bytes;
}

QString ipv6Text(const IpAddress::Bytes6 &bytes)
{
    std::array<quint16, 8> words{};
    for (std::size_t i = 0; i < 8; ++i)
        words[i] = quint16(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    // The longest run of zero groups, the first of equal ones; a lone zero group stays.
    int best = -1;
    int bestLength = 0;
    for (int i = 0; i < 8;) {
        if (words[std::size_t(i)] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && words[std::size_t(j)] == 0)
            ++j;
        if (j - i > bestLength) {
            best = i;
            bestLength = j - i;
        }
        i = j;
    }
    if (bestLength < 2)
        best = -1;

    QString text;
    for (int i = 0; i < 8; ++i) {
        if (best >= 0 && i >= best && i < best + bestLength) {
            if (i == best)
                text += u':';
            continue;
        }
        if (i != 0)
            text += u':';
        // The IPv4-compatible and IPv4-mapped forms end in their dotted IPv4 address.
        if (i == 6 && best == 0 && (bestLength == 6 || (bestLength == 5 && words[5] == 0xFFFF))) {
            text += VisitText::dotted(quint32(words[6]) << 16 | words[7]);
            return text;
        }
        text += QString::number(words[std::size_t(i)], 16);
    }
    if (best >= 0 && best + bestLength == 8)
        text += u':';
    return text;
}

} // namespace

IpAddress IpAddress::fromIPv4(quint32 address)
{
    IpAddress a;
    a.m_family = Family::IPv4;
    a.m_ipv4 = address;
    return a;
}

IpAddress IpAddress::fromIPv6(const Bytes6 &bytes, const QString &zone)
{
    IpAddress a;
    a.m_family = Family::IPv6;
    a.m_ipv6 = bytes;
    a.m_zone = zone;
    return a;
}

IpAddress IpAddress::fromText(QStringView text)
{
    if (const std::optional<quint32> v4 = parseDecimalIPv4(text))
        return fromIPv4(*v4);
    QStringView address = text;
    QStringView zone;
    if (const qsizetype percent = text.indexOf(u'%'); percent >= 0) {
        address = text.first(percent);
        zone = text.sliced(percent + 1);
        // An interface name: printable, no blank, no second '%'.
        if (zone.isEmpty())
            return {};
        for (const QChar c : zone)
            if (c.unicode() <= 0x20 || c == u'%' || c.unicode() == 0x7F)
                return {};
    }
    if (const std::optional<Bytes6> v6 = parseIPv6(address))
        return fromIPv6(*v6, zone.toString());
    return {};
}

QString IpAddress::text() const
{
    switch (m_family) {
    case Family::None:
        break;
    case Family::IPv4:
        return VisitText::dotted(m_ipv4);
    case Family::IPv6:
        return m_zone.isEmpty() ? ipv6Text(m_ipv6) : ipv6Text(m_ipv6) + u'%' + m_zone;
    }
    return {};
}
