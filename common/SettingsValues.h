// The forms in which the settings file holds values, written and read. A read that gives no
// value (std::nullopt) leaves the property as it was.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>

namespace SettingsValues {

// Boolean: "True" or "False"; read either word in any letter case.
QString writeBoolean(bool value);
std::optional<bool> readBoolean(QStringView text);

// Enumeration: the value's name; read by name without regard to letter case, giving the
// index into names.
QString writeEnumeration(const QStringList &names, int index);
std::optional<int> readEnumeration(QStringView text, const QStringList &names);

// A whole number as written by a person: blanks around it, an optional sign, decimal digits,
// within 32 bits. With hexAllowed, "$" or "0x" followed by up to eight hex digits is read too
// (as the 32-bit pattern it gives, so "$FFFFFFFF" is -1).
std::optional<int> parseInteger(QStringView text, bool hexAllowed);

// Integer: decimal; read decimal or hexadecimal after "$" or "0x"; no integer reads as 0.
QString writeInteger(qint64 value);
int readInteger(QStringView text);

// Number (a spin edit's value): the shortest text that reads back as the same double, at most
// 18 significant digits, "." as the decimal point whatever the locale; whole numbers as plain
// digits ("32"). Read: "." is the decimal point, an exponent is allowed; no finite number
// gives no value.
QString writeNumber(double value);
std::optional<double> readNumber(QStringView text);
// What a spin edit does with a number it is given: clamp to its range, then round half away
// from zero.
int clampAndRound(double value, int minimum, int maximum);

// Text: without blanks and control characters at either end, both ways.
QString writeText(QStringView text);
QString readText(QStringView text);

// Position lists: "%d,%d,%d,%d". Read four integers separated by commas or blanks (a run of
// separators counts as one); an item that is missing or no integer takes its default.
using Position = std::array<int, 4>;
QString writePosition(const Position &position);
Position readPosition(QStringView text, const Position &defaults);

} // namespace SettingsValues
