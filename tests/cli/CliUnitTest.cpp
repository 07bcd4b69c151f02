// The pieces of vexmar-cli that need no network: the rows' forms, the listen address, the
// settings file's Setup values and the metrics page.
#include "app/SettingsStore.h"
#include "cli/HostRecords.h"
#include "cli/MetricsServer.h"
#include "cli/PingMetrics.h"
#include "cli/Records.h"
#include "cli/RouteCommand.h"
#include "cli/RouteMetrics.h"
#include "cli/SetupValues.h"
#include "cli/VexmarCliCommandLine.h"
#include "iplist/HostList.h"
#include "iplist/ListText.h"
#include "lookup/ScriptedResolverBackend.h"
#include "support/RowName.h"
#include "trace/RouteWatch.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using TestSupport::NamedRow;

// A text and what a rule makes of it.
struct TextCase
{
    const char *name;
    QString text;
    QString made;
};

// A visit and the clean fields of its row beside the Ping view's texts.
struct RowCase
{
    const char *name;
    HostVisit visit;
    QJsonValue status; // null: none
    QString statusText;
    QString outcome; // empty: null
    QJsonValue time;
    QString timeText;
};

HostVisit visitOf(int good, int bad, HostVisit::Status status, int statusValue, int failure,
                  bool otherReply = false)
{
    HostVisit v;
    v.requests = good + bad;
    v.good = good;
    v.bad = bad;
    v.status = status;
    v.statusValue = statusValue;
    v.failure = failure;
    v.sumMs = good * 3;
    if (good > 0 || otherReply) {
        v.minMs = 3;
        v.maxMs = 3;
        v.replyFrom = IpAddress::fromIPv4(0x0A000009);
    }
    v.verdict = good > 0 && bad == 0 ? HostVisit::Verdict::Good : HostVisit::Verdict::Bad;
    return v;
}

class HostRowFields : public ::testing::TestWithParam<RowCase>
{};

