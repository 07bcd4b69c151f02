// The metrics server's options.
#include "cli/MetricsOptions.h"

#include "cli/VexmarCliCommandLine.h"

#include <QSysInfo>

namespace Cli {

void addMetricsOptions(SubcommandParser &parser, const QString &doing)
{
    parser.addOption(
        {QStringLiteral("metrics-listen"),
         QStringLiteral("Serve /metrics for Prometheus at <address> while %1: PORT (on "
                        "127.0.0.1), ADDRESS:PORT or [IPv6 ADDRESS]:PORT; port 0 picks a free "
                        "one. Only loopback unless another address is given.")
             .arg(doing),
         QStringLiteral("address")});
    parser.addOption(
        {QStringLiteral("metrics-max-connections"),
         QStringLiteral("Serve at most <n> connections at once (1-1024, default 64); a new one "
                        "beyond closes the one quiet longest."),
         QStringLiteral("n")});
    parser.addOption({QStringLiteral("metrics-max-head"),
                      QStringLiteral("Refuse a request whose line and headers pass <bytes> with "
                                     "431 (1024-1048576, default 16384)."),
                      QStringLiteral("bytes")});
    parser.addOption({QStringLiteral("metrics-idle-timeout"),
                      QStringLiteral("Close a connection quiet for <seconds>, or whose request "
                                     "(or TLS handshake) is not complete by then (1-3600, "
                                     "default 30)."),
                      QStringLiteral("seconds")});
    parser.addOption(
        {QStringLiteral("metrics-max-unread"),
         QStringLiteral("Answer 503 while the answers not yet read by their clients hold more "
                        "than <MB> megabytes (1-4096, default 64); each connection has at most "
                        "one."),
         QStringLiteral("MB")});
    parser.addOption(
        {QStringLiteral("web-config"),
         QStringLiteral("TLS and basic authentication of the metrics server, in the web "
                        "configuration file format of the Prometheus exporters: "
                        "tls_server_config (cert_file, key_file, client_auth_type, "
                        "client_ca_file, min_version, max_version) and basic_auth_users "
                        "(user: bcrypt hash)."),
         QStringLiteral("file")});
    parser.addOption(
        {QStringLiteral("probe"),
         QStringLiteral("Name this probe in the metrics: the label probe=\"<name>\" on every "
                        "series served, so that one Prometheus scraping several probes tells "
                        "their vantage points apart and counts the probes that see a host "
                        "down. Default: this machine's host name."),
         QStringLiteral("name")});
}

MetricsOptions readMetricsOptions(const SubcommandParser &parser)
{
    MetricsOptions options;
    if (parser.isSet(QStringLiteral("metrics-listen")))
        options.listen = parseListenAddress(parser.value(QStringLiteral("metrics-listen")));
    for (const char *name : {"metrics-max-connections", "metrics-max-head", "metrics-idle-timeout",
                             "metrics-max-unread", "web-config"}) {
        if (parser.isSet(QLatin1String(name)) && !options.listen)
            throw UsageError(
                QStringLiteral("--%1 goes with --metrics-listen").arg(QLatin1String(name)));
    }
    if (const std::optional<int> n =
            parser.integer(QStringLiteral("metrics-max-connections"), 1, 1024))
        options.limits.maxConnections = *n;
    if (const std::optional<int> n =
            parser.integer(QStringLiteral("metrics-max-head"), 1024, 1048576))
        options.limits.maxRequestHead = *n;
    if (const std::optional<int> n =
            parser.integer(QStringLiteral("metrics-idle-timeout"), 1, 3600))
        options.limits.idleTimeoutMs = *n * 1000;
    if (const std::optional<int> n = parser.integer(QStringLiteral("metrics-max-unread"), 1, 4096))
        options.limits.maxUnreadBytes = qint64(*n) * 1024 * 1024;
    if (parser.isSet(QStringLiteral("web-config")))
        options.web = WebConfig::read(parser.value(QStringLiteral("web-config")));
    if (parser.isSet(QStringLiteral("probe"))) {
        if (!options.listen)
            throw UsageError(QStringLiteral("--probe names the metrics: it goes with "
                                            "--metrics-listen"));
        options.probe = parser.value(QStringLiteral("probe")).trimmed();
        // Prometheus takes an empty label for a missing one: the series would lose its probe.
        if (options.probe.isEmpty())
            throw UsageError(QStringLiteral("--probe needs a name"));
    } else {
        options.probe = QSysInfo::machineHostName();
        if (options.probe.isEmpty())
            options.probe = QStringLiteral("localhost");
    }
    return options;
}

QString webConfigFile(const SubcommandParser &parser)
{
    return parser.value(QStringLiteral("web-config"));
}

std::unique_ptr<MetricsServer> serveMetrics(const MetricsOptions &options, PageSource page)
{
    auto server = std::make_unique<MetricsServer>(std::move(page), options.limits, options.web);
    const ListenAddress &where = *options.listen;
    const quint16 port = server->listen(where);
    const QString host = where.address.protocol() == QAbstractSocket::IPv6Protocol
                             ? u'[' + where.address.toString() + u']'
                             : where.address.toString();
    printError(QStringLiteral("metrics at %1://%2:%3/metrics")
                   .arg(server->usesTls() ? QStringLiteral("https") : QStringLiteral("http"), host)
                   .arg(port));
    return server;
}

} // namespace Cli
