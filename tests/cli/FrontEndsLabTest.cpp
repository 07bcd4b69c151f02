// The window and vexmar-cli over the same lab hosts: the Ping view after "1 x Ping", the Output
// lines of DNS and the Trace tab's rows agree with what vexmar-cli prints of the same hosts, the
// two made from the engine's one set of typed results.
#include "CliSupport.h"
#include "app/OutputTab.h"
#include "app/TForm_Main.h"
#include "common/WorkerThread.h"
#include "common/ui/RxSpinEdit.h"
#include "documents/ui/InputTab.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "lookup/DnsWalk.h"
#include "lookup/QStringPrinter.h"
#include "netlab/NetLab.h"
#include "ping/RunController.h"
#include "ping/ui/PingTab.h"
#include "ping/ui/SetupTab.h"
#include "session/Session.h"
#include "support/StartedWindow.h"
#include "support/TestSupport.h"
#include "trace/ui/TraceRowModel.h"
#include "trace/ui/TraceTab.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int WaitMs = 20000; // only reached when a test fails

class FrontEnds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VEXMAR_REQUIRE_LAB();
        ASSERT_TRUE(folder.isValid());
        form = std::make_unique<TForm_Main>(folder.path());
        // The command line's options below, in the Setup tab.
        form->TabSheet_Setup->RxSpinEdit_Per->setValue(2);
        form->TabSheet_Setup->RxSpinEdit_PerBad->setValue(2);
        form->TabSheet_Setup->RxSpinEdit_TimeOut->setValue(300);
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

    // The list in the window's Input and table, and as a list file for vexmar-cli.
    QString useList(const QStringList &lines)
    {
        form->TabSheet_Input->RichEdit_Input->setPlainText(lines.join(u'\n'));
        ParseInput(lines, form->session().hosts());
        const QString path = folder.filePath(QStringLiteral("lab.IP"));
        EXPECT_TRUE(CliSupport::writeFile(path, lines.join(u'\n').toUtf8() + '\n'));
        return path;
    }
    // The Ping view's text of entry index.
    QString row(int index, int column) const
    {
        return form->TabSheet_Ping->Hosts->rowText(index - 1, column);
    }
    static QJsonObject json(const CliSupport::Result &result)
    {
        return QJsonDocument::fromJson(result.out).object();
    }

    QTemporaryDir folder;
    std::unique_ptr<TForm_Main> form;
};

QString labLine(const char *name, const char *key)
{
    return QLatin1String(name) + QStringLiteral(" = ") + NetLab::value(key);
}

TEST_F(FrontEnds, ThePingViewsRowsAndTheCommandLinesJsonAgree)
{
    // Hosts whose every visit ends the same way; the lossy one's drops follow a counter that
    // both runs share.
    const QString list = useList({QStringLiteral("; lab hosts"), labLine("target", "TARGET"),
                                  labLine("silent", "SILENT"), labLine("refuse", "UNREACHABLE"),
                                  labLine("masq", "MASQ"), labLine("far", "FAR")});
    QTest::mouseClick(form->TabSheet_Ping->Button_1Ping, Qt::LeftButton);
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return form->session().ping().isIdle(); }, WaitMs));

    const CliSupport::Result cli = CliSupport::run(
        {QStringLiteral("ping"), QStringLiteral("--once"), QStringLiteral("--format"),
         QStringLiteral("json"), QStringLiteral("--per"), QStringLiteral("2"),
         QStringLiteral("--per-bad"), QStringLiteral("2"), QStringLiteral("--timeout"),
         QStringLiteral("300"), list});
    EXPECT_EQ(cli.status, 1) << "some hosts are bad; " << cli.err.toStdString();
    const QJsonArray hosts = json(cli)[QStringLiteral("hosts")].toArray();
    ASSERT_EQ(hosts.size(), 5) << cli.out.toStdString();

    using C = HostTableModel::Column;
    for (int index = 2; index <= 6; ++index) {
        const QJsonObject host = hosts[index - 2].toObject();
        SCOPED_TRACE(row(index, C::IPNameColumn).toStdString());
        EXPECT_EQ(row(index, C::IPNameColumn), host[QStringLiteral("name")].toString());
        EXPECT_EQ(row(index, C::IPNumberColumn), host[QStringLiteral("number")].toString());
        EXPECT_EQ(row(index, C::StatusColumn), host[QStringLiteral("status_text")].toString());
        // The round trips differ from run to run; whether there was one does not.
        const QString time = row(index, C::TimeColumn);
        EXPECT_EQ(time == u"----", host[QStringLiteral("time_text")].toString() == u"----")
            << time.toStdString();
        const int picture = form->TabSheet_Ping->Hosts->rowImage(index - 1);
        EXPECT_EQ(picture == HostTableModel::GoodImage ? "good" : "bad",
                  host[QStringLiteral("verdict")].toString().toStdString());
        EXPECT_EQ(form->session().hosts().entry(index).Visit.requests,
                  host[QStringLiteral("requests")].toInt());
    }
}

