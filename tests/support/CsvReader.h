// A standard CSV reader for the tests of the exports: Python's csv module, strict.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace TestSupport {

inline bool hasCsvReader()
{
    return !QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty();
}

// The rows of a CSV file (UTF-8) as Python's csv reader reads them; empty, with *error, when it
// cannot read them.
inline QJsonArray readCsv(const QString &path, QString *error)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
                  path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError()) + python.errorString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

} // namespace TestSupport
