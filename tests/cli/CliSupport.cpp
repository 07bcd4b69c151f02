// Running vexmar-cli from a test.
#include "CliSupport.h"

#include <QFile>
#include <QStandardPaths>
#include <crypt.h>
#include <gtest/gtest.h>

namespace CliSupport {

QStringList Result::errLines() const
{
    QStringList lines = QString::fromUtf8(err).split(u'\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QString program()
{
    return QStringLiteral(VEXMAR_CLI_PROGRAM);
}

Result run(const QStringList &arguments, int timeoutMs, const QByteArray &input,
           const QString &stdoutFile)
{
    QProcess process;
    if (!stdoutFile.isEmpty())
        process.setStandardOutputFile(stdoutFile);
    process.start(program(), arguments);
    Result result;
    if (!process.waitForStarted(10000))
        return result;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        result.err = process.readAllStandardError();
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool Certificates::make()
{
    if (!m_folder.isValid())
        return false;
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return false;
    const auto run = [&](const QStringList &arguments) {
        QProcess process;
        process.setWorkingDirectory(m_folder.path());
        process.start(openssl, arguments);
        return process.waitForFinished(30000) && process.exitCode() == 0;
    };
    const QStringList newKey{QStringLiteral("-newkey"),  QStringLiteral("ec"),
                             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"),
                             QStringLiteral("-nodes"),   QStringLiteral("-days"),
                             QStringLiteral("2")};
    const auto signedBy = [&](const QString &name, const QString &subject) {
        return run(QStringList{QStringLiteral("req")} + newKey +
                   QStringList{QStringLiteral("-keyout"), name + ".key", QStringLiteral("-out"),
                               name + ".csr", QStringLiteral("-subj"), subject}) &&
               run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                    name + ".csr", QStringLiteral("-CA"), QStringLiteral("ca.crt"),
                    QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                    QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
                    QStringLiteral("-out"), name + ".crt", QStringLiteral("-extfile"),
                    QStringLiteral("ext.cnf")});
    };
    return writeFile(path("ext.cnf"), "subjectAltName=IP:127.0.0.1,DNS:localhost\n") &&
           run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + newKey +
               QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"),
                           QStringLiteral("-out"), QStringLiteral("ca.crt"),
                           QStringLiteral("-subj"), QStringLiteral("/CN=vexmar test CA")}) &&
           signedBy(QStringLiteral("server"), QStringLiteral("/CN=127.0.0.1")) &&
           signedBy(QStringLiteral("client"), QStringLiteral("/CN=prometheus"));
}

QString Certificates::write(const QByteArray &yaml) const
{
    const QString file = path("web.yml");
    EXPECT_TRUE(writeFile(file, yaml));
    return file;
}

QByteArray bcryptHash(const char *password, int cost)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$2y$", cost, nullptr, 0, setting, sizeof setting))
        return {};
    crypt_data data{};
    return QByteArray(crypt_r(password, setting, &data));
}

} // namespace CliSupport