TEST_F(FrontEnds, TheOutputLinesOfDnsAndTheCommandLinesAnswersAgree)
{
    const QString target = NetLab::value("NAME_TARGET");
    const QString aliased = NetLab::value("NAME_ALIASED");
    const QString far = NetLab::value("NAME_FAR");
    const QString missing = NetLab::value("NAME_MISSING");
    const QString list = useList({target, QStringLiteral("; between"), aliased, missing, far});
    form->TabSheet_Output->RichEdit_Output->clear();
    form->TabSheet_Ping->Button_DNS->click();
    ASSERT_TRUE(
        TestSupport::pumpUntil([this] { return !form->session().lookups().isRunning(); }, WaitMs));
    const QStringList lines =
        form->TabSheet_Output->RichEdit_Output->toPlainText().split(u'\n', Qt::SkipEmptyParts);

    const CliSupport::Result cli = CliSupport::run({QStringLiteral("dns"), list});
    EXPECT_EQ(cli.status, 1) << cli.err.toStdString();
    // The same answers in the same order; a failure in each front end's own words.
    const QString notFound = QStringLiteral("NOT FOUND, ERROR #11001");
    QStringList window = lines;
    window.replace(window.indexOf(notFound), missing + QStringLiteral(": no such host"));
    EXPECT_EQ(window, cli.errLines());
    EXPECT_EQ(lines, (QStringList{NetLab::value("TARGET"), NetLab::value("ALIASED"), notFound,
                                  NetLab::value("FAR")}));
    // And the same numbers stored.
    const QStringList written = QString::fromUtf8(cli.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(written.size(), 5);
    for (int index = 1; index <= 5; ++index) {
        const TIPadr &entry = form->session().hosts().entry(index);
        SCOPED_TRACE(entry.IPName.toStdString());
        EXPECT_EQ(written[index - 1], ListLine(entry));
    }
}

TEST_F(FrontEnds, TheTraceTabsRowsAndTheCommandLinesHopsAgree)
{
    const QString destination = NetLab::value("NAME_FAR");
    form->TabSheet_Trace->Edit_Trace->setEditText(destination);
    form->TabSheet_Trace->Button_Trace->click();
    const QAbstractItemModel *rows = form->TabSheet_Trace->ListView_Trace->model();
    const auto cell = [rows](int row, int column, int role = Qt::DisplayRole) {
        return rows->index(row, column).data(role);
    };
    ASSERT_TRUE(TestSupport::pumpUntil(
        [&] {
            if (!form->TabSheet_Trace->Button_Trace->isEnabled() ||
                WorkerThread::liveThreads() != 0 || rows->rowCount() == 0)
                return false;
            for (int row = 0; row < rows->rowCount(); ++row)
                if (cell(row, 0, TraceRowModel::ImageIndexRole).toInt() ==
                    TraceRowModel::ImageNotYet)
                    return false;
            return true;
        },
        WaitMs));

    const CliSupport::Result cli = CliSupport::run(
        {QStringLiteral("trace"), QStringLiteral("--format"), QStringLiteral("json"),
         QStringLiteral("--timeout"), QStringLiteral("300"), destination});
    EXPECT_EQ(cli.status, 0) << cli.err.toStdString();
    const QJsonObject document = json(cli);
    EXPECT_TRUE(document[QStringLiteral("reached")].toBool());
    EXPECT_EQ(document[QStringLiteral("target")].toString(), form->TabSheet_Trace->Labels->text());
    const QJsonArray hops = document[QStringLiteral("hops")].toArray();
    ASSERT_EQ(hops.size(), rows->rowCount()) << cli.out.toStdString();
    ASSERT_EQ(hops.size(), 3);
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QJsonObject hop = hops[row].toObject();
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(row, 0).toString(), QString::number(hop[QStringLiteral("hop")].toInt()));
        EXPECT_EQ(cell(row, 1).toString(), hop[QStringLiteral("name")].toString());
        EXPECT_EQ(cell(row, 2).toString(), hop[QStringLiteral("address")].toString());
        EXPECT_EQ(cell(row, 0, TraceRowModel::ImageIndexRole).toInt() ==
                      TraceRowModel::ImageNameFound,
                  hop[QStringLiteral("named")].toBool());
        EXPECT_EQ(cell(row, 4).toString(), QStringLiteral("No error"));
    }
    EXPECT_TRUE(cli.err.contains("Last result: No error")) << cli.err.toStdString();
}

} // namespace
