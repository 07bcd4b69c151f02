// The TCP and HTTP(S) checks against the lab's web host (nginx and nftables) and its routers:
// each case with its status text, time and verdict in the window's Ping view and in vexmar-cli's
// JSON, and a mixed list kept as written through ">> Input  ", a DNS walk and its file.
#include "CliSupport.h"
#include "app/TForm_Main.h"
#include "common/ui/RxSpinEdit.h"
#include "documents/ui/InputTab.h"
#include "iplist/CheckTarget.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListFile.h"
#include "iplist/ListText.h"
#include "lookup/DnsWalk.h"
#include "netlab/NetLab.h"
#include "ping/RunController.h"
#include "ping/ui/PingTab.h"
#include "ping/ui/SetupTab.h"
#include "session/Session.h"
#include "support/StartedWindow.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int WaitMs = 30000; // only reached when a test fails

struct LabCase
{
    const char *name;
    QString number;
    const char *status; // the Status column
    bool good;          // the verdict
    bool timed;         // the Time column holds a round trip (else "----")
    const char *from;   // failure_from of the JSON row; nullptr: none
    int httpStatus;     // 0: none
};

QString web(const char *path, const char *scheme = "http", int port = 0)
{
    return QStringLiteral("%1://%2%3%4")
        .arg(QLatin1String(scheme), NetLab::value("NAME_WEB"),
             port ? QStringLiteral(":%1").arg(port) : QString(), QLatin1String(path));
}

QString tcp(const char *key, int port)
{
    return QStringLiteral("tcp:%1:%2").arg(NetLab::value(key)).arg(port);
}

QList<LabCase> labCases()
{
    return {
        {"an open port", tcp("WEB", 80), " OK ", true, true, nullptr, 0},
        {"an open port by name", QStringLiteral("tcp:%1:443").arg(NetLab::value("NAME_WEB")),
         " OK ", true, true, nullptr, 0},
        {"a refused port", tcp("WEB", 82), "Connection refused", false, false, "WEB", 0},
        {"a dropped port", tcp("WEB", 81), "Request timed out", false, false, nullptr, 0},
        {"a host that rejects", tcp("UNREACHABLE", 80), "Destination host unreachable", false,
         false, "UNREACHABLE", 0},
        {"a network the router has no route to", tcp("UNROUTED", 80),
         "Destination network unreachable", false, false, "ROUTER1", 0},
        {"HTTP 200", web("/health"), " OK ", true, true, nullptr, 200},
        {"HTTP 503", web("/down"), "HTTP 503", false, false, "WEB", 503},
        {"a redirect not followed", web("/moved"), " OK ", true, true, nullptr, 301},
        {"a slow answer past the timeout", web("/slow"), "Request timed out", false, false, nullptr,
         0},
        {"HTTPS with the lab's CA", web("/health", "https"), " OK ", true, true, nullptr, 200},
        {"HTTPS with an expired certificate", web("/health", "https", 8443),
         "TLS: certificate expired", false, false, "WEB", 0},
        {"HTTPS with another name's certificate", web("/health", "https", 9443),
         "TLS: name mismatch", false, false, "WEB", 0},
        {"a port out of range", QStringLiteral("tcp:%1:99999").arg(NetLab::value("WEB")),
         "Port out of range", false, false, nullptr, 0},
        {"a URL with a password", QStringLiteral("http://u:p@%1/").arg(NetLab::value("WEB")),
         "Bad URL", false, false, nullptr, 0},
    };
}

class ChecksLab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VEXMAR_REQUIRE_LAB();
        ASSERT_TRUE(folder.isValid());
        form = std::make_unique<TForm_Main>(folder.path());
        SetupTab &setup = *form->TabSheet_Setup;
        setup.RxSpinEdit_TimeOut->setValue(500);
        setup.RxSpinEdit_Threads->setValue(32);
        // The lab's own CA, given on the Setup tab as a user gives it.
        setup.Edit_HttpCaFile->setText(NetLab::value("WEB_CA"));
        Q_EMIT setup.Edit_HttpCaFile->editingFinished();
        ASSERT_TRUE(TestSupport::showStarted(*form, form->TabSheet_Ping));
    }

    void TearDown() override
    {
        if (form) {
            form->session().ping().StopPingThreads();
            EXPECT_TRUE(TestSupport::waitForWorkers());
        }
        form.reset();
    }

    QString writeList(const QStringList &lines)
    {
        const QString path = folder.filePath(QStringLiteral("checks.IP"));
        EXPECT_TRUE(CliSupport::writeFile(path, lines.join(u'\n').toUtf8() + '\n'));
        return path;
    }
    QString row(int index, int column) const
    {
        return form->TabSheet_Ping->Hosts->rowText(index - 1, column);
    }

    QTemporaryDir folder;
    std::unique_ptr<TForm_Main> form;
};

