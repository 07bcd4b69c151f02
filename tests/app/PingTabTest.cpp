// The Ping tab of the main window: Pinging, "1 x Ping" and unchecking walk through the run
// states with the status bar's panels, over a scripted echo and a stopped timer whose ticks
// the tests give; and ">> Input  " writes the list back.
#include "ping/ui/PingTab.h"
#include "app/TForm_Main.h"
#include "common/ui/PanelBar.h"
#include "common/ui/RxSpinEdit.h"
#include "documents/ui/InputTab.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "ping/RunController.h"
#include "ping/ui/SetupTab.h"
#include "session/Session.h"
#include "support/ScriptedEcho.h"
#include "support/StartedWindow.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Six loopback hosts and a comment.
const QString LoopbackList = QStringLiteral("; loopback hosts\n"
                                            "localhost = 127.0.0.1 ; this computer\n"
                                            "lo2 = 127.0.0.2\n"
                                            "lo3 = 127.0.0.3\n"
                                            "lo4 = 127.0.0.4\n"
                                            "lo5 = 127.0.0.5\n"
                                            "lo6 = 127.0.0.6");
constexpr int Hosts = 6;
constexpr int Workers = 4; // Threads at its start value

// What the Pinging box, "1 x Ping" and the seven panels show.
struct Shown
{
    bool checked;
    bool enabled;
    bool onePing;
    QStringList panels;

    bool operator==(const Shown &) const = default;
};

void PrintTo(const Shown &s, std::ostream *os)
{
    *os << "box " << (s.checked ? "checked" : "unchecked") << ", "
        << (s.enabled ? "enabled" : "disabled") << "; 1x " << (s.onePing ? "enabled" : "disabled")
        << "; panels [" << s.panels.join(QStringLiteral("|")).toStdString() << "]";
}

class PingTab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        form = std::make_unique<TForm_Main>(folder.path());
        form->session().ping().setEchoOpener(network.opener());
        form->session().ping().refreshTimer().stop();
        form->TabSheet_Setup->RxSpinEdit_Wait->setValue(5);
        ASSERT_TRUE(TestSupport::showStarted(*form, form->TabSheet_Ping));
        form->TabSheet_Input->RichEdit_Input->setPlainText(LoopbackList);
        ParseInput(form->TabSheet_Input->RichEdit_Input->toPlainText().split(u'\n'),
                   form->session().hosts());
    }

    void TearDown() override
    {
        network.openGate();
        form->session().ping().StopPingThreads();
        EXPECT_TRUE(TestSupport::waitForWorkers());
        form.reset();
    }

    Shown shown() const
    {
        Shown s{form->TabSheet_Ping->CheckBox_Ping->isChecked(),
                form->TabSheet_Ping->CheckBox_Ping->isEnabled(),
                form->TabSheet_Ping->Button_1Ping->isEnabled(),
                {}};
        for (int i = 0; i < 7; ++i)
            s.panels << form->TabSheet_Ping->StatusBar_Ping->panelText(i);
        return s;
    }

    static Shown expected(bool checked, bool enabled, bool onePing, int live, int visits,
                          const char *message)
    {
        return {checked,
                enabled,
                onePing,
                {QStringLiteral("IP:"), QString::number(Hosts), QStringLiteral("Threads:"),
                 QString::number(live), QStringLiteral("Pings:"), QString::number(visits),
                 QString::fromLatin1(message)}};
    }

    void tick() { form->session().ping().Timer_RefreshTimer(); }
    void click(QWidget *control) { QTest::mouseClick(control, Qt::LeftButton); }
    bool workersEnded()
    {
        return TestSupport::pumpUntil([this] { return form->session().ping().liveWorkers() == 0; });
    }
    // Every worker of the pass holds its first request at the closed gate.
    bool workersAtTheGate(int count = Workers)
    {
        return TestSupport::pumpUntil([&] { return network.waiting() == count; });
    }

    QTemporaryDir folder;
    ScriptedNetwork network;
    std::unique_ptr<TForm_Main> form;
};

TEST_F(PingTab, StartsIdleWithTheHostCount)
{
    EXPECT_EQ(shown(), expected(false, true, true, 0, 0, ""));
}

TEST_F(PingTab, RepeatingPassesWaitBetweenThemAndStopWhenUnchecked)
{
    network.closeGate();
    click(form->TabSheet_Ping->CheckBox_Ping);
    ASSERT_TRUE(workersAtTheGate());
    EXPECT_EQ(shown(), expected(true, true, false, Workers, 0, "Pinging ... "));

    network.openGate();
    ASSERT_TRUE(workersEnded());
    EXPECT_EQ(shown(), expected(true, true, false, 0, Hosts, "Pinging ... "));
    // The tick that closes the pass already shows the whole wait.
    for (int seconds = 5; seconds >= 1; --seconds) {
        tick();
        const QByteArray message = "Waiting  " + QByteArray::number(seconds) + " s";
        EXPECT_EQ(shown(), expected(true, true, false, 0, Hosts, message.constData()));
    }

    network.closeGate();
    tick();
    ASSERT_TRUE(workersAtTheGate());
    EXPECT_EQ(shown(), expected(true, true, false, Workers, Hosts, "Pinging ... "));

    // Unchecked during the pass: each worker makes the request it is in and publishes it.
    click(form->TabSheet_Ping->CheckBox_Ping);
    EXPECT_EQ(shown(), expected(false, false, false, Workers, Hosts, "Shutting threads ... "));
    network.openGate();
    ASSERT_TRUE(workersEnded());
    EXPECT_EQ(shown(), expected(false, false, false, 0, Hosts + Workers, "Shutting threads ... "));
    tick();
    EXPECT_EQ(shown(), expected(false, true, true, 0, Hosts + Workers, ""));
    EXPECT_TRUE(form->session().ping().isIdle());
}

