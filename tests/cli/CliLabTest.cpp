// vexmar-cli in the network lab: its single pass beside the engine's pass over the same hosts
// (the window's texts and verdicts, one table for both), CSV and JSON read by standard readers,
// a real Prometheus scraping its metrics, a reload, the trace, the walks and a machine that
// does not let it send ICMP.
#include "CliSupport.h"
#include "cli/HostRecords.h"
#include "export/ExportWords.h"
#include "iplist/HostList.h"
#include "netlab/NetLab.h"
#include "ping/RunController.h"
#include "session/Session.h"
#include "support/RowName.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using CliSupport::Result;

// What each kind of lab host gives, in both front ends. Two requests a visit, both tolerated,
// so the lossy host's every-other drop gives one reply in two whichever request it starts on.
struct LabHost
{
    const char *name;
    const char *key;
    const char *status; // the Ping view's text
    bool timed;         // a whole number of ms, else "----"
    const char *verdict;
    const char *outcome;
};

const QList<LabHost> LabHosts{
    {"target", "TARGET", " OK ", true, "good", "ok"},
    {"silent", "SILENT", "Request timed out", false, "bad", "timeout"},
    {"lossy", "LOSSY", "50 %", true, "bad", "partial"},
    {"masq", "MASQ", "", false, "bad", "not_own_reply"}, // its replies come from another address
    {"refuse", "UNREACHABLE", "Destination host unreachable", false, "bad", "unreachable"},
};

// The clean fields of a row, as a program reads them: read by JSON's reader (numbers are
// numbers) or by CSV's (every field a text).
void expectCleanFields(const LabHost &want, const QJsonObject &row, bool csv)
{
    const QString status = QString::fromLatin1(want.status).trimmed();
    if (csv)
        EXPECT_EQ(row[QStringLiteral("status")].toString(), status);
    else
        EXPECT_EQ(row[QStringLiteral("status")],
                  status.isEmpty() ? QJsonValue() : QJsonValue(status));
    EXPECT_EQ(row[QStringLiteral("status_text")].toString().toStdString(), want.status);
    EXPECT_EQ(row[QStringLiteral("outcome")].toString().toStdString(), want.outcome);
    const QJsonValue time = row[QStringLiteral("time")];
    const QString timeText = row[QStringLiteral("time_text")].toString();
    if (!want.timed) {
        EXPECT_EQ(timeText, QStringLiteral("----"));
        EXPECT_TRUE(csv ? time.toString().isEmpty() : time.isNull());
    } else if (csv) {
        EXPECT_EQ(time.toString(), timeText);
    } else {
        EXPECT_TRUE(time.isDouble());
        EXPECT_EQ(QString::number(time.toInteger()), timeText);
        EXPECT_TRUE(row[QStringLiteral("requests")].isDouble());
        // A reply over the lab's links takes well under a millisecond, which the microseconds
        // keep: never 0 as the whole milliseconds are.
        const QJsonValue average = row[QStringLiteral("rtt_avg_us")];
        EXPECT_TRUE(average.isDouble());
        EXPECT_GT(average.toInteger(), 0);
        EXPECT_LE(row[QStringLiteral("rtt_min_us")].toInteger(), average.toInteger());
        EXPECT_GE(row[QStringLiteral("rtt_max_us")].toInteger(), average.toInteger() / 2);
    }
}

const QStringList PassOptions{QStringLiteral("--per"),     QStringLiteral("2"),
                              QStringLiteral("--per-bad"), QStringLiteral("2"),
                              QStringLiteral("--timeout"), QStringLiteral("300"),
                              QStringLiteral("--threads"), QStringLiteral("4")};

QString labLine(const char *name, const char *key)
{
    return QLatin1String(name) + QStringLiteral(" = ") + NetLab::value(key);
}

// A GET of a URL on loopback: the body, or nothing when it failed. Without an encoding
// asked for, the request takes gzip and the body comes unpacked; with one, as it came.
std::optional<QByteArray> fetch(const QUrl &url, const QByteArray &acceptEncoding = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    if (!acceptEncoding.isEmpty())
        request.setRawHeader("Accept-Encoding", acceptEncoding);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    if (!reply->isFinished() || reply->error() != QNetworkReply::NoError)
        return std::nullopt;
    return reply->readAll();
}

// Polls until done() holds, at most timeoutMs.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(200);
    }
    return true;
}

QString findProgram(const char *name)
{
    return QStandardPaths::findExecutable(QLatin1String(name));
}

// vexmar-cli running in the background, serving metrics on a port of its choice.
class Background
{
public:
    bool start(const QStringList &arguments)
    {
        m_process.start(CliSupport::program(), arguments);
        if (!m_process.waitForStarted(10000))
            return false;
        // The first line says where the metrics are.
        return waitFor(
            [this] {
                m_process.waitForReadyRead(100);
                m_err += m_process.readAllStandardError();
                for (const char *where :
                     {"metrics at http://127.0.0.1:", "metrics at https://127.0.0.1:"}) {
                    const qsizetype at = m_err.indexOf(where);
                    const qsizetype end = m_err.indexOf("/metrics\n", at);
                    if (at < 0 || end < 0)
                        continue;
                    const qsizetype from = at + qstrlen(where);
                    m_port = m_err.mid(from, end - from).toInt();
                    return true;
                }
                return false;
            },
            10000);
    }
    ~Background()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    int port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    std::optional<QByteArray> metrics(const QByteArray &acceptEncoding = {}) const
    {
        return fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/metrics").arg(m_port)),
                     acceptEncoding);
    }
    QByteArray readErr()
    {
        m_process.waitForReadyRead(100);
        m_err += m_process.readAllStandardError();
        return m_err;
    }
    // SIGTERM, then the exit status.
    int stop()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QProcess m_process;
    QByteArray m_err;
    int m_port = 0;
};

