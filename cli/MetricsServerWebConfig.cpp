// The metrics server's web configuration file, and basic authentication against it.
#include "cli/MetricsServerWebConfig.h"

#include "cli/VexmarCliCommandLine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <crypt.h>
#include <memory>
#include <yaml-cpp/yaml.h>

namespace Cli {

namespace {

UsageError invalid(const QString &path, const QString &what)
{
    return UsageError(QStringLiteral("--web-config %1: %2").arg(path, what));
}

QString text(const YAML::Node &node)
{
    return QString::fromStdString(node.as<std::string>());
}

// Each key of the map must be one of known; those of unsupported are known to the format but
// not served here, which is told rather than ignored (a setting of security left out).
void checkKeys(const QString &path, const YAML::Node &map, const QString &where,
               const QStringList &known, const QStringList &unsupported = {})
{
    if (!map.IsMap())
        throw invalid(path, QStringLiteral("%1 must be a map of keys").arg(where));
    for (const auto &item : map) {
        const QString key = text(item.first);
        if (unsupported.contains(key))
            throw invalid(path, QStringLiteral("%1%2 is not supported by vexmar-cli")
                                    .arg(where.isEmpty() ? QString() : where + u'.', key));
        if (!known.contains(key))
            throw invalid(path, QStringLiteral("unknown key '%1'%2")
                                    .arg(key, where.isEmpty() ? QString() : u" in " + where));
    }
}

QString scalar(const QString &path, const YAML::Node &map, const char *key)
{
    const YAML::Node value = map[key];
    if (!value || value.IsNull())
        return {};
    if (!value.IsScalar())
        throw invalid(path, QStringLiteral("%1 must be a text").arg(QLatin1String(key)));
    return text(value);
}

// Files named relative to the configuration file's folder, as the exporters take them.
QString beside(const QString &path, const QString &file)
{
    return QDir(QFileInfo(path).absolutePath()).filePath(file);
}

QByteArray readAll(const QString &path, const char *key, const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw invalid(path, QStringLiteral("%1 %2 cannot be read: %3")
                                .arg(QLatin1String(key), file, in.errorString()));
    return in.readAll();
}

QList<QSslCertificate> certificates(const QString &path, const char *key, const QString &file)
{
    const QList<QSslCertificate> found =
        QSslCertificate::fromData(readAll(path, key, file), QSsl::Pem);
    if (found.isEmpty())
        throw invalid(
            path, QStringLiteral("%1 %2 holds no PEM certificate").arg(QLatin1String(key), file));
    return found;
}

QSslKey privateKey(const QString &path, const QString &file)
{
    const QByteArray pem = readAll(path, "key_file", file);
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    throw invalid(path, QStringLiteral("key_file %1 holds no PEM private key (RSA, EC or DSA, "
                                       "without a passphrase)")
                            .arg(file));
}

int tlsVersion(const QString &path, const QString &value, const char *key, int otherwise)
{
    if (value.isEmpty())
        return otherwise;
    if (value == u"TLS12")
        return 12;
    if (value == u"TLS13")
        return 13;
    if (value == u"TLS10" || value == u"TLS11")
        throw invalid(path, QStringLiteral("%1 %2 is not supported: TLS 1.2 is the oldest")
                                .arg(QLatin1String(key), value));
    throw invalid(
        path, QStringLiteral("%1 must be TLS12 or TLS13, not '%2'").arg(QLatin1String(key), value));
}

MetricsTls readTls(const QString &path, const YAML::Node &node)
{
    checkKeys(path, node, QStringLiteral("tls_server_config"),
              {QStringLiteral("cert_file"), QStringLiteral("key_file"),
               QStringLiteral("client_auth_type"), QStringLiteral("client_ca_file"),
               QStringLiteral("min_version"), QStringLiteral("max_version")},
              {QStringLiteral("cert"), QStringLiteral("key"), QStringLiteral("cipher_suites"),
               QStringLiteral("curve_preferences"), QStringLiteral("prefer_server_cipher_suites"),
               QStringLiteral("client_allowed_sans")});
    const QString certFile = scalar(path, node, "cert_file");
    const QString keyFile = scalar(path, node, "key_file");
    if (certFile.isEmpty())
        throw invalid(path, QStringLiteral("tls_server_config has no cert_file"));
    if (keyFile.isEmpty())
        throw invalid(path, QStringLiteral("tls_server_config has no key_file"));
    if (!QSslSocket::supportsSsl())
        throw invalid(path, QStringLiteral("TLS is not available here (Qt found no TLS library)"));

    MetricsTls tls;
    QSslConfiguration &configuration = tls.configuration;
    configuration = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> chain = certificates(path, "cert_file", beside(path, certFile));
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(privateKey(path, beside(path, keyFile)));

    const int minimum = tlsVersion(path, scalar(path, node, "min_version"), "min_version", 12);
    const int maximum = tlsVersion(path, scalar(path, node, "max_version"), "max_version", 13);
    if (minimum > maximum)
        throw invalid(path, QStringLiteral("min_version is above max_version"));
    configuration.setProtocol(minimum == 13   ? QSsl::TlsV1_3OrLater
                              : maximum == 12 ? QSsl::TlsV1_2
                                              : QSsl::TlsV1_2OrLater);

    const QString caFile = scalar(path, node, "client_ca_file");
    if (!caFile.isEmpty())
        configuration.setCaCertificates(certificates(path, "client_ca_file", beside(path, caFile)));
    const QString clientAuth = scalar(path, node, "client_auth_type");
    if (clientAuth.isEmpty() || clientAuth == u"NoClientCert") {
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    } else if (clientAuth == u"RequestClientCert") {
        configuration.setPeerVerifyMode(QSslSocket::QueryPeer);
    } else if (clientAuth == u"RequireAnyClientCert") {
        configuration.setPeerVerifyMode(QSslSocket::QueryPeer);
        tls.requireCertificate = true;
    } else if (clientAuth == u"RequireAndVerifyClientCert") {
        if (caFile.isEmpty())
            throw invalid(path, QStringLiteral("client_auth_type RequireAndVerifyClientCert "
                                               "needs client_ca_file"));
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        tls.requireCertificate = true;
    } else if (clientAuth == u"VerifyClientCertIfGiven") {
        throw invalid(path, QStringLiteral("client_auth_type VerifyClientCertIfGiven is not "
                                           "supported by vexmar-cli (RequireAndVerifyClientCert "
                                           "is)"));
    } else {
        throw invalid(path, QStringLiteral("client_auth_type '%1' is none of NoClientCert, "
                                           "RequestClientCert, RequireAnyClientCert, "
                                           "RequireAndVerifyClientCert")
                                .arg(clientAuth));
    }
    return tls;
}

bool isBcrypt(const QByteArray &hash)
{
    return (hash.startsWith("$2a$") || hash.startsWith("$2b$") || hash.startsWith("$2y$")) &&
           crypt_checksalt(hash.constData()) == CRYPT_SALT_OK;
}

// Equal bytes, in a time that depends on the length only.
bool sameBytes(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// crypt_r's result for password over the setting (a stored hash); empty when it fails.
QByteArray bcrypt(const QByteArray &password, const QByteArray &setting)
{
    auto data = std::make_unique<crypt_data>();
    const char *hash = crypt_r(password.constData(), setting.constData(), data.get());
    if (!hash || hash[0] == '*')
        return {};
    return QByteArray(hash);
}

} // namespace

WebConfig WebConfig::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw invalid(path, QStringLiteral("cannot be read: %1").arg(file.errorString()));
    const QByteArray bytes = file.read(1024 * 1024 + 1);
    if (bytes.size() > 1024 * 1024)
        throw invalid(path, QStringLiteral("is larger than 1 MB"));
    WebConfig config;
    try {
        const YAML::Node root = YAML::Load(bytes.toStdString());
        if (!root || root.IsNull())
            return config;
        checkKeys(path, root, QString(),
                  {QStringLiteral("tls_server_config"), QStringLiteral("basic_auth_users")},
                  {QStringLiteral("http_server_config")});
        if (const YAML::Node tls = root["tls_server_config"]; tls && !tls.IsNull())
            config.tls = readTls(path, tls);
        if (const YAML::Node users = root["basic_auth_users"]; users && !users.IsNull()) {
            if (!users.IsMap())
                throw invalid(path, QStringLiteral("basic_auth_users must map user names to "
                                                   "bcrypt hashes"));
            for (const auto &user : users) {
                const QString name = text(user.first);
                const QByteArray hash = user.second.IsScalar()
                                            ? QByteArray::fromStdString(user.second.Scalar())
                                            : QByteArray();
                if (!isBcrypt(hash))
                    throw invalid(path, QStringLiteral("basic_auth_users: the password of '%1' "
                                                       "is not a bcrypt hash (as "
                                                       "htpasswd -nBC 10 USER gives)")
                                            .arg(name));
                config.users.insert(name, hash);
            }
        }
    } catch (const YAML::Exception &e) {
        throw invalid(path, QStringLiteral("is no valid YAML: line %1, column %2: %3")
                                .arg(e.mark.line + 1)
                                .arg(e.mark.column + 1)
                                .arg(QString::fromStdString(e.msg)));
    }
    return config;
}

BasicAuth::BasicAuth(QHash<QString, QByteArray> users) : m_users(std::move(users))
{
    if (!m_users.isEmpty())
        m_decoy = bcrypt(QByteArrayLiteral("decoy"), m_users.constBegin().value());
}

bool BasicAuth::allows(const QByteArray &authorization)
{
    const QByteArray scheme = authorization.left(6);
    if (scheme.toLower() != "basic ")
        return false;
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        authorization.mid(6).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const qsizetype colon = decoded.decoded.indexOf(':');
    if (colon < 0)
        return false;
    const QByteArray user = decoded.decoded.left(colon);
    const QByteArray password = decoded.decoded.mid(colon + 1);
    const QByteArray key = QCryptographicHash::hash(
        QByteArray(user + '\0' + password + '\0' + m_users.value(QString::fromUtf8(user))),
        QCryptographicHash::Sha256);
    if (m_verified.contains(key))
        return true;
    if (!verify(user, password))
        return false;
    if (m_verified.size() >= 64)
        m_verified.clear();
    m_verified.insert(key, true);
    return true;
}

bool BasicAuth::verify(const QByteArray &user, const QByteArray &password) const
{
    // An unknown user costs the same bcrypt as a known one, so the time does not tell them
    // apart; a password with a NUL in it never matches (crypt reads up to the first).
    const auto it = m_users.constFind(QString::fromUtf8(user));
    const bool known = it != m_users.constEnd();
    const QByteArray &stored = known ? it.value() : m_decoy;
    const QByteArray computed = bcrypt(password, stored);
    return sameBytes(computed, stored) && known && !password.contains('\0');
}

} // namespace Cli
