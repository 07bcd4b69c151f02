// The value forms of the settings file.
#include "common/SettingsValues.h"

#include "common/TextCodec.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace SettingsValues {

namespace {

bool isDigit(QChar c, int base)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return true;
    return base == 16 && ((u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F'));
}

int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= u'9')
        return u - u'0';
    return (u | 0x20) - u'a' + 10;
}

} // namespace

QString writeBoolean(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

std::optional<bool> readBoolean(QStringView text)
{
    if (text.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

QString writeEnumeration(const QStringList &names, int index)
{
    return names.value(index);
}

std::optional<int> readEnumeration(QStringView text, const QStringList &names)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (text.compare(names[i], Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

std::optional<int> parseInteger(QStringView text, bool hexAllowed)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        text = text.sliced(1);
    }
    int base = 10;
    if (hexAllowed && text.startsWith(u'$')) {
        base = 16;
        text = text.sliced(1);
    } else if (hexAllowed && text.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        text = text.sliced(2);
    }
    if (text.isEmpty())
        return std::nullopt;
    // Hex gives a 32-bit pattern; decimal must fit a signed 32-bit number.
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    quint64 value = 0;
    for (const QChar c : text) {
        if (!isDigit(c, base))
            return std::nullopt;
        value = value * static_cast<quint64>(base) + static_cast<quint64>(digitValue(c));
        if (value > limit)
            return std::nullopt;
    }
    auto bits = static_cast<quint32>(value);
    if (negative)
        bits = 0u - bits;
    return static_cast<int>(bits);
}

QString writeInteger(qint64 value)
{
    return QString::number(value);
}

int readInteger(QStringView text)
{
    return parseInteger(text, true).value_or(0);
}

QString writeNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    if (value == 0.0)
        return QStringLiteral("0");
    // Fixed notation within the magnitudes a person reads at a glance, the exponent form
    // beyond; the shortest digits that read back exactly never exceed 17.
    const double magnitude = std::fabs(value);
    const auto format = (magnitude >= 1e-5 && magnitude < 1e18) ? std::chars_format::fixed
                                                                : std::chars_format::scientific;
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

std::optional<double> readNumber(QStringView text)
{
    static const QRegularExpression form(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString trimmed = text.trimmed().toString();
    if (!form.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

int clampAndRound(double value, int minimum, int maximum)
{
    if (std::isnan(value))
        return minimum;
    const double clamped =
        std::clamp(value, static_cast<double>(minimum), static_cast<double>(maximum));
    return static_cast<int>(std::round(clamped));
}

QString writeText(QStringView text)
{
    return TextCodec::trimBlanksAndControls(text);
}

QString readText(QStringView text)
{
    return TextCodec::trimBlanksAndControls(text);
}

QString writePosition(const Position &position)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(position[0])
        .arg(position[1])
        .arg(position[2])
        .arg(position[3]);
}

Position readPosition(QStringView text, const Position &defaults)
{
    Position position = defaults;
    qsizetype item = 0;
    qsizetype i = 0;
    const auto isSeparator = [](QChar c) { return c == u',' || c == u' ' || c == u'\t'; };
    while (item < 4) {
        while (i < text.size() && isSeparator(text[i]))
            ++i;
        if (i >= text.size())
            break;
        const qsizetype start = i;
        while (i < text.size() && !isSeparator(text[i]))
            ++i;
        if (const std::optional<int> value = parseInteger(text.sliced(start, i - start), true))
            position[item] = *value;
        ++item;
    }
    return position;
}

} // namespace SettingsValues
