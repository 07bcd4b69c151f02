// The one CSV field writer of every export: vexmar-cli's rows, the Ping view's export, a host's
// history and whatever else is written as CSV.
#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace Csv {

// Whose text a field holds. The program's own words and numbers are written as they are (a
// round trip of -1, the Ping view's "----"); text from outside (a list's names and
// descriptions, a resolver's answer) may begin like a formula and is defused.
enum class Text : quint8 { Own, Foreign };

// RFC 4180: a field with a comma, a double quote, a CR or an LF, or with a blank at either
// end, is put in double quotes and its double quotes are doubled; any other is written as it
// is, non-ASCII letters included (the files are UTF-8). Foreign text that a spreadsheet would
// run as a formula (it begins with =, +, -, @, a tab or a CR) gets an apostrophe in front and
// is always quoted: "'=1+1" shows the text =1+1 and runs nothing.
void appendField(QString &out, QStringView text, Text kind = Text::Foreign);
QString field(QStringView text, Text kind = Text::Foreign);

// The end of a line: CR LF.
inline constexpr QStringView LineEnd = u"\r\n";

} // namespace Csv