TEST_P(HostRowFields, AreCleanAndKeepThePingViewsTexts)
{
    const RowCase &c = GetParam();
    TIPadr entry;
    entry.IPName = QStringLiteral("a");
    entry.IPNumber = QStringLiteral("10.0.0.1");
    entry.Description = QStringLiteral("  second host \t");
    entry.Visit = c.visit;
    const QJsonObject row = Cli::hostObject(entry);
    EXPECT_EQ(row[QStringLiteral("status")], c.status);
    EXPECT_EQ(row[QStringLiteral("status_text")].toString().toStdString(),
              c.statusText.toStdString());
    EXPECT_EQ(row[QStringLiteral("status_text")].toString(), VisitText::status(c.visit));
    EXPECT_EQ(row[QStringLiteral("outcome")],
              c.outcome.isEmpty() ? QJsonValue() : QJsonValue(c.outcome));
    EXPECT_EQ(row[QStringLiteral("time")], c.time);
    EXPECT_EQ(row[QStringLiteral("time_text")].toString(), c.timeText);
    EXPECT_EQ(row[QStringLiteral("description")].toString(), QStringLiteral("second host"));
    // The counts are numbers or null, never texts.
    for (const char *key :
         {"requests", "good", "bad", "reply_percent", "min_ms", "avg_ms", "max_ms"}) {
        const QJsonValue value = row[QLatin1String(key)];
        EXPECT_TRUE(value.isDouble() || value.isNull()) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostRowFields,
    ::testing::Values(
        RowCase{"not visited", HostVisit(), QJsonValue(), QString(), QString(), QJsonValue(),
                QString()},
        RowCase{"every reply", visitOf(2, 0, HostVisit::Status::Ok, 0, 0), QStringLiteral("OK"),
                QStringLiteral(" OK "), QStringLiteral("ok"), 3, QStringLiteral("3")},
        RowCase{"half the replies", visitOf(1, 1, HostVisit::Status::Share, 50, 11010),
                QStringLiteral("50 %"), QStringLiteral("50 %"), QStringLiteral("partial"), 3,
                QStringLiteral("3")},
        RowCase{"timed out", visitOf(0, 2, HostVisit::Status::Failure, 11010, 11010),
                QStringLiteral("Request timed out"), QStringLiteral("Request timed out"),
                QStringLiteral("timeout"), QJsonValue(), QStringLiteral("----")},
        RowCase{"host unreachable", visitOf(0, 2, HostVisit::Status::Failure, 11003, 11003),
                QStringLiteral("Destination host unreachable"),
                QStringLiteral("Destination host unreachable"), QStringLiteral("unreachable"),
                QJsonValue(), QStringLiteral("----")},
        RowCase{"bad destination", visitOf(0, 1, HostVisit::Status::Failure, 11018, 11018),
                QStringLiteral("Bad Destination"), QStringLiteral("Bad Destination"),
                QStringLiteral("bad_destination"), QJsonValue(), QStringLiteral("----")},
        RowCase{"another ICMP error", visitOf(0, 1, HostVisit::Status::Failure, 11050, 11050),
                QStringLiteral("General failure"), QStringLiteral("General failure"),
                QStringLiteral("error"), QJsonValue(), QStringLiteral("----")},
        RowCase{"replies from another address only",
                visitOf(0, 2, HostVisit::Status::None, 0, 0, true), QJsonValue(), QString(),
                QStringLiteral("not_own_reply"), QJsonValue(), QStringLiteral("----")}),
    NamedRow());

TEST(Records, TheTableLeavesOutTheColumnsOnlyForPrograms)
{
    TIPadr entry;
    entry.IPName = QStringLiteral("a");
    entry.IPNumber = QStringLiteral("10.0.0.1");
    entry.Visit = visitOf(2, 0, HostVisit::Status::Ok, 0, 0);
    Cli::Records records(Cli::hostColumns());
    records.append(Cli::hostRow(entry));
    const QStringList lines = QString::fromUtf8(records.table()).split(u'\n');
    EXPECT_TRUE(lines[0].startsWith(u"IP Name  IP Number  Status  Outcome  Time [ms]  Sent"))
        << lines[0].toStdString();
    EXPECT_EQ(lines[0].count(QStringLiteral("Status")), 1);
    EXPECT_EQ(lines[0].count(QStringLiteral("Time [ms]")), 1);
    EXPECT_TRUE(records.csvHeader().startsWith(
        "name,number,status,status_text,outcome,time,time_text,requests,"));
    EXPECT_TRUE(records.csvRows().startsWith("a,10.0.0.1,OK,\" OK \",ok,3,3,2,"))
        << records.csvRows().toStdString();
}

TEST(Records, FreeTextCannotBecomeAFormulaOrATerminalCommand)
{
    Cli::Records records({{QStringLiteral("name"), QStringLiteral("Name"), Cli::Column::FreeText},
                          {QStringLiteral("time"), QStringLiteral("Time"), Cli::Column::Text}});
    records.append({QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("----")});
    records.append({QStringLiteral("red\x1b[31mhost"), QStringLiteral("12")});
    const QString csv = QString::fromUtf8(records.csvRows());
    EXPECT_EQ(csv.toStdString(), "\"'=HYPERLINK(\"\"x\"\")\",----\r\n"
                                 "red\x1b[31mhost,12\r\n")
        << "the program's own texts stay as they are";
    const QString table = QString::fromUtf8(records.table());
    EXPECT_FALSE(table.contains(QChar(0x1b)));
    EXPECT_TRUE(table.contains(QStringLiteral("red?[31mhost")));
    EXPECT_EQ(records.objects().at(1).toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("red\x1b[31mhost"))
        << "JSON keeps the text whole";
}

TEST(Records, TableAlignsNumbersRightAndTextLeft)
{
    Cli::Records records({{QStringLiteral("n"), QStringLiteral("Name"), Cli::Column::Text},
                          {QStringLiteral("c"), QStringLiteral("Count"), Cli::Column::Number},
                          {QStringLiteral("d"), QStringLiteral("Note"), Cli::Column::Text}});
    records.append({QStringLiteral("a"), 7, QJsonValue()});
    records.append({QStringLiteral("longer"), 1234, QStringLiteral("x")});
    EXPECT_EQ(QString::fromUtf8(records.table()).toStdString(), "Name    Count  Note\n"
                                                                "a           7\n"
                                                                "longer   1234  x\n");
}

struct ListenCase
{
    const char *name;
    QString text;
    QString address; // empty: refused
    int port = 0;
};

class ListenAddress : public ::testing::TestWithParam<ListenCase>
{};

TEST_P(ListenAddress, IsReadOrRefused)
{
    const ListenCase &c = GetParam();
    if (c.address.isEmpty()) {
        EXPECT_THROW(Cli::parseListenAddress(c.text), Cli::UsageError);
        return;
    }
    const Cli::ListenAddress where = Cli::parseListenAddress(c.text);
    EXPECT_EQ(where.address, QHostAddress(c.address));
    EXPECT_EQ(where.port, c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListenAddress,
    ::testing::Values(
        ListenCase{"a port alone is on loopback", QStringLiteral("9374"),
                   QStringLiteral("127.0.0.1"), 9374},
        ListenCase{"localhost", QStringLiteral("localhost:80"), QStringLiteral("127.0.0.1"), 80},
        ListenCase{"another address when given", QStringLiteral("198.18.1.2:9100"),
                   QStringLiteral("198.18.1.2"), 9100},
        ListenCase{"IPv6 in brackets", QStringLiteral("[::1]:0"), QStringLiteral("::1"), 0},
        ListenCase{"IPv6 without brackets", QStringLiteral("::1:80"), {}},
        ListenCase{"a host name", QStringLiteral("example.test:80"), {}},
        ListenCase{"port too large", QStringLiteral("127.0.0.1:65536"), {}},
        ListenCase{"no port", QStringLiteral("127.0.0.1:"), {}},
        ListenCase{"signed port", QStringLiteral("127.0.0.1:+80"), {}},
        ListenCase{"no address before the colon", QStringLiteral(":80"), {}}),
    NamedRow());

struct SettingsCase
{
    const char *name;
    QByteArray file;
    std::array<int, SetupParams::FieldCount> values; // Bytes TimeOut Per PerBad Limit Threads Wait
};

class SettingsFile : public ::testing::TestWithParam<SettingsCase>
{};

TEST_P(SettingsFile, GivesTheSetupValuesAsTheWindowTakesThem)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Vexmar.INI"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().file);
    file.close();
    Cli::SetupValues values;
    values.readSettingsFile(path);
    for (const SetupParams::Param &param : SetupParams::all())
        EXPECT_EQ(values.value(param.field), GetParam().values[std::size_t(param.field)])
            << param.control;
}

const QByteArray Head =
    "[TForm_Main]\r\nFormVersion=" + QByteArray::number(SettingsStore::Version) + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsFile,
    ::testing::Values(
        SettingsCase{"no keys: the start values", Head, {32, 1000, 4, 1, 70, 4, 15}},
        SettingsCase{"every key",
                     Head + "RxSpinEdit_Bytes_Value=64\r\nRxSpinEdit_TimeOut_Value=300\r\n"
                            "RxSpinEdit_Per_Value=8\r\nRxSpinEdit_PerBad_Value=3\r\n"
                            "RxSlider_Status_Value=50\r\nRxSpinEdit_Threads_Value=128\r\n"
                            "RxSpinEdit_Wait_Value=60\r\n",
                     {64, 300, 8, 3, 50, 128, 60}},
        SettingsCase{"clamped and rounded half away from zero",
                     Head + "RxSpinEdit_Bytes_Value=1000\r\nrxspinedit_timeout_value=2.5e1\r\n"
                            "RxSpinEdit_Per_Value=2.5\r\nRxSpinEdit_PerBad_Value=9\r\n",
                     {128, 50, 3, 3, 70, 4, 15}},
        SettingsCase{"a value that is no number leaves the field",
                     Head + "RxSpinEdit_Threads_Value=many\r\n",
                     {32, 1000, 4, 1, 70, 4, 15}},
        SettingsCase{"an older version is not applied",
                     "[TForm_Main]\r\nFormVersion=53\r\nRxSpinEdit_Per_Value=8\r\n",
                     {32, 1000, 4, 1, 70, 4, 15}}),
    NamedRow());