TEST_F(ChecksLab, EachCaseHasItsStatusTimeAndVerdictInTheWindowAndTheCommandLine)
{
    const QList<LabCase> cases = labCases();
    QStringList lines{QStringLiteral("; pings, ports and web pages"),
                      QStringLiteral("target = ") + NetLab::value("TARGET")};
    for (const LabCase &c : cases)
        lines << QLatin1String(c.name).toString().replace(u' ', u'_') + QStringLiteral(" = ") +
                     c.number;
    const QString list = writeList(lines);
    ParseInput(lines, form->session().hosts());
    QTest::mouseClick(form->TabSheet_Ping->Button_1Ping, Qt::LeftButton);
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return form->session().ping().isIdle(); }, WaitMs));

    const CliSupport::Result cli = CliSupport::run(
        {QStringLiteral("ping"), QStringLiteral("--once"), QStringLiteral("--format"),
         QStringLiteral("json"), QStringLiteral("--timeout"), QStringLiteral("500"),
         QStringLiteral("--threads"), QStringLiteral("32"), QStringLiteral("--ca-file"),
         NetLab::value("WEB_CA"), list},
        WaitMs);
    EXPECT_EQ(cli.status, 1) << "some checks are bad; " << cli.err.toStdString();
    const QJsonArray hosts =
        QJsonDocument::fromJson(cli.out).object()[QStringLiteral("hosts")].toArray();
    ASSERT_EQ(hosts.size(), cases.size() + 1) << cli.out.toStdString();
    EXPECT_EQ(hosts[0].toObject()[QStringLiteral("check")].toString(), QStringLiteral("icmp"));

    using C = HostTableModel::Column;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const LabCase &c = cases[i];
        SCOPED_TRACE(c.name);
        const int index = int(i) + 3; // the comment and the ping come first
        const QJsonObject host = hosts[i + 1].toObject();
        const QString status = QString::fromUtf8(c.status);
        EXPECT_EQ(row(index, C::StatusColumn), status);
        EXPECT_EQ(host[QStringLiteral("status_text")].toString(), status);
        EXPECT_EQ(row(index, C::TimeColumn) != u"----", c.timed)
            << row(index, C::TimeColumn).toStdString();
        EXPECT_EQ(host[QStringLiteral("time")].isDouble(), c.timed);
        const int picture = form->TabSheet_Ping->Hosts->rowImage(index - 1);
        EXPECT_EQ(picture, c.good ? HostTableModel::GoodImage : HostTableModel::BadImage);
        EXPECT_EQ(host[QStringLiteral("verdict")].toString(),
                  c.good ? QStringLiteral("good") : QStringLiteral("bad"));
        const CheckKind kind = CheckTarget::kindOf(c.number);
        EXPECT_EQ(host[QStringLiteral("check")].toString(), VisitText::checkWord(kind));
        EXPECT_EQ(form->session().hosts().entry(index).Visit.check, kind);
        if (c.from) {
            EXPECT_EQ(host[QStringLiteral("failure_from")].toString(), NetLab::value(c.from));
        }
        if (c.httpStatus) {
            EXPECT_EQ(host[QStringLiteral("http_status")].toInt(), c.httpStatus);
        }
        if (c.good) {
            EXPECT_TRUE(host[QStringLiteral("connect_us")].isDouble());
        }
        if (c.good && kind == CheckKind::Https) {
            EXPECT_TRUE(host[QStringLiteral("tls_us")].isDouble());
            // The lab's certificates are made for 30 days.
            EXPECT_GE(host[QStringLiteral("cert_days_left")].toInt(), 28);
            EXPECT_LE(host[QStringLiteral("cert_days_left")].toInt(), 30);
        }
    }
}

