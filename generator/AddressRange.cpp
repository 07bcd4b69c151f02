// The generator's address arithmetic.
#include "generator/AddressRange.h"

#include "common/SettingsValues.h"
#include "common/TextCodec.h"

#include <utility>

namespace Generator {

QStringList maskLines()
{
    return {
        QStringLiteral("255.255.255.240  /  28 (16 IP)"),
        QStringLiteral("255.255.255.224  /  27 (32 IP)"),
        QStringLiteral("255.255.255.192  /  26 (64 IP)"),
        QStringLiteral("255.255.255.128  /  25 (128 IP)"),
        QStringLiteral("255.255.255.0    /  24 (256 IP)"),
        QStringLiteral("255.255.254.0    /  23 (512 IP)"),
        QStringLiteral("255.255.252.0    /  22 (1024 IP)"),
    };
}

// Masking wraps where a clamp would stop: 256 becomes 0 and -1 becomes 255.
GenRange GenRange::fromFields(int a, int b, int c, int d, int c2, int d2)
{
    return {a & 0xFF, b & 0xFF, c & 0xFF, d & 0xFF, c2 & 0xFF, d2 & 0xFF};
}

quint32 addressValue(int a, int b, int c, int d)
{
    return (static_cast<quint32>(a & 0xFF) << 24) | (static_cast<quint32>(b & 0xFF) << 16) |
           (static_cast<quint32>(c & 0xFF) << 8) | static_cast<quint32>(d & 0xFF);
}

QString addressText(quint32 address)
{
    return QString::number(address >> 24) + QLatin1Char('.') +
           QString::number((address >> 16) & 0xFF) + QLatin1Char('.') +
           QString::number((address >> 8) & 0xFF) + QLatin1Char('.') +
           QString::number(address & 0xFF);
}

// The third and fourth octets are ordered independently: 1.200 to 3.10 becomes c 1..3 and d
// 10..200. Even equal ends leave one address, so a new walk is never at its end.
AddressRectangle::AddressRectangle(const GenRange &range) : m_range(range)
{
    if (m_range.c > m_range.c2)
        std::swap(m_range.c, m_range.c2);
    if (m_range.d > m_range.d2)
        std::swap(m_range.d, m_range.d2);
    m_x3 = m_range.c;
    m_x4 = m_range.d;
}

int AddressRectangle::count() const
{
    // Both ends are included: c 1..3 and d 10..200 give 3 * 191 = 573. With octets of 0..255 the
    // most is 65,536.
    return (m_range.c2 - m_range.c + 1) * (m_range.d2 - m_range.d + 1);
}

AddressRectangle::Step AddressRectangle::next(quint32 mask)
{
    Q_ASSERT(!m_atEnd);
    const quint32 v = addressValue(m_range.a, m_range.b, m_x3, m_x4);
    // The step is built before the position moves, so the far corner is still returned by the call
    // that sets m_atEnd.
    Step step{beginsSubnet(v, mask), addressText(v)};
    if (m_x4 < m_range.d2) {
        ++m_x4;
    } else if (m_x3 < m_range.c2) {
        ++m_x3;
        // The fourth octet restarts at d, not at 0, so after 1.200 comes 2.10 in a walk over d
        // 10..200.
        m_x4 = m_range.d;
    } else {
        m_atEnd = true;
    }
    return step;
}

QStringList generateLines(const GenRange &range, quint32 mask)
{
    AddressRectangle rectangle(range);
    QStringList lines{QStringLiteral(";")};
    // This is the upper bound, reached when every address begins a subnet, as under
    // 255.255.255.255.
    lines.reserve(1 + 2 * rectangle.count());
    while (!rectangle.atEnd()) {
        const AddressRectangle::Step step = rectangle.next(mask);
        if (step.beginsSubnet)
            lines.append(QStringLiteral(";"));
        lines.append(step.address);
    }
    return lines;
}

GenRange setToSubnet(const GenRange &range, quint32 mask)
{
    const quint32 v = addressValue(range.a, range.b, range.c, range.d);
    const quint32 net = v & mask;
    const quint32 last = net | ~mask;
    GenRange result = range;
    result.c = static_cast<int>((net >> 8) & 0xFF);
    result.d = static_cast<int>(net & 0xFF);
    result.c2 = static_cast<int>((last >> 8) & 0xFF);
    result.d2 = static_cast<int>(last & 0xFF);
    return result;
}

std::optional<quint32> readMaskText(QStringView text)
{
    if (const qsizetype slash = text.indexOf(u'/'); slash >= 0)
        text = text.first(slash);
    // The trimmed text needs a name of its own: rest and the pieces are views into it and would
    // dangle over a temporary.
    const QString trimmed = TextCodec::trimBlanksAndControls(text);
    QStringView rest(trimmed);
    std::array<QStringView, 4> pieces;
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = rest.indexOf(u'.');
        // One test covers both a missing dot (-1) and an empty piece before the dot (0).
        if (dot < 1)
            return std::nullopt;
        pieces[i] = rest.first(dot);
        rest = rest.sliced(dot + 1);
    }
    // The last piece takes all that remains, further dots included, so for 1.2.3.4.5 parseInteger
    // is handed "4.5".
    pieces[3] = rest;
    quint32 mask = 0;
    for (const QStringView piece : pieces) {
        const std::optional<int> number = SettingsValues::parseInteger(piece, false);
        if (!number)
            return std::nullopt;
        mask = (mask << 8) | static_cast<quint32>(*number & 0xFF);
    }
    return mask;
}

} // namespace Generator
