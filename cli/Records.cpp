// Rows of typed values as a table, CSV and JSON.
#include "cli/Records.h"

#include "cli/VexmarCliCommandLine.h"
#include "export/CsvField.h"

#include <QStringList>

namespace Cli {

QJsonObject Records::object(qsizetype row) const
{
    QJsonObject object;
    const QList<QJsonValue> &values = m_rows[row];
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        object.insert(m_columns[i].key, values.value(i));
    return object;
}

QJsonArray Records::objects() const
{
    QJsonArray array;
    for (qsizetype row = 0; row < m_rows.size(); ++row)
        array.append(object(row));
    return array;
}

QString Records::cellText(const QJsonValue &value) const
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        const qint64 whole = qint64(number);
        return double(whole) == number
                   ? QString::number(whole)
                   : QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

QString Records::shownInTerminal(const QString &freeText)
{
    QString shown = freeText;
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = u'?';
    }
    return shown;
}

QByteArray Records::csvHeader() const
{
    QStringList fields;
    for (const Column &column : m_columns)
        fields.append(Csv::field(column.key, Csv::Text::Own));
    return (fields.join(u',') + Csv::LineEnd).toUtf8();
}

void Records::appendCsvLine(QString &out, const QList<QJsonValue> &row) const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (i > 0)
            out += u',';
        Csv::appendField(out, cellText(row.value(i)),
                         m_columns[i].kind == Column::FreeText ? Csv::Text::Foreign
                                                               : Csv::Text::Own);
    }
    out += Csv::LineEnd;
}

QByteArray Records::csvRows() const
{
    QString text;
    for (const QList<QJsonValue> &row : m_rows)
        appendCsvLine(text, row);
    return text.toUtf8();
}

QByteArray Records::table() const
{
    QList<qsizetype> shown; // the columns the table has, by their index in a row
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].inTable)
            shown.append(i);
    }
    const qsizetype columns = shown.size();
    QList<QStringList> cells;
    cells.reserve(m_rows.size());
    QList<qsizetype> widths(columns);
    for (qsizetype i = 0; i < columns; ++i)
        widths[i] = m_columns[shown[i]].caption.size();
    for (const QList<QJsonValue> &row : m_rows) {
        QStringList texts;
        for (qsizetype i = 0; i < columns; ++i) {
            QString text = cellText(row.value(shown[i]));
            if (m_columns[shown[i]].kind == Column::FreeText)
                text = shownInTerminal(text);
            widths[i] = qMax(widths[i], text.size());
            texts.append(text);
        }
        cells.append(texts);
    }
    const auto line = [&](const QStringList &texts) -> QByteArray {
        QString text;
        for (qsizetype i = 0; i < columns; ++i) {
            if (i > 0)
                text += QStringLiteral("  ");
            const bool last = i == columns - 1;
            if (m_columns[shown[i]].kind == Column::Number)
                text += texts[i].rightJustified(widths[i]);
            else
                text += last ? texts[i] : texts[i].leftJustified(widths[i]);
        }
        while (text.endsWith(u' '))
            text.chop(1);
        return text.toUtf8() + '\n';
    };
    QStringList captions;
    for (const qsizetype i : shown)
        captions.append(m_columns[i].caption);
    QByteArray bytes = line(captions);
    for (const QStringList &texts : cells)
        bytes += line(texts);
    return bytes;
}

Format parseFormat(const QString &text, bool jsonlAllowed)
{
    if (text == u"table")
        return Format::Table;
    if (text == u"csv")
        return Format::Csv;
    if (text == u"json")
        return Format::Json;
    if (jsonlAllowed && text == u"jsonl")
        return Format::Jsonl;
    throw UsageError(QStringLiteral("--format must be table, csv, json") +
                     (jsonlAllowed ? QStringLiteral(" or jsonl") : QString()) +
                     QStringLiteral(", not '") + text + u'\'');
}

} // namespace Cli