TEST(SettingsFile, ThatCannotBeReadIsAUsageError)
{
    Cli::SetupValues values;
    EXPECT_THROW(values.readSettingsFile(QStringLiteral("/nonexistent/Vexmar.INI")),
                 Cli::UsageError);
}

// The metrics page over a list whose visits the test publishes itself.
class Metrics : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ParseInput({QStringLiteral("; hosts"), QStringLiteral("a = 10.0.0.1 ; first \"one\""),
                    QStringLiteral("b = 10.0.0.2"), QStringLiteral("a = 10.0.0.1 ; first \"one\"")},
                   hosts);
    }

    static HostVisit visit(QList<int> ownMs, int requests, HostVisit::Verdict verdict)
    {
        HostVisit v;
        v.requests = requests;
        v.good = int(ownMs.size());
        v.bad = requests - v.good;
        for (const int ms : ownMs)
            v.ownRoundTripsUs.append(ms * 1000);
        v.verdict = verdict;
        v.whenMs = 1700000000500;
        return v;
    }

    QStringList lines() const { return QString::fromUtf8(metrics.page()).split(u'\n'); }
    // The sample line of a metric whose labels begin with these.
    QString sample(const QString &start) const
    {
        for (const QString &line : lines()) {
            if (line.startsWith(start))
                return line;
        }
        return {};
    }

    HostList hosts;
    Cli::PingMetrics metrics{hosts, QStringLiteral("site \"a\"")};
    const QString probe = QStringLiteral("probe=\"site \\\"a\\\"\"");
    const QString a = probe + QStringLiteral(",name=\"a\",address=\"10.0.0.1\",description=\"first "
                                             "\\\"one\\\"\",check=\"icmp\"");
    const QString b = probe + QStringLiteral(",name=\"b\",address=\"10.0.0.2\",description=\"\","
                                             "check=\"icmp\"");
};