// A real Prometheus on loopback, scraping every second with the scrape_configs given (YAML, at
// their indentation), its data in folder; ended by its pid, whatever the test found.
class Prometheus
{
public:
    bool start(const QString &program, const QString &folder, const QString &scrapeConfigs)
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return false;
        m_port = probe.serverPort();
        probe.close();
        const QString config = folder + QStringLiteral("/prometheus.yml");
        if (!CliSupport::writeFile(config, QStringLiteral("global:\n  scrape_interval: 1s\n"
                                                          "  scrape_timeout: 1s\n"
                                                          "scrape_configs:\n%1")
                                               .arg(scrapeConfigs)
                                               .toUtf8()))
            return false;
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program,
                        {QStringLiteral("--config.file=") + config,
                         QStringLiteral("--storage.tsdb.path=") + folder + QStringLiteral("/data"),
                         QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(m_port),
                         QStringLiteral("--log.level=warn")});
        return m_process.waitForStarted(10000);
    }
    ~Prometheus()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // The result of an instant query (empty when none came).
    QJsonArray query(const QString &expression) const
    {
        QUrl url(QStringLiteral("http://127.0.0.1:%1/api/v1/query").arg(m_port));
        QUrlQuery items;
        items.addQueryItem(QStringLiteral("query"), expression);
        url.setQuery(items);
        const std::optional<QByteArray> body = fetch(url);
        if (!body)
            return {};
        return QJsonDocument::fromJson(*body)[QStringLiteral("data")][QStringLiteral("result")]
            .toArray();
    }
    // The scrape targets with their health and last error.
    QJsonArray targets() const
    {
        const std::optional<QByteArray> body =
            fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/targets").arg(m_port)));
        return body ? QJsonDocument::fromJson(
                          *body)[QStringLiteral("data")][QStringLiteral("activeTargets")]
                          .toArray()
                    : QJsonArray();
    }
    QByteArray log() { return m_process.readAll(); }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

class CliLab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VEXMAR_REQUIRE_LAB();
        ASSERT_TRUE(folder.isValid());
    }

    QString list(const QStringList &lines, const char *name = "lab.IP") const
    {
        const QString path = folder.filePath(QLatin1String(name));
        EXPECT_TRUE(CliSupport::writeFile(path, lines.join(u'\n').toUtf8() + '\n'));
        return path;
    }
    QStringList labLines() const
    {
        QStringList lines{QStringLiteral("; the lab's kinds of host")};
        for (const LabHost &host : LabHosts)
            lines << labLine(host.name, host.key);
        return lines;
    }
    // A program the test needs: found, or the test fails where CI runs it and skips elsewhere.
    QString required(const char *name)
    {
        const QString path = findProgram(name);
        if (path.isEmpty())
            ADD_FAILURE() << name << " is not installed (scripts/install-deps.sh installs it)";
        return path;
    }

    QTemporaryDir folder;
};

TEST_F(CliLab, OncePassGivesTheWindowsTextsAndVerdictsAsTheEnginesPassDoes)
{
    const QStringList lines = labLines();
    const Result cli =
        CliSupport::run(QStringList{QStringLiteral("ping"), QStringLiteral("--once"),
                                    QStringLiteral("--format"), QStringLiteral("json")} +
                        PassOptions + QStringList{list(lines)});
    EXPECT_EQ(cli.status, 1) << "a host is bad\n" << cli.err.toStdString();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(cli.out, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonArray cliHosts = document.object().value(QStringLiteral("hosts")).toArray();
    ASSERT_EQ(cliHosts.size(), LabHosts.size());

    // The window's pass: the same engine, driven as the Ping tab drives it.
    Session session;
    session.setListText(lines);
    RunController &ping = session.ping();
    ping.setSetupValue(SetupParams::Per, 2);
    ping.setSetupValue(SetupParams::PerBad, 2);
    ping.setSetupValue(SetupParams::TimeOut, 300);
    ping.setSetupValue(SetupParams::Threads, 4);
    ping.startOnce();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return ping.isIdle(); }, 20000));

    for (int row = 0; row < LabHosts.size(); ++row) {
        const LabHost &want = LabHosts[row];
        SCOPED_TRACE(want.name);
        const TIPadr &entry = session.hosts().entry(row + 2);
        const QJsonObject host = cliHosts[row].toObject();
        ASSERT_EQ(host[QStringLiteral("name")].toString(), entry.IPName);
        expectCleanFields(want, host, false);
        for (const auto &[front, status, time, verdict] :
             {std::tuple{"vexmar-cli", host[QStringLiteral("status_text")].toString(),
                         host[QStringLiteral("time_text")].toString(),
                         host[QStringLiteral("verdict")].toString()},
              std::tuple{"engine", VisitText::status(entry.Visit), VisitText::time(entry.Visit),
                         ExportWords::verdict(entry.Visit.verdict)}}) {
            SCOPED_TRACE(front);
            EXPECT_EQ(status.toStdString(), want.status);
            EXPECT_EQ(verdict.toStdString(), want.verdict);
            bool number = false;
            time.toInt(&number);
            if (want.timed)
                EXPECT_TRUE(number) << time.toStdString();
            else
                EXPECT_EQ(time.toStdString(), "----");
        }
        EXPECT_EQ(host[QStringLiteral("requests")].toInt(), entry.Visit.requests);
        EXPECT_EQ(host[QStringLiteral("good")].toInt(), entry.Visit.good);
        EXPECT_EQ(host[QStringLiteral("bad")].toInt(), entry.Visit.bad);
    }
    EXPECT_EQ(cliHosts[3][QStringLiteral("reply_from")].toString(), NetLab::value("MASQ_SOURCE"));
    EXPECT_TRUE(cliHosts[1][QStringLiteral("reply_from")].isNull());
}

