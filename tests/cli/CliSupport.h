// Running vexmar-cli from a test: its exit status, stdout and stderr.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace CliSupport {

struct Result
{
    int status = -1;
    QByteArray out;
    QByteArray err;
    // stderr's lines without the empty one after the last line break.
    QStringList errLines() const;
};

// The program file of vexmar-cli in the build tree.
QString program();
// Runs vexmar-cli with the arguments and waits at most timeoutMs for it to end (then kills it).
// stdoutFile, when given, is where its standard output goes instead (out stays empty).
Result run(const QStringList &arguments, int timeoutMs = 30000, const QByteArray &input = {},
           const QString &stdoutFile = {});
// Writes bytes to a file; true when all were written.
bool writeFile(const QString &path, const QByteArray &bytes);

} // namespace CliSupport