TEST_F(Metrics, EveryReplyLandsInItsBucketAndTheCountersAddUp)
{
    hosts.publishVisit(2, visit({0, 1, 3000}, 4, HostVisit::Verdict::Good));
    hosts.publishVisit(2, visit({20}, 2, HostVisit::Verdict::Bad));
    hosts.publishVisit(3, visit({}, 2, HostVisit::Verdict::Bad));
    hosts.publishVisit(4, visit({7}, 1, HostVisit::Verdict::Good)); // the same line again

    const auto bucket = [&](const QString &labels, const char *le) {
        return sample(QStringLiteral("vexmar_host_round_trip_seconds_bucket{") + labels +
                      QStringLiteral(",le=\"") + QLatin1String(le) + u'"');
    };
    EXPECT_TRUE(bucket(a, "5e-05").endsWith(u" 1")) << "0 ms";
    EXPECT_TRUE(bucket(a, "0.0001").endsWith(u" 1"));
    EXPECT_TRUE(bucket(a, "0.0008").endsWith(u" 1"));
    EXPECT_TRUE(bucket(a, "0.0016").endsWith(u" 2")) << "1 ms";
    EXPECT_TRUE(bucket(a, "0.0256").endsWith(u" 3")) << "20 ms";
    EXPECT_TRUE(bucket(a, "1.6384").endsWith(u" 3"));
    EXPECT_TRUE(bucket(a, "3.2768").endsWith(u" 4")) << "3 s";
    EXPECT_TRUE(bucket(a, "+Inf").endsWith(u" 4"));
    EXPECT_EQ(sample(QStringLiteral("vexmar_host_round_trip_seconds_sum{") + a),
              QStringLiteral("vexmar_host_round_trip_seconds_sum{") + a +
                  QStringLiteral("} 3.021"));
    EXPECT_TRUE(
        sample(QStringLiteral("vexmar_host_round_trip_seconds_count{") + a).endsWith(u" 4"));
    EXPECT_TRUE(sample(QStringLiteral("vexmar_host_requests_total{") + a).endsWith(u" 6"));
    EXPECT_TRUE(sample(QStringLiteral("vexmar_host_replies_total{") + a).endsWith(u" 4"));
    EXPECT_TRUE(sample(QStringLiteral("vexmar_host_good{") + a).endsWith(u"} 0"))
        << "the last visit decides";
    EXPECT_TRUE(sample(QStringLiteral("vexmar_host_reply_ratio{") + a).endsWith(u"} 0.5"));
    EXPECT_TRUE(sample(QStringLiteral("vexmar_host_good{") + b).endsWith(u"} 0"));
    EXPECT_TRUE(sample(QStringLiteral("vexmar_host_last_visit_timestamp_seconds{") + b)
                    .endsWith(u"} 1700000000.5"));
    EXPECT_EQ(sample(QStringLiteral("vexmar_hosts{")),
              QStringLiteral("vexmar_hosts{") + probe + QStringLiteral("} 3"));
    // The list's second line for the same host is a series of its own, as the history and the
    // events know it: labelled with its occurrence, its counts its own.
    const QString second = a + QStringLiteral(",occurrence=\"2\"");
    EXPECT_TRUE(sample(QStringLiteral("vexmar_host_requests_total{") + second).endsWith(u"} 1"));
    EXPECT_TRUE(sample(QStringLiteral("vexmar_host_good{") + second).endsWith(u"} 1"));
    EXPECT_TRUE(
        sample(QStringLiteral("vexmar_host_round_trip_seconds_count{") + second).endsWith(u" 1"));
    EXPECT_EQ(lines().filter(QStringLiteral("vexmar_host_good{")).size(), 3)
        << "one series per line of the list";
    EXPECT_EQ(
        lines().filter(QStringLiteral("occurrence=")).filter(QStringLiteral("name=\"b\"")).size(),
        0)
        << "a line that does not repeat has no occurrence";
}

// A loopback or LAN reply takes a fraction of a millisecond: it lands in its own bucket, not in
// the first one as a round trip of 0 ms would.
TEST_F(Metrics, ARoundTripBelowAMillisecondLandsInItsBucket)
{
    HostVisit v = visit({}, 2, HostVisit::Verdict::Good);
    v.good = 2;
    v.bad = 0;
    v.ownRoundTripsUs = {120, 700};
    hosts.publishVisit(2, v);
    const auto bucket = [&](const char *le) {
        return sample(QStringLiteral("vexmar_host_round_trip_seconds_bucket{") + a +
                      QStringLiteral(",le=\"") + QLatin1String(le) + u'"');
    };
    EXPECT_TRUE(bucket("0.0001").endsWith(u" 0"));
    EXPECT_TRUE(bucket("0.0002").endsWith(u" 1")) << "120 us";
    EXPECT_TRUE(bucket("0.0004").endsWith(u" 1"));
    EXPECT_TRUE(bucket("0.0008").endsWith(u" 2")) << "700 us";
    EXPECT_EQ(sample(QStringLiteral("vexmar_host_round_trip_seconds_sum{") + a),
              QStringLiteral("vexmar_host_round_trip_seconds_sum{") + a +
                  QStringLiteral("} 0.00082"));
}