// What Python's standard reader makes of the bytes: the script reads stdin and writes one
// JSON array of the rows it read.
QJsonArray readWithPython(const QString &python, const QString &script, const QByteArray &bytes)
{
    QProcess reader;
    reader.start(python,
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, io, json, sys\n"
                                 "text = io.TextIOWrapper(sys.stdin.buffer, encoding='utf-8', "
                                 "newline='')\n") +
                      script});
    EXPECT_TRUE(reader.waitForStarted());
    reader.write(bytes);
    reader.closeWriteChannel();
    EXPECT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
}

TEST_F(CliLab, CsvIsReadByPythonsCsvReader)
{
    const QString python = required("python3");
    ASSERT_FALSE(python.isEmpty());
    const Result cli =
        CliSupport::run(QStringList{QStringLiteral("ping"), QStringLiteral("--once"),
                                    QStringLiteral("--format"), QStringLiteral("csv")} +
                        PassOptions + QStringList{list(labLines())});
    EXPECT_EQ(cli.status, 1);
    const QJsonArray rows = readWithPython(
        python, QStringLiteral("json.dump(list(csv.DictReader(text, strict=True)), sys.stdout)\n"),
        cli.out);
    ASSERT_EQ(rows.size(), LabHosts.size());
    for (int row = 0; row < LabHosts.size(); ++row) {
        SCOPED_TRACE(LabHosts[row].name);
        const QJsonObject fields = rows[row].toObject();
        EXPECT_EQ(fields[QStringLiteral("pass")].toString(), QStringLiteral("1"));
        EXPECT_EQ(fields[QStringLiteral("name")].toString().toStdString(), LabHosts[row].name);
        expectCleanFields(LabHosts[row], fields, true);
        EXPECT_EQ(fields[QStringLiteral("verdict")].toString().toStdString(),
                  LabHosts[row].verdict);
    }
}

// A nonstop run's jsonl read line by line while it runs, each line by Python's JSON reader.
TEST_F(CliLab, JsonlOfANonstopRunIsReadLineByLine)
{
    const QString python = required("python3");
    ASSERT_FALSE(python.isEmpty());
    QProcess cli;
    cli.start(CliSupport::program(),
              QStringList{QStringLiteral("ping"), QStringLiteral("--nonstop"),
                          QStringLiteral("--format"), QStringLiteral("jsonl")} +
                  PassOptions + QStringList{list(labLines())});
    ASSERT_TRUE(cli.waitForStarted(10000));
    QByteArray out;
    const bool whole = waitFor(
        [&] {
            cli.waitForReadyRead(100);
            out += cli.readAllStandardOutput();
            return std::all_of(LabHosts.begin(), LabHosts.end(), [&](const LabHost &host) {
                return out.contains(QByteArray(QByteArray("\"name\":\"") + host.name + "\""));
            });
        },
        20000);
    cli.terminate();
    ASSERT_TRUE(cli.waitForFinished(10000));
    ASSERT_TRUE(whole) << out.left(2000).toStdString();
    const QJsonArray rows =
        readWithPython(python,
                       QStringLiteral("rows = []\n"
                                      "for line in text:\n"
                                      "    assert line.endswith('\\n'), repr(line)\n"
                                      "    rows.append(json.loads(line))\n"
                                      "json.dump(rows, sys.stdout)\n"),
                       out.left(out.lastIndexOf('\n') + 1)); // the whole lines
    ASSERT_GE(rows.size(), LabHosts.size());
    for (const LabHost &want : LabHosts) {
        SCOPED_TRACE(want.name);
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const QJsonValue &value) {
            return value[QStringLiteral("name")].toString() == QLatin1String(want.name);
        });
        ASSERT_NE(row, rows.end());
        expectCleanFields(want, row->toObject(), false);
        EXPECT_EQ((*row)[QStringLiteral("pass")].toInt(), 1);
    }
}

