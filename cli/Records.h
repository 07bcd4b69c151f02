// Rows of typed values and the three forms they are printed in: an aligned table for people,
// CSV and JSON for programs.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace Cli {

enum class Format { Table, Csv, Json, Jsonl };

struct Column
{
    enum Kind {
        Text,     // the program's own text
        Number,   // a number, right-aligned in the table
        FreeText, // text from outside (a list, the resolver): kept harmless where it is shown
    };
    QString key;     // the CSV header and the JSON key
    QString caption; // the table's heading
    Kind kind = Text;
    bool inTable = true; // false: in CSV and JSON only (a text the table already shows cleaner)
};

// Values are strings, numbers, booleans or null (no value: empty in the table and in CSV).
class Records
{
public:
    explicit Records(QList<Column> columns) : m_columns(std::move(columns)) {}

    const QList<Column> &columns() const { return m_columns; }
    void append(QList<QJsonValue> row) { m_rows.append(std::move(row)); }
    const QList<QList<QJsonValue>> &rows() const { return m_rows; }

    // One object per row, keyed by the columns' keys.
    QJsonObject object(qsizetype row) const;
    QJsonArray objects() const;
    // The aligned table with its heading line. Control characters of free text are shown as
    // "?", so that text from outside cannot move the cursor or recolour a terminal.
    QByteArray table() const;
    // Through the one CSV field writer (export/CsvField.h): RFC 4180, lines ending in CR LF,
    // free text that a spreadsheet would take for a formula defused.
    QByteArray csvHeader() const;
    QByteArray csvRows() const;
    // One row as a CSV line added to out, for a writer that does not keep its rows.
    void appendCsvLine(QString &out, const QList<QJsonValue> &row) const;

    static QString shownInTerminal(const QString &freeText);

private:
    QString cellText(const QJsonValue &value) const;

    QList<Column> m_columns;
    QList<QList<QJsonValue>> m_rows;
};

// "table", "csv", "json" (and "jsonl" when allowed); throws UsageError for another text.
Format parseFormat(const QString &text, bool jsonlAllowed);

} // namespace Cli