TEST_F(Metrics, AHostNotVisitedYetHasCountersButNoVerdict)
{
    EXPECT_TRUE(sample(QStringLiteral("vexmar_host_good{")).isEmpty());
    EXPECT_TRUE(sample(QStringLiteral("vexmar_host_requests_total{") + b).endsWith(u"} 0"));
    EXPECT_TRUE(sample(QStringLiteral("vexmar_pass_duration_seconds")).isEmpty());
    metrics.passCompleted(1.25);
    EXPECT_EQ(sample(QStringLiteral("vexmar_pass_duration_seconds{")),
              QStringLiteral("vexmar_pass_duration_seconds{") + probe + QStringLiteral("} 1.25"));
    EXPECT_EQ(sample(QStringLiteral("vexmar_passes_total{")),
              QStringLiteral("vexmar_passes_total{") + probe + QStringLiteral("} 1"));
}

TEST_F(Metrics, AHostGivenByNameCarriesTheAddressItResolvedTo)
{
    ParseInput({QStringLiteral("loop = localhost"), QStringLiteral("b = 10.0.0.2")}, hosts);
    EXPECT_TRUE(sample(QStringLiteral("vexmar_host_requests_total{") + probe +
                       QStringLiteral(",name=\"loop\""))
                    .startsWith(QStringLiteral("vexmar_host_requests_total{") + probe +
                                QStringLiteral(",name=\"loop\",address=\"\",")))
        << "no address before the name is resolved";
    HostVisit resolved = visit({1}, 1, HostVisit::Verdict::Good);
    resolved.target = IpAddress::fromIPv4(0x7F000001);
    hosts.publishVisit(1, resolved);
    hosts.publishVisit(1, resolved);
    const QString loop =
        probe + QStringLiteral(",name=\"loop\",address=\"127.0.0.1\",description=\"\","
                               "check=\"icmp\"");
    EXPECT_TRUE(sample(QStringLiteral("vexmar_host_requests_total{") + loop).endsWith(u"} 2"))
        << lines().filter(QStringLiteral("loop")).join(u'\n').toStdString();
    EXPECT_TRUE(lines().filter(QStringLiteral("localhost")).isEmpty());
    EXPECT_TRUE(sample(QStringLiteral("vexmar_host_good{") + b).isEmpty());
    EXPECT_TRUE(sample(QStringLiteral("vexmar_host_requests_total{") + b).endsWith(u"} 0"))
        << "a host given by its address has it from the start";
}

// The server as a browser and Prometheus meet it: a landing page at / that links the metrics,
// the metrics, and nothing elsewhere.
TEST(MetricsServer, LandsOnAPageThatLinksTheMetrics)
{
    Cli::MetricsServer server([](const Cli::PieceSink &sink) { sink("up 1\n"); });
    const quint16 port =
        server.listen({QHostAddress(QHostAddress::LocalHost), 0}); // a free port of loopback
    QNetworkAccessManager manager;
    const auto get = [&](const char *path) {
        QNetworkReply *reply = manager.get(QNetworkRequest(
            QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path)))));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        return std::pair{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                         reply->readAll()};
    };
    const auto [landingStatus, landing] = get("/");
    EXPECT_EQ(landingStatus, 200);
    EXPECT_TRUE(landing.contains("<a href=\"/metrics\">")) << landing.toStdString();
    const auto [metricsStatus, metrics] = get("/metrics");
    EXPECT_EQ(metricsStatus, 200);
    EXPECT_EQ(metrics, "up 1\n");
    EXPECT_EQ(get("/nothing").first, 404);
}

TEST_F(Metrics, AHostThatLeavesTheListLeavesTheMetricsAndOneThatStaysKeepsItsCounts)
{
    hosts.publishVisit(2, visit({5}, 1, HostVisit::Verdict::Good));
    hosts.publishVisit(3, visit({5}, 1, HostVisit::Verdict::Good));
    ParseInput({QStringLiteral("a = 10.0.0.1 ; first \"one\""), QStringLiteral("c = 10.0.0.3")},
               hosts);
    EXPECT_TRUE(lines().filter(b).isEmpty());
    EXPECT_TRUE(sample(QStringLiteral("vexmar_host_requests_total{") + a).endsWith(u"} 1"));
    EXPECT_TRUE(sample(QStringLiteral("vexmar_host_requests_total{") + probe +
                       QStringLiteral(",name=\"c\""))
                    .endsWith(u"} 0"));
}