TEST_F(CliLab, PrometheusScrapesOneGoodSeriesPerHost)
{
    const QString prometheus = required("prometheus");
    const QString promtool = required("promtool");
    ASSERT_FALSE(prometheus.isEmpty() || promtool.isEmpty());
    const QStringList hosts{labLine("target", "TARGET"), labLine("silent", "SILENT"),
                            labLine("far", "FAR") + QStringLiteral(" ; behind \"two\" routers")};
    Background cli;
    ASSERT_TRUE(
        cli.start({QStringLiteral("ping"), QStringLiteral("--quiet"), QStringLiteral("--wait"),
                   QStringLiteral("5"), QStringLiteral("--timeout"), QStringLiteral("300"),
                   QStringLiteral("--metrics-listen"), QStringLiteral("127.0.0.1:0"), list(hosts)}))
        << cli.readErr().toStdString();

    Prometheus server;
    ASSERT_TRUE(server.start(prometheus, folder.path(),
                             QStringLiteral("  - job_name: vexmar\n    static_configs:\n"
                                            "      - targets: ['127.0.0.1:%1']\n")
                                 .arg(cli.port())));
    QJsonArray series;
    const bool found = waitFor(
        [&] {
            series = server.query(QStringLiteral("vexmar_host_good"));
            return series.size() == hosts.size();
        },
        30000);
    ASSERT_TRUE(found) << "series: " << series.size() << "\n" << server.log().toStdString();
    QHash<QString, QString> value;
    for (const QJsonValue &one : series) {
        const QJsonObject metric = one[QStringLiteral("metric")].toObject();
        value.insert(metric[QStringLiteral("name")].toString(),
                     one[QStringLiteral("value")].toArray().at(1).toString());
        EXPECT_EQ(metric[QStringLiteral("probe")].toString(), QSysInfo::machineHostName())
            << "the probe is named after the machine unless --probe names it";
        if (metric[QStringLiteral("name")] == QStringLiteral("far")) {
            EXPECT_EQ(metric[QStringLiteral("address")].toString(), NetLab::value("FAR"));
            EXPECT_EQ(metric[QStringLiteral("description")].toString(),
                      QStringLiteral("behind \"two\" routers"));
        }
    }
    EXPECT_EQ(value.value(QStringLiteral("target")), QStringLiteral("1"));
    EXPECT_EQ(value.value(QStringLiteral("far")), QStringLiteral("1"));
    EXPECT_EQ(value.value(QStringLiteral("silent")), QStringLiteral("0"));

    const std::optional<QByteArray> page = cli.metrics();
    ASSERT_TRUE(page);
    QProcess check;
    check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
    ASSERT_TRUE(check.waitForStarted());
    check.write(*page);
    check.closeWriteChannel();
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
    const std::optional<QByteArray> plain = cli.metrics("identity");
    const std::optional<QByteArray> packed = cli.metrics("gzip");
    ASSERT_TRUE(plain && packed);
    EXPECT_TRUE(plain->startsWith("# HELP vexmar_host_good "));
    EXPECT_TRUE(packed->startsWith("\x1f\x8b")) << "gzip when asked for";
    EXPECT_LT(packed->size(), plain->size());
    EXPECT_EQ(cli.stop(), 0) << "SIGTERM ends a repeating run cleanly";
}

// Metrics beyond loopback: a real Prometheus scrapes them over TLS (the certificates the test
// made, the CA in its tls_config) with the password of a user of --web-config, and a scrape
// with a wrong password is refused (up 0, 401 as its error).
TEST_F(CliLab, PrometheusScrapesOverTlsWithAPasswordAndAWrongOneIsRefused)
{
    const QString prometheus = required("prometheus");
    ASSERT_FALSE(prometheus.isEmpty());
    CliSupport::Certificates certificates;
    ASSERT_TRUE(certificates.make()) << "openssl could not make the certificates";
    const QString web =
        certificates.write("tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n"
                           "basic_auth_users:\n  prometheus: '" +
                           CliSupport::bcryptHash("s3cret w0rd", 10) + "'\n");
    Background cli;
    ASSERT_TRUE(
        cli.start({QStringLiteral("ping"), QStringLiteral("--quiet"), QStringLiteral("--wait"),
                   QStringLiteral("5"), QStringLiteral("--timeout"), QStringLiteral("300"),
                   QStringLiteral("--metrics-listen"), QStringLiteral("127.0.0.1:0"),
                   QStringLiteral("--web-config"), web,
                   list({labLine("target", "TARGET"), labLine("far", "FAR")})}))
        << cli.readErr().toStdString();
    EXPECT_TRUE(cli.readErr().contains("metrics at https://127.0.0.1:"));
    EXPECT_FALSE(cli.metrics()) << "no plain HTTP, no page without the password";

    const QString job =
        QStringLiteral("  - job_name: %1\n    scheme: https\n    tls_config:\n      ca_file: %2\n"
                       "    basic_auth:\n      username: prometheus\n      password: '%3'\n"
                       "    static_configs:\n      - targets: ['127.0.0.1:%4']\n");
    const QString ca = certificates.path("ca.crt");
    Prometheus server;
    ASSERT_TRUE(server.start(
        prometheus, folder.path(),
        job.arg(QStringLiteral("vexmar"), ca, QStringLiteral("s3cret w0rd")).arg(cli.port()) +
            job.arg(QStringLiteral("wrong"), ca, QStringLiteral("s3cret")).arg(cli.port())));
    QHash<QString, QString> up;
    const bool scraped = waitFor(
        [&] {
            for (const QJsonValue &one : server.query(QStringLiteral("up")))
                up.insert(one[QStringLiteral("metric")][QStringLiteral("job")].toString(),
                          one[QStringLiteral("value")].toArray().at(1).toString());
            return up.size() == 2 && server.query(QStringLiteral("vexmar_host_good")).size() == 2;
        },
        30000);
    ASSERT_TRUE(scraped) << server.log().toStdString();
    EXPECT_EQ(up.value(QStringLiteral("vexmar")), QStringLiteral("1"));
    EXPECT_EQ(up.value(QStringLiteral("wrong")), QStringLiteral("0"));
    QString error;
    for (const QJsonValue &target : server.targets()) {
        if (target[QStringLiteral("labels")][QStringLiteral("job")] == QStringLiteral("wrong"))
            error = target[QStringLiteral("lastError")].toString();
    }
    EXPECT_TRUE(error.contains(QStringLiteral("401 Unauthorized"))) << error.toStdString();
    const QByteArray log = cli.readErr();
    EXPECT_FALSE(log.contains("s3cret")) << "the password is never told";
    EXPECT_EQ(cli.stop(), 0);
}

