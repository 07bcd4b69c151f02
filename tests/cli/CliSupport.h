// Running vexmar-cli from a test: its exit status, stdout and stderr.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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

// Certificates made for a test by Debian's openssl in a folder of their own: a CA (ca.crt),
// a server certificate for 127.0.0.1 it signed (server.crt, server.key) and a client
// certificate it signed (client.crt, client.key), all EC keys without a passphrase.
class Certificates
{
public:
    bool make();
    QString path(const char *name) const { return m_folder.filePath(QLatin1String(name)); }
    // Writes web.yml beside them; gives its path.
    QString write(const QByteArray &yaml) const;

private:
    QTemporaryDir m_folder;
};

// A bcrypt hash of password, as htpasswd -B makes them (cost 4 unless told).
QByteArray bcryptHash(const char *password, int cost = 4);

} // namespace CliSupport