TEST_F(Metrics, EverySeriesNamesTheProbeFirstAndOnce)
{
    hosts.publishVisit(2, visit({5}, 1, HostVisit::Verdict::Good));
    metrics.passCompleted(0.5);
    int samples = 0;
    for (const QString &line : lines()) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        ++samples;
        const qsizetype brace = line.indexOf(u'{');
        ASSERT_GT(brace, 0) << line.toStdString();
        EXPECT_EQ(line.mid(brace + 1, probe.size()), probe) << line.toStdString();
        EXPECT_EQ(line.count(QStringLiteral("probe=")), 1) << line.toStdString();
    }
    EXPECT_GT(samples, 50) << "host and run series both";
}

TEST_F(Metrics, ALongListsPageComesInPiecesThatJoinToThePage)
{
    QStringList list;
    for (int i = 0; i < 2000; ++i)
        list << QStringLiteral("h%1 = 198.18.%2.%3").arg(i).arg(i / 256).arg(i % 256);
    ParseInput(list, hosts);
    for (int i = 1; i <= 2000; i += 7)
        hosts.publishVisit(i, visit({1, 2}, 2, HostVisit::Verdict::Good));
    QByteArray joined;
    qsizetype largest = 0;
    int pieces = 0;
    metrics.writePage([&](QByteArrayView piece) {
        joined.append(piece);
        largest = qMax(largest, piece.size());
        ++pieces;
    });
    EXPECT_EQ(joined, metrics.page());
    EXPECT_GT(pieces, 10);
    EXPECT_LE(largest, Cli::PingMetrics::PieceBytes + 4096)
        << "a piece ends with the host that filled it";
}