// A host given by name has the address the name resolved to in its series, and the server
// has a landing page that links the metrics.
TEST_F(CliLab, AHostGivenByNameIsLabelledWithItsAddress)
{
    Background cli;
    ASSERT_TRUE(
        cli.start({QStringLiteral("ping"), QStringLiteral("--quiet"), QStringLiteral("--wait"),
                   QStringLiteral("5"), QStringLiteral("--probe"), QStringLiteral("lab"),
                   QStringLiteral("--metrics-listen"), QStringLiteral("127.0.0.1:0"),
                   list({QStringLiteral("web = ") + NetLab::value("NAME_TARGET"),
                         labLine("target", "TARGET")})}))
        << cli.readErr().toStdString();
    const QString labels = QStringLiteral("{probe=\"lab\",name=\"web\",address=\"") +
                           NetLab::value("TARGET") +
                           QStringLiteral("\",description=\"\",check=\"icmp\"} ");
    QString page;
    EXPECT_TRUE(waitFor(
        [&] {
            page = QString::fromUtf8(cli.metrics().value_or(QByteArray()));
            return page.contains(QStringLiteral("vexmar_host_good") + labels + u'1');
        },
        15000))
        << page.toStdString();
    EXPECT_FALSE(page.contains(NetLab::value("NAME_TARGET"))) << "the name is not an address";
    const std::optional<QByteArray> landing =
        fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(cli.port())));
    ASSERT_TRUE(landing.has_value());
    EXPECT_TRUE(landing->contains("href=\"/metrics\"")) << landing->toStdString();
    EXPECT_EQ(cli.stop(), 0);
}

TEST_F(CliLab, AReloadTakesTheNewListAndAHostThatLeftLeavesTheMetrics)
{
    const QString path = list({labLine("target", "TARGET"), labLine("silent", "SILENT")});
    Background cli;
    ASSERT_TRUE(cli.start(
        {QStringLiteral("ping"), QStringLiteral("--quiet"), QStringLiteral("--nonstop"),
         QStringLiteral("--timeout"), QStringLiteral("200"), QStringLiteral("--metrics-listen"),
         QStringLiteral("0"), QStringLiteral("--probe"), QStringLiteral("lab"), path}));
    const auto has = [&cli](const char *text) {
        const std::optional<QByteArray> page = cli.metrics();
        return page && page->contains(text);
    };
    ASSERT_TRUE(
        waitFor([&] { return has("vexmar_host_good{probe=\"lab\",name=\"silent\""); }, 10000));

    list({labLine("target", "TARGET"), labLine("far", "FAR")});
    ASSERT_EQ(::kill(pid_t(cli.pid()), SIGHUP), 0);
    ASSERT_TRUE(waitFor([&] { return cli.readErr().contains("read again: 2 hosts"); }, 10000))
        << cli.readErr().toStdString();
    ASSERT_TRUE(waitFor([&] { return has("vexmar_host_good{probe=\"lab\",name=\"far\""); }, 10000));
    EXPECT_FALSE(has("name=\"silent\""));
    EXPECT_TRUE(has("vexmar_host_good{probe=\"lab\",name=\"target\""));
    EXPECT_EQ(cli.stop(), 0);
}