TEST_F(PingTab, UncheckingDuringTheWaitIsIdleAtOnce)
{
    click(form->TabSheet_Ping->CheckBox_Ping);
    ASSERT_TRUE(workersEnded());
    tick();
    tick();
    EXPECT_EQ(shown(), expected(true, true, false, 0, Hosts, "Waiting  4 s"));
    click(form->TabSheet_Ping->CheckBox_Ping);
    EXPECT_EQ(shown(), expected(false, true, true, 0, Hosts, ""));
    tick();
    EXPECT_EQ(shown(), expected(false, true, true, 0, Hosts, ""));
}

TEST_F(PingTab, OnePingVisitsEveryHostOnceThenTheNextTickIsIdle)
{
    network.script(QStringLiteral("127.0.0.3"), {lost(), reply(2), reply(2), reply(2)});
    network.script(QStringLiteral("127.0.0.5"), {lost(), lost()});
    network.closeGate();
    click(form->TabSheet_Ping->Button_1Ping);
    ASSERT_TRUE(workersAtTheGate());
    EXPECT_EQ(shown(), expected(false, false, false, Workers, 0, "Pinging 1x ... "));
    click(form->TabSheet_Ping->CheckBox_Ping); // disabled: nothing happens
    EXPECT_FALSE(form->session().ping().isPingChecked());

    network.openGate();
    ASSERT_TRUE(workersEnded());
    EXPECT_EQ(shown(), expected(false, false, false, 0, Hosts, "Pinging 1x ... "));
    tick();
    EXPECT_EQ(shown(), expected(false, true, true, 0, Hosts, ""));

    const HostTableModel &rows = *form->TabSheet_Ping->Hosts;
    struct Row
    {
        int row;
        const char *status;
        const char *time;
        int image;
    };
    const Row results[] = {{0, "", "", HostTableModel::NoImage},
                           {1, " OK ", "1", HostTableModel::GoodImage},
                           {2, " OK ", "1", HostTableModel::GoodImage},
                           {3, "75 %", "2", HostTableModel::GoodImage},
                           {4, " OK ", "1", HostTableModel::GoodImage},
                           {5, "Request timed out", "----", HostTableModel::BadImage},
                           {6, " OK ", "1", HostTableModel::GoodImage}};
    for (const Row &r : results) {
        EXPECT_EQ(rows.rowText(r.row, HostTableModel::StatusColumn).toStdString(), r.status)
            << r.row;
        EXPECT_EQ(rows.rowText(r.row, HostTableModel::TimeColumn).toStdString(), r.time) << r.row;
        EXPECT_EQ(rows.rowImage(r.row), r.image) << r.row;
        EXPECT_EQ(rows.rowStateImage(r.row), HostTableModel::NoImage) << r.row;
    }
}

TEST_F(PingTab, NonstopGoesRoundTheListUntilUncheckedThenStopsCleanly)
{
    click(form->TabSheet_Setup->CheckBox_Nonstop);
    EXPECT_FALSE(form->TabSheet_Setup->RxSpinEdit_Wait->isEnabled());
    click(form->TabSheet_Ping->CheckBox_Ping);
    EXPECT_EQ(shown().panels[6], QStringLiteral("Pinging ... "));
    ASSERT_TRUE(
        TestSupport::pumpUntil([this] { return form->session().ping().visitCount() > 3 * Hosts; }));
    tick(); // no pass end and no wait in a nonstop run
    network.closeGate();
    ASSERT_TRUE(workersAtTheGate());
    const int visits = form->session().ping().visitCount();
    EXPECT_EQ(shown(), expected(true, true, false, Workers, visits, "Pinging ... "));

    click(form->TabSheet_Ping->CheckBox_Ping);
    EXPECT_EQ(shown(), expected(false, false, false, Workers, visits, "Shutting threads ... "));
    tick(); // workers left: the pass stays open
    EXPECT_EQ(shown(), expected(false, false, false, Workers, visits, "Shutting threads ... "));
    network.openGate();
    ASSERT_TRUE(workersEnded());
    tick();
    EXPECT_EQ(shown(), expected(false, true, true, 0, visits + Workers, ""));
    for (int row = 1; row <= Hosts; ++row)
        EXPECT_EQ(form->TabSheet_Ping->Hosts->rowStateImage(row), HostTableModel::NoImage) << row;
}

TEST_F(PingTab, PingToInputWritesTheListIntoTheInputTabAndLeavesThePingingOn)
{
    network.closeGate();
    click(form->TabSheet_Ping->CheckBox_Ping);
    ASSERT_TRUE(workersAtTheGate());
    form->TabSheet_Input->RichEdit_Input->setPlainText(QStringLiteral("edited"));
    click(form->TabSheet_Ping->Button_PingToInput);
    EXPECT_EQ(form->PageControl->currentWidget(), form->TabSheet_Input);
    EXPECT_EQ(form->TabSheet_Input->RichEdit_Input->toPlainText().toStdString(),
              "; loopback hosts\n"
              "localhost = 127.0.0.1 ;  this computer\n"
              "lo2 = 127.0.0.2\nlo3 = 127.0.0.3\nlo4 = 127.0.0.4\nlo5 = 127.0.0.5\n"
              "lo6 = 127.0.0.6");
    EXPECT_EQ(shown(), expected(true, true, false, Workers, 0, "Pinging ... "));
    EXPECT_EQ(form->TabSheet_Ping->Hosts->rowStateImage(1), HostTableModel::HeldStateImage);
}

} // namespace