// The body of a gzip response, unpacked; empty when it is not gzip.
QByteArray gunzipped(const QByteArray &packed)
{
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return {};
    QByteArray out;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    int result = Z_OK;
    while (result == Z_OK) {
        char room[16384];
        stream.next_out = reinterpret_cast<Bytef *>(room);
        stream.avail_out = sizeof room;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(room, qsizetype(sizeof room - stream.avail_out));
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END && stream.avail_in == 0 ? out : QByteArray();
}

struct PiecesCase
{
    const char *name;
    QList<QByteArray> pieces;
};

class GzipPage : public ::testing::TestWithParam<PiecesCase>
{};

TEST_P(GzipPage, UnpacksToThePiecesJoined)
{
    const QList<QByteArray> &pieces = GetParam().pieces;
    const std::optional<QByteArray> packed = Cli::gzipped([&pieces](const Cli::PieceSink &sink) {
        for (const QByteArray &piece : pieces)
            sink(piece);
    });
    ASSERT_TRUE(packed);
    EXPECT_TRUE(packed->startsWith("\x1f\x8b"));
    EXPECT_EQ(gunzipped(*packed), pieces.join());
}

QList<QByteArray> smallPieces()
{
    QList<QByteArray> pieces;
    for (int i = 0; i < 3000; ++i)
        pieces.append("vexmar_host_good{name=\"h" + QByteArray::number(i) + "\"} 1\n");
    pieces.insert(1000, QByteArray());
    return pieces;
}

// Bytes that do not compress: the output outgrows its first room within one piece.
QList<QByteArray> noisePieces()
{
    QByteArray noise(300 * 1024, Qt::Uninitialized);
    quint32 state = 12345;
    for (char &c : noise) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    return {QByteArray("# HELP\n"), noise, noise.left(70000)};
}

INSTANTIATE_TEST_SUITE_P(
    Table, GzipPage,
    ::testing::Values(PiecesCase{"no piece", {}}, PiecesCase{"one empty piece", {QByteArray()}},
                      PiecesCase{"thousands of lines", smallPieces()},
                      PiecesCase{"noise larger than the first room", noisePieces()}),
    NamedRow());

class LabelValue : public ::testing::TestWithParam<TextCase>
{};

TEST_P(LabelValue, IsEscapedForTheTextFormat)
{
    EXPECT_EQ(Cli::PingMetrics::escapedLabel(GetParam().text).toStdString(),
              GetParam().made.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Table, LabelValue,
    ::testing::Values(TextCase{"plain", QStringLiteral("host-1"), QStringLiteral("host-1")},
                      TextCase{"backslash", QStringLiteral("\\\\srv"),
                               QStringLiteral("\\\\\\\\srv")},
                      TextCase{"quote", QStringLiteral("a\"b"), QStringLiteral("a\\\"b")},
                      TextCase{"line feed", QStringLiteral("a\nb"), QStringLiteral("a\\nb")},
                      TextCase{"accents kept", QStringLiteral("Zürich"), QStringLiteral("Zürich")}),
    NamedRow());

// Checks of one host under one name (two ports, a ping beside them) are series of their own:
// each check's target is a label, so no two series of the page share their labels.
TEST_F(Metrics, ChecksOfOneHostAndNameAreSeriesOfTheirOwn)
{
    ParseInput({QStringLiteral("db = 198.18.0.7"), QStringLiteral("db = tcp:198.18.0.7:5432"),
                QStringLiteral("db = tcp:198.18.0.7:6432"),
                QStringLiteral("web = https://198.18.0.5/health")},
               hosts);
    for (int index = 1; index <= 4; ++index) {
        HostVisit v = visit({1}, 1, HostVisit::Verdict::Good);
        v.target = IpAddress::fromIPv4(index == 4 ? 0xC6120005 : 0xC6120007);
        hosts.publishVisit(index, v);
    }
    const QStringList requests =
        lines().filter(QRegularExpression(QStringLiteral("^vexmar_host_requests_total\\{")));
    ASSERT_EQ(requests.size(), 4) << requests.join(u'\n').toStdString();
    EXPECT_EQ(QSet<QString>(requests.begin(), requests.end()).size(), 4);
    const QString db = QStringLiteral("vexmar_host_requests_total{") + probe +
                       QStringLiteral(",name=\"db\",address=\"198.18.0.7\",description=\"\",");
    EXPECT_EQ(requests[0], db + QStringLiteral("check=\"icmp\"} 1")) << "a ping has no target";
    EXPECT_EQ(requests[1], db + QStringLiteral("check=\"tcp\",target=\"tcp:198.18.0.7:5432\"} 1"));
    EXPECT_EQ(requests[2], db + QStringLiteral("check=\"tcp\",target=\"tcp:198.18.0.7:6432\"} 1"));
    EXPECT_TRUE(requests[3].contains(
        QStringLiteral("check=\"https\",target=\"https://198.18.0.5/health\"}")))
        << requests[3].toStdString();
}

// Debian's promtool reads page as Prometheus would; the test skips where it is not installed.
void expectPromtoolAccepts(const QByteArray &page)
{
    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (promtool.isEmpty())
        GTEST_SKIP() << "promtool is not installed (Debian package prometheus)";
    QProcess check;
    check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
    ASSERT_TRUE(check.waitForStarted());
    check.write(page);
    check.closeWriteChannel();
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString()
                                   << check.readAllStandardError().toStdString();
}

TEST_F(Metrics, PromtoolAcceptsThePage)
{
    ParseInput({QStringLiteral("back\\slash = 10.0.0.1 ; a \"quoted\" Zürich text"),
                QStringLiteral("b = 10.0.0.2")},
               hosts);
    hosts.publishVisit(1, visit({0, 2}, 2, HostVisit::Verdict::Good));
    metrics.passCompleted(0.5);
    expectPromtoolAccepts(metrics.page());
}

} // namespace

namespace {

RouteProbe probeAt(int ttl, const char *from, int us, bool reached = false)
{
    RouteProbe probe;
    probe.ttl = ttl;
    if (from) {
        probe.outcome = EchoOutcome::NoError;
        probe.address = IpAddress::fromText(QString::fromLatin1(from));
        probe.roundTripUs = us;
        probe.reached = reached;
    }
    return probe;
}

// Three rounds towards 198.18.8.10: hop 2 balanced over two routers, its third probe lost,
// hop 3 silent in the first round.
class RouteReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char *second[] = {"198.18.6.2", "198.18.9.2", nullptr};
        for (int i = 0; i < 3; ++i) {
            RouteRound round;
            round.number = i + 1;
            round.startedMs = 1700000000000 + i * 1000;
            round.probes = {probeAt(1, "198.18.1.1", 200 + i * 100), probeAt(2, second[i], 1500),
                            probeAt(3, i == 0 ? nullptr : "198.18.8.10", 3000, true)};
            watch.roundDone(round);
        }
    }
    QStringList lines() const { return QString::fromUtf8(metrics.page()).split(u'\n'); }
    QString valueOf(const QString &start) const
    {
        for (const QString &line : lines()) {
            if (line.startsWith(start + u' '))
                return line.mid(start.size() + 1);
        }
        return QStringLiteral("<none>");
    }

    RouteWatch watch{std::make_shared<ScriptedResolverBackend>(), EchoOpener()};
    Cli::RouteMetrics metrics{watch, QStringLiteral("site"), QStringLiteral("far \"lab\"")};
    const QString route = QStringLiteral("probe=\"site\",destination=\"far \\\"lab\\\"\"");
};

TEST_F(RouteReport, TheTableIsMtrsReport)
{
    const QList<QByteArray> table = Cli::routeRecords(watch.stats(), true).table().split('\n');
    ASSERT_GE(table.size(), 4);
    EXPECT_EQ(table[0],
              "Hop  Host                            Loss%  Snt  Last  Avg  Best  Wrst  StDev");
    EXPECT_EQ(table[1],
              "  1  198.18.1.1                       0.0%    3   0.4  0.3   0.2   0.4    0.1");
    EXPECT_EQ(table[2],
              "  2  198.18.6.2 (1), 198.18.9.2 (1)  33.3%    3   1.5  1.5   1.5   1.5    0.0");
    EXPECT_EQ(table[3],
              "  3  198.18.8.10                     33.3%    3   3.0  3.0   3.0   3.0    0.0");
}