// A host that stops answering and answers again, with the history and the command per event on:
// the history file holds the visits of both states and the two events, and the command ran
// once per change, with the arguments of its command line and the event's fields.
TEST_F(CliLab, AHostThatGoesDownAndComesBackIsKeptAndToldToTheCommandTwice)
{
    const QString path = list({labLine("target", "TARGET"), labLine("far", "FAR")});
    const QString told = folder.filePath(QStringLiteral("told.txt"));
    // A blank in the script's path and in an argument: the command line's quotes keep them.
    const QString script = folder.filePath(QStringLiteral("on event.sh"));
    ASSERT_TRUE(CliSupport::writeFile(
        script, "#!/bin/sh\n"
                "printf '%s|%s|%s|%s|%s|%s|%s\n' \"$1\" \"$2\" \"$VEXMAR_HOST_NAME\" "
                "\"$VEXMAR_HOST_NUMBER\" \"$VEXMAR_OLD_STATE\" \"$VEXMAR_NEW_STATE\" "
                "\"$VEXMAR_STATUS\" >> \"$3\"\n"
                "cat >> \"$3.json\"\n"));
    ASSERT_TRUE(
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString history = folder.filePath(QStringLiteral("visits.db"));
    NetLab::ReplyDrop drop("vexmar_cli_test", "TARGET");
    const auto toldLines = [&told] {
        QFile file(told);
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                   : QStringList();
    };
    Background cli;
    ASSERT_TRUE(cli.start(
        {QStringLiteral("ping"), QStringLiteral("--quiet"), QStringLiteral("--nonstop"),
         QStringLiteral("--per"), QStringLiteral("1"), QStringLiteral("--timeout"),
         QStringLiteral("200"), QStringLiteral("--metrics-listen"), QStringLiteral("0"),
         QStringLiteral("--history"), history, QStringLiteral("--on-event"),
         u'"' + script + QStringLiteral("\" \"two words\" plain \"") + told + u'"', path}));
    // The target's vexmar_host_good sample ends in value.
    const auto targetIs = [&cli](const char *value) {
        const std::optional<QByteArray> page = cli.metrics();
        if (!page)
            return false;
        for (const QByteArray &line : page->split('\n')) {
            if (line.startsWith("vexmar_host_good{") && line.contains(",name=\"target\","))
                return line.endsWith(QByteArray(QByteArray("} ") + value));
        }
        return false;
    };
    ASSERT_TRUE(waitFor([&] { return targetIs("1"); }, 10000)) << cli.readErr().toStdString();
    ASSERT_TRUE(drop.on());
    ASSERT_TRUE(waitFor([&] { return toldLines().size() == 1; }, 15000))
        << cli.readErr().toStdString();
    ASSERT_TRUE(drop.off());
    ASSERT_TRUE(waitFor([&] { return toldLines().size() == 2; }, 15000))
        << cli.readErr().toStdString();
    EXPECT_EQ(cli.stop(), 0);

    const QString target = NetLab::value("TARGET");
    EXPECT_EQ(toldLines(),
              (QStringList{QStringLiteral("two words|plain|target|%1|up|down|"
                                          "Request timed out")
                               .arg(target),
                           QStringLiteral("two words|plain|target|%1|down|up| OK ").arg(target)}))
        << "far never changed; the first states are no events";
    // The whole event on the command's input, the same for both.
    QFile input(told + QStringLiteral(".json"));
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    const QList<QByteArray> documents = input.readAll().split('\n');
    ASSERT_EQ(documents.size(), 3) << "two lines and the end of the last";
    for (int i = 0; i < 2; ++i) {
        const QJsonObject event = QJsonDocument::fromJson(documents[i]).object();
        EXPECT_EQ(event[QStringLiteral("host_name")].toString(), QStringLiteral("target"));
        EXPECT_EQ(event[QStringLiteral("new_state")].toString(),
                  i == 0 ? QStringLiteral("down") : QStringLiteral("up"));
        EXPECT_TRUE(event[QStringLiteral("event_time")].toString().endsWith(u'Z'))
            << "the exports' time text";
    }

    // What the run kept, read as the window's History pane reads it.
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("kept"));
        db.setDatabaseName(history);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral(
            "SELECT sum(v.requests - v.good), sum(v.good) FROM visits v JOIN hosts h "
            "ON v.host = h.id WHERE h.name = 'target'")))
            << query.lastError().text().toStdString();
        ASSERT_TRUE(query.next());
        EXPECT_GE(query.value(0).toInt(), 2) << "the requests lost while it was down";
        EXPECT_GE(query.value(1).toInt(), 4) << "those answered before and after";
        ASSERT_TRUE(query.exec(
            QStringLiteral("SELECT name, old_state, new_state FROM host_events ORDER BY when_ms")));
        QStringList events;
        while (query.next())
            events << query.value(0).toString() + u' ' + query.value(1).toString() + u' ' +
                          query.value(2).toString();
        EXPECT_EQ(events, (QStringList{QStringLiteral("target up down"),
                                       QStringLiteral("target down up")}));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("kept"));
}

TEST_F(CliLab, TraceGivesTheHopsWithTheirNames)
{
    const Result far = CliSupport::run({QStringLiteral("trace"), QStringLiteral("--format"),
                                        QStringLiteral("json"), QStringLiteral("--timeout"),
                                        QStringLiteral("300"), NetLab::value("FAR")});
    EXPECT_EQ(far.status, 0) << far.err.toStdString();
    const QJsonObject document = QJsonDocument::fromJson(far.out).object();
    EXPECT_TRUE(document[QStringLiteral("reached")].toBool());
    const QJsonArray hops = document[QStringLiteral("hops")].toArray();
    ASSERT_EQ(hops.size(), 3) << far.out.toStdString();
    const char *keys[] = {"ROUTER1", "ROUTER2", "FAR"};
    for (int hop = 0; hop < 3; ++hop) {
        SCOPED_TRACE(keys[hop]);
        EXPECT_EQ(hops[hop][QStringLiteral("hop")].toInt(), hop + 1);
        EXPECT_EQ(hops[hop][QStringLiteral("address")].toString(), NetLab::value(keys[hop]));
        EXPECT_EQ(hops[hop][QStringLiteral("name")].toString(),
                  NetLab::value(QByteArray(QByteArray("NAME_") + keys[hop]).constData()));
        EXPECT_TRUE(hops[hop][QStringLiteral("named")].toBool());
    }

    // The second router towards mute-far keeps its answers to itself: the trace ends there.
    const Result mute = CliSupport::run({QStringLiteral("trace"), QStringLiteral("--timeout"),
                                         QStringLiteral("300"), NetLab::value("MUTE_FAR")});
    EXPECT_EQ(mute.status, 1);
    EXPECT_TRUE(mute.err.contains("Last result: Request timed out")) << mute.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(mute.out).split(u'\n', Qt::SkipEmptyParts).size(), 2)
        << "the heading and the first router";
}

