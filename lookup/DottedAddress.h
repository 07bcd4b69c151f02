// The dotted-address rule of the resolver: which texts are addresses already, and how the
// system writes an address.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace DottedAddress {
// The address (host byte order) of a text of four groups of decimal digits, each group at
// most 255, joined by single dots, with optional blanks (spaces or tabs) before and after;
// nothing for any other text. Leading zeros are decimal: "010" is ten.
std::optional<quint32> parse(QStringView text);
// The address as the system's formatter writes it (inet_ntop).
QString format(quint32 address);
} // namespace DottedAddress