TEST_F(RouteReport, CsvAndJsonGiveTypedValuesAndNullForNone)
{
    RouteStats silent;
    RouteRound lost;
    lost.probes = {probeAt(1, nullptr, 0)};
    silent.addRound(lost);
    const Cli::Records none = Cli::routeRecords(silent, false);
    const QJsonObject hop = none.object(0);
    EXPECT_TRUE(hop[QStringLiteral("avg_ms")].isNull());
    EXPECT_TRUE(hop[QStringLiteral("address")].isNull());
    EXPECT_EQ(hop[QStringLiteral("host")].toString(), QStringLiteral("???"));
    EXPECT_EQ(hop[QStringLiteral("loss_percent")].toDouble(), 100.0);
    EXPECT_EQ(Cli::routeRecords(silent, true).table().split('\n').value(1),
              "  1  ???   100.0%    1  ----  ----  ----  ----   ----");

    const Cli::Records records = Cli::routeRecords(watch.stats(), false);
    EXPECT_EQ(records.csvHeader(), "hop,host,address,addresses,loss_percent,sent,received,last_ms,"
                                   "avg_ms,best_ms,worst_ms,stdev_ms,destination\r\n");
    const QJsonObject first = records.object(0);
    EXPECT_DOUBLE_EQ(first[QStringLiteral("avg_ms")].toDouble(), 0.3);
    EXPECT_DOUBLE_EQ(first[QStringLiteral("stdev_ms")].toDouble(), 0.1);
    EXPECT_EQ(first[QStringLiteral("received")].toInt(), 3);
    EXPECT_EQ(records.object(1)[QStringLiteral("addresses")].toString(),
              QStringLiteral("198.18.6.2 (1), 198.18.9.2 (1)"));
    EXPECT_TRUE(records.object(2)[QStringLiteral("destination")].toBool());
}

TEST_F(RouteReport, MetricsPerHopLabelledByDestinationAndHop)
{
    const QString hop2 = route + QStringLiteral(",hop=\"2\"");
    EXPECT_EQ(valueOf(QStringLiteral("vexmar_route_rounds_total{") + route + u'}'), "3");
    EXPECT_EQ(valueOf(QStringLiteral("vexmar_route_reached{") + route + u'}'), "1");
    EXPECT_EQ(valueOf(QStringLiteral("vexmar_route_hops{") + route + u'}'), "3");
    EXPECT_EQ(valueOf(QStringLiteral("vexmar_route_hop_sent_total{") + hop2 + u'}'), "3");
    EXPECT_EQ(valueOf(QStringLiteral("vexmar_route_hop_received_total{") + hop2 + u'}'), "2");
    EXPECT_TRUE(valueOf(QStringLiteral("vexmar_route_hop_loss_ratio{") + hop2 + u'}')
                    .startsWith(QStringLiteral("0.333")));
    EXPECT_EQ(valueOf(QStringLiteral("vexmar_route_hop_round_trip_seconds_bucket{") + hop2 +
                      QStringLiteral(",le=\"0.0016\"}")),
              "2");
    EXPECT_EQ(valueOf(QStringLiteral("vexmar_route_hop_round_trip_seconds_bucket{") + hop2 +
                      QStringLiteral(",le=\"0.0008\"}")),
              "0");
    EXPECT_EQ(valueOf(QStringLiteral("vexmar_route_hop_round_trip_seconds_count{") + hop2 + u'}'),
              "2");
    EXPECT_EQ(valueOf(QStringLiteral("vexmar_route_hop_round_trip_seconds_sum{") + hop2 + u'}'),
              "0.003");
    EXPECT_EQ(valueOf(QStringLiteral("vexmar_route_hop_address_answers_total{") + hop2 +
                      QStringLiteral(",address=\"198.18.9.2\"}")),
              "1");

    // The route grows shorter: the hop beyond the destination leaves the metrics.
    RouteRound nearer;
    nearer.number = 4;
    nearer.probes = {probeAt(1, "198.18.1.1", 100), probeAt(2, "198.18.8.10", 900, true)};
    watch.roundDone(nearer);
    EXPECT_EQ(valueOf(QStringLiteral("vexmar_route_hop_sent_total{") + route +
                      QStringLiteral(",hop=\"3\"}")),
              "<none>");
    EXPECT_EQ(valueOf(QStringLiteral("vexmar_route_hops{") + route + u'}'), "2");
}

TEST_F(RouteReport, PromtoolAcceptsThePage)
{
    expectPromtoolAccepts(metrics.page());
}

} // namespace