// The watched route's options of the lab's tests: short rounds, short timeouts.
QStringList watchOptions(int cycles)
{
    return {QStringLiteral("trace"),      QStringLiteral("--cycles"), QString::number(cycles),
            QStringLiteral("--interval"), QStringLiteral("0.1"),      QStringLiteral("--timeout"),
            QStringLiteral("50")};
}

// Side by side with Debian's mtr over the route whose second router loses 30 %: the same hops,
// and each hop's loss within four binomial standard deviations of what the lab makes it (the
// lossy router's share at its own hop, both ways of it beyond).
TEST_F(CliLab, AWatchedRoutesReportMatchesMtrsOverTheLossyRoute)
{
    if (NetLab::rawClient())
        GTEST_SKIP() << "mtr sends the same as root in either client; the datagram one runs it";
    const QString mtr = required("mtr");
    ASSERT_FALSE(mtr.isEmpty());
    constexpr int Cycles = 100;
    const Result ours = CliSupport::run(
        watchOptions(Cycles) + QStringList{QStringLiteral("--format"), QStringLiteral("json"),
                                           NetLab::value("LOSS_FAR")},
        120000);
    const QJsonObject report = QJsonDocument::fromJson(ours.out).object();
    EXPECT_EQ(ours.status, report[QStringLiteral("reached")].toBool() ? 0 : 1)
        << ours.err.toStdString();
    EXPECT_EQ(report[QStringLiteral("rounds")].toInt(), Cycles);

    QProcess theirs;
    theirs.start(mtr, {QStringLiteral("-n"), QStringLiteral("--report"), QStringLiteral("--json"),
                       QStringLiteral("-c"), QString::number(Cycles), QStringLiteral("-i"),
                       QStringLiteral("0.1"), NetLab::value("LOSS_FAR")});
    ASSERT_TRUE(theirs.waitForFinished(120000));
    ASSERT_EQ(theirs.exitCode(), 0) << theirs.readAllStandardError().toStdString();
    const QJsonArray hubs =
        QJsonDocument::fromJson(
            theirs.readAllStandardOutput())[QStringLiteral("report")][QStringLiteral("hubs")]
            .toArray();

    const double p = NetLab::value("LOSS_PERCENT").toDouble() / 100.0;
    const double beyond = 1.0 - (1.0 - p) * (1.0 - p);
    const struct
    {
        const char *key;
        double loss;
    } hops[] = {{"ROUTER1", 0.0}, {"ROUTER_A", p}, {"ROUTER_B", beyond}, {"LOSS_FAR", beyond}};
    const QJsonArray our = report[QStringLiteral("hops")].toArray();
    ASSERT_EQ(our.size(), 4) << ours.out.toStdString();
    ASSERT_EQ(hubs.size(), 4);
    for (int hop = 0; hop < 4; ++hop) {
        SCOPED_TRACE(hops[hop].key);
        const double bound = 4.0 * std::sqrt(hops[hop].loss * (1.0 - hops[hop].loss) / Cycles);
        EXPECT_EQ(our[hop][QStringLiteral("address")].toString(), NetLab::value(hops[hop].key));
        EXPECT_EQ(hubs[hop][QStringLiteral("host")].toString(), NetLab::value(hops[hop].key));
        EXPECT_EQ(our[hop][QStringLiteral("sent")].toInt(), Cycles);
        EXPECT_NEAR(our[hop][QStringLiteral("loss_percent")].toDouble() / 100.0, hops[hop].loss,
                    bound);
        EXPECT_NEAR(hubs[hop][QStringLiteral("Loss%")].toDouble() / 100.0, hops[hop].loss, bound);
    }
}

TEST_F(CliLab, AWatchedRouteGoesOnPastASilentRouterAndASilentHostEndsIt)
{
    // router3 keeps its time-exceeded answers to itself; mute-far behind it answers.
    const Result mute = CliSupport::run(watchOptions(2) + QStringList{NetLab::value("MUTE_FAR")});
    EXPECT_EQ(mute.status, 0) << mute.err.toStdString();
    const QStringList rows = QString::fromUtf8(mute.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 4) << mute.out.toStdString();
    EXPECT_EQ(rows[2].simplified(), QStringLiteral("2 ??? 100.0% 2 ---- ---- ---- ---- ----"));
    EXPECT_TRUE(rows[3].contains(NetLab::value("NAME_MUTE_FAR"))) << rows[3].toStdString();

    // A host that drops everything: five silent hops end each round, the run ends with 1.
    const Result silent = CliSupport::run(watchOptions(2) + QStringList{QStringLiteral("--format"),
                                                                        QStringLiteral("jsonl"),
                                                                        NetLab::value("SILENT")});
    EXPECT_EQ(silent.status, 1) << silent.err.toStdString();
    const QList<QByteArray> rounds = silent.out.trimmed().split('\n');
    ASSERT_EQ(rounds.size(), 2);
    for (const QByteArray &round : rounds) {
        const QJsonObject object = QJsonDocument::fromJson(round).object();
        EXPECT_FALSE(object[QStringLiteral("reached")].toBool());
        EXPECT_EQ(object[QStringLiteral("hops")].toArray().size(), 5) << round.toStdString();
    }
    EXPECT_TRUE(silent.err.contains("Last result: Round 2, destination not reached"))
        << silent.err.toStdString();
}

