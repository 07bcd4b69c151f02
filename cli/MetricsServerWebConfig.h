// The metrics server's web configuration file, in the format of the Prometheus exporters'
// (exporter-toolkit's) --web.config.file: TLS and the users of basic authentication.
#pragma once

#include "cli/MetricsServerConnections.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace Cli {

struct WebConfig
{
    // No TLS when the file has no tls_server_config (or gives neither file).
    std::optional<MetricsTls> tls;
    // User name to bcrypt hash; empty: no authentication.
    QHash<QString, QByteArray> users;

    // Reads and checks the file, its certificate, key and client CA; throws UsageError with
    // one line that says what is wrong (never a password or a hash).
    static WebConfig read(const QString &path);
};

// Checks the credentials of an Authorization header against the users' bcrypt hashes, in a
// time that does not tell which part was wrong. A verified pair is remembered (by a digest,
// never in the clear), so that a scrape every few seconds does not pay bcrypt each time.
class BasicAuth
{
public:
    explicit BasicAuth(QHash<QString, QByteArray> users);

    bool allows(const QByteArray &authorization);

private:
    bool verify(const QByteArray &user, const QByteArray &password) const;

    QHash<QString, QByteArray> m_users;
    QByteArray m_decoy; // a hash to check against for an unknown user
    QHash<QByteArray, bool> m_verified;
};

} // namespace Cli
