// The dotted-address rule of the resolver.
#include "lookup/DottedAddress.h"

#include <arpa/inet.h>

namespace {
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}
} // namespace

namespace DottedAddress {

std::optional<quint32> parse(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;

    quint32 address = 0;
    int groups = 0;
    qsizetype i = begin;
    while (true) {
        uint value = 0;
        const qsizetype groupStart = i;
        // Long runs of leading zeros are allowed; the value stops growing past 255 so that no
        // run of digits can overflow it.
        for (; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i)
            value = qMin(value * 10 + (text[i].unicode() - u'0'), 256u);
        if (i == groupStart || value > 255)
            return std::nullopt;
        address = (address << 8) | value;
        if (++groups == 4)
            break;
        if (i == end || text[i] != u'.')
            return std::nullopt;
        ++i;
    }
    if (i != end)
        return std::nullopt;
    return address;
}

QString format(quint32 address)
{
    in_addr raw{};
    raw.s_addr = htonl(address);
    char buffer[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &raw, buffer, sizeof buffer))
        return QString();
    return QString::fromLatin1(buffer);
}

} // namespace DottedAddress