TEST_F(CliLab, AWatchedRoutesMetricsGiveEachHopAndEveryAddressAtIt)
{
    Background cli;
    ASSERT_TRUE(cli.start(
        {QStringLiteral("trace"), QStringLiteral("--nonstop"), QStringLiteral("--interval"),
         QStringLiteral("0.1"), QStringLiteral("--metrics-listen"), QStringLiteral("127.0.0.1:0"),
         QStringLiteral("--probe"), QStringLiteral("lab"), NetLab::value("BALANCED")}))
        << cli.readErr().toStdString();
    const QString route =
        QStringLiteral("probe=\"lab\",destination=\"%1\"").arg(NetLab::value("BALANCED"));
    QString page;
    const auto valueOf = [&page](const QString &series) {
        for (const QString &line : page.split(u'\n')) {
            if (line.startsWith(series + u' '))
                return line.mid(series.size() + 1).toDouble();
        }
        return -1.0;
    };
    ASSERT_TRUE(waitFor(
        [&] {
            page = QString::fromUtf8(cli.metrics().value_or(QByteArray()));
            return valueOf(QStringLiteral("vexmar_route_rounds_total{") + route + u'}') >= 6;
        },
        20000))
        << page.toStdString();
    const QString hop2 = route + QStringLiteral(",hop=\"2\"");
    for (const char *router : {"ROUTER_X", "ROUTER_Y"})
        EXPECT_GE(valueOf(QStringLiteral("vexmar_route_hop_address_answers_total{") + hop2 +
                          QStringLiteral(",address=\"%1\"}").arg(NetLab::value(router))),
                  2)
            << router;
    EXPECT_EQ(valueOf(QStringLiteral("vexmar_route_hop_loss_ratio{") + hop2 + u'}'), 0.0);
    EXPECT_EQ(valueOf(QStringLiteral("vexmar_route_hops{") + route + u'}'), 3.0);
    EXPECT_EQ(valueOf(QStringLiteral("vexmar_route_reached{") + route + u'}'), 1.0);
    EXPECT_GE(valueOf(QStringLiteral("vexmar_route_hop_round_trip_seconds_count{") + route +
                      QStringLiteral(",hop=\"3\"}")),
              6.0);
    EXPECT_EQ(cli.stop(), 0) << "the destination answered in the last round";
}

TEST_F(CliLab, WalksFillInNumbersAndNames)
{
    const QString path = list(
        {NetLab::value("NAME_TARGET") + QStringLiteral(" ; web"), NetLab::value("NAME_MISSING")});
    const Result dns = CliSupport::run({QStringLiteral("dns"), path});
    EXPECT_EQ(dns.status, 1) << "one name was not found";
    EXPECT_EQ(QString::fromUtf8(dns.out),
              NetLab::value("NAME_TARGET") + QStringLiteral(" = ") + NetLab::value("TARGET") +
                  QStringLiteral(" ; web\n") + NetLab::value("NAME_MISSING") +
                  QStringLiteral(" = ") + NetLab::value("NAME_MISSING") + u'\n');
    EXPECT_TRUE(
        dns.errLines().contains(NetLab::value("NAME_MISSING") + QStringLiteral(": no such host")))
        << dns.err.toStdString();
    EXPECT_FALSE(dns.err.contains("ERROR #")) << "the window's numbered text";

    const Result rev = CliSupport::run(
        {QStringLiteral("revdns"), list({labLine("x", "TARGET"), labLine("y", "FAR")}, "rev.IP")});
    EXPECT_EQ(rev.status, 0) << rev.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(rev.out), NetLab::value("NAME_TARGET") + QStringLiteral(" = ") +
                                              NetLab::value("TARGET") + u'\n' +
                                              NetLab::value("NAME_FAR") + QStringLiteral(" = ") +
                                              NetLab::value("FAR") + u'\n');
}

TEST_F(CliLab, WithoutLeaveToSendIcmpTheStatusIsThreeWithTheFix)
{
    if (!NetLab::rawClient())
        GTEST_SKIP() << "this client lets everyone open datagram ICMP sockets";
    const QString capsh = required("capsh");
    ASSERT_FALSE(capsh.isEmpty());
    // Root without the raw-socket capability, where datagram sockets are closed to all groups.
    for (const QStringList &command :
         {QStringList{QStringLiteral("ping"), QStringLiteral("--once"), list(labLines())},
          QStringList{QStringLiteral("trace"), NetLab::value("TARGET")}}) {
        SCOPED_TRACE(command.constFirst().toStdString());
        QProcess process;
        process.start(capsh, QStringList{QStringLiteral("--drop=cap_net_raw"), QStringLiteral("--"),
                                         QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\""),
                                         CliSupport::program()} +
                                 command);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 3);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("setcap cap_net_raw+ep ") + CliSupport::program()))
            << err.toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    }
}

} // namespace
