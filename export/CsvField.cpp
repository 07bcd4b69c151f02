// The one CSV field writer.
#include "export/CsvField.h"

namespace Csv {

namespace {

bool beginsLikeAFormula(QStringView text)
{
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

} // namespace

void appendField(QString &out, QStringView text, Text kind)
{
    const bool defused = kind == Text::Foreign && beginsLikeAFormula(text);
    bool quoted = defused || (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    for (qsizetype i = 0; i < text.size() && !quoted; ++i) {
        const char16_t c = text[i].unicode();
        quoted = c == u',' || c == u'"' || c == u'\n' || c == u'\r';
    }
    if (!quoted) {
        out += text;
        return;
    }
    out += u'"';
    if (defused)
        out += u'\'';
    for (const QChar c : text) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

QString field(QStringView text, Text kind)
{
    QString out;
    appendField(out, text, kind);
    return out;
}

} // namespace Csv