// Without the lab's CA the system's store does not know it; with redirects followed the moved
// page is its target's answer, and a redirect to another scheme is refused.
TEST_F(ChecksLab, TheSystemsStoreAndFollowedRedirects)
{
    const QString list = writeList({QStringLiteral("tls = ") + web("/health", "https"),
                                    QStringLiteral("moved = ") + web("/moved"),
                                    QStringLiteral("ftp = ") + web("/ftp")});
    const CliSupport::Result cli = CliSupport::run(
        {QStringLiteral("ping"), QStringLiteral("--once"), QStringLiteral("--format"),
         QStringLiteral("json"), QStringLiteral("--per"), QStringLiteral("1"),
         QStringLiteral("--follow-redirects"), list},
        WaitMs);
    const QJsonArray hosts =
        QJsonDocument::fromJson(cli.out).object()[QStringLiteral("hosts")].toArray();
    ASSERT_EQ(hosts.size(), 3) << cli.out.toStdString() << cli.err.toStdString();
    EXPECT_EQ(hosts[0].toObject()[QStringLiteral("status")].toString(),
              QStringLiteral("TLS: certificate not trusted"));
    EXPECT_EQ(hosts[1].toObject()[QStringLiteral("status")].toString(), QStringLiteral("OK"));
    EXPECT_EQ(hosts[1].toObject()[QStringLiteral("http_status")].toInt(), 200);
    EXPECT_EQ(hosts[2].toObject()[QStringLiteral("status")].toString(),
              QStringLiteral("Redirect refused"));
}

// The Input text of a mixed list survives the Ping view and back, a DNS walk (which looks up the
// checks' hosts and leaves their forms as written) and its file.
TEST_F(ChecksLab, AMixedListKeepsItsFormsThroughInputDnsAndItsFile)
{
    const QStringList lines{
        QStringLiteral("; a mixed list"),
        NetLab::value("NAME_TARGET"),
        QStringLiteral("db = tcp:") + NetLab::value("NAME_WEB") + QStringLiteral(":80 ; port"),
        QStringLiteral("site = ") + web("/health?x=1", "https") + QStringLiteral(" ; front"),
        QStringLiteral("tcp:[") + NetLab::value("WEB_6") + QStringLiteral("]:80"),
    };
    form->TabSheet_Input->RichEdit_Input->setPlainText(lines.join(u'\n'));
    QTest::mouseClick(form->TabSheet_Input->Button5, Qt::LeftButton);
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return form->session().ping().isIdle(); }, WaitMs));
    form->TabSheet_Ping->Button_DNS->click();
    ASSERT_TRUE(
        TestSupport::pumpUntil([this] { return !form->session().lookups().isRunning(); }, WaitMs));
    QTest::mouseClick(form->TabSheet_Ping->Button_PingToInput, Qt::LeftButton);
    const QStringList written =
        form->TabSheet_Input->RichEdit_Input->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    // The ping's name got its address; every check's form is as it was written.
    EXPECT_TRUE(
        written ==
        (QStringList{
            QStringLiteral("; a mixed list"),
            NetLab::value("NAME_TARGET") + QStringLiteral(" = ") + NetLab::value("TARGET"),
            QStringLiteral("db = tcp:") + NetLab::value("NAME_WEB") + QStringLiteral(":80 ;  port"),
            QStringLiteral("site = ") + web("/health?x=1", "https") + QStringLiteral(" ;  front"),
            QStringLiteral("tcp:[") + NetLab::value("WEB_6") + QStringLiteral("]:80 = tcp:[") +
                NetLab::value("WEB_6") + QStringLiteral("]:80")}))
        << written.join(u'\n').toStdString();

    const QString path = folder.filePath(QStringLiteral("kept.IP"));
    QString error;
    ASSERT_TRUE(ListFile::write(path, written, &error)) << error.toStdString();
    EXPECT_TRUE(ListFile::read(path, &error).value_or(QStringList()) == written)
        << error.toStdString();
}

} // namespace
