// The Ping tab of the main window with the real echo facility and the real one-second timer,
// over loopback hosts: "1 x Ping", repeated passes and a nonstop run, each stopped cleanly.
// Run inside the lab's client namespaces, where sending ICMP is allowed (datagram or raw).
#include "app/TForm_Main.h"
#include "common/ui/PanelBar.h"
#include "common/ui/RxSpinEdit.h"
#include "documents/ui/InputTab.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "netlab/NetLab.h"
#include "ping/RunController.h"
#include "ping/ui/PingTab.h"
#include "ping/ui/SetupTab.h"
#include "session/Session.h"
#include "support/StartedWindow.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int Hosts = 8;
// A pass over loopback hosts takes milliseconds; the ticks that close passes come each second.
constexpr int StateTimeoutMs = 5000;

class PingTabLab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VEXMAR_REQUIRE_LAB();
        ASSERT_TRUE(folder.isValid());
        form = std::make_unique<TForm_Main>(folder.path());
        form->TabSheet_Setup->RxSpinEdit_TimeOut->setValue(300);
        form->TabSheet_Setup->RxSpinEdit_Wait->setValue(5);
        ASSERT_TRUE(TestSupport::showStarted(*form, form->TabSheet_Ping));
        QString text = QStringLiteral("; loopback\n");
        for (int i = 1; i <= Hosts; ++i)
            text += QStringLiteral("lo%1 = 127.0.0.%1\n").arg(i);
        form->TabSheet_Input->RichEdit_Input->setPlainText(text);
        ParseInput(form->TabSheet_Input->RichEdit_Input->toPlainText().split(u'\n'),
                   form->session().hosts());
    }

    void TearDown() override
    {
        if (form) {
            form->session().ping().StopPingThreads();
            EXPECT_TRUE(TestSupport::waitForWorkers());
        }
        form.reset();
    }

    QString panel(int index) const { return form->TabSheet_Ping->StatusBar_Ping->panelText(index); }
    int visits() const { return panel(5).toInt(); }
    void click(QWidget *control) { QTest::mouseClick(control, Qt::LeftButton); }
    bool until(const std::function<bool()> &done)
    {
        return TestSupport::pumpUntil(done, StateTimeoutMs);
    }
    bool idleShown() const
    {
        return !form->TabSheet_Ping->CheckBox_Ping->isChecked() &&
               form->TabSheet_Ping->CheckBox_Ping->isEnabled() &&
               form->TabSheet_Ping->Button_1Ping->isEnabled() && panel(6).isEmpty() &&
               panel(3) == u"0";
    }

    void expectEveryHostGood()
    {
        for (int row = 1; row <= Hosts; ++row) {
            EXPECT_EQ(form->TabSheet_Ping->Hosts->rowText(row, HostTableModel::StatusColumn)
                          .toStdString(),
                      " OK ")
                << row;
            EXPECT_EQ(form->TabSheet_Ping->Hosts->rowImage(row), HostTableModel::GoodImage) << row;
        }
    }

    QTemporaryDir folder;
    std::unique_ptr<TForm_Main> form;
};

TEST_F(PingTabLab, OnePingVisitsEveryHostOnceAndReturnsToIdle)
{
    click(form->TabSheet_Ping->Button_1Ping);
    EXPECT_EQ(panel(6).toStdString(), "Pinging 1x ... ");
    EXPECT_FALSE(form->TabSheet_Ping->CheckBox_Ping->isEnabled());
    EXPECT_FALSE(form->TabSheet_Ping->Button_1Ping->isEnabled());
    ASSERT_TRUE(until([this] { return idleShown(); }));
    EXPECT_EQ(panel(1).toStdString(), "8");
    EXPECT_EQ(visits(), Hosts);
    expectEveryHostGood();
}

TEST_F(PingTabLab, RepeatedPassesWaitThenUncheckingIsIdleAtOnce)
{
    click(form->TabSheet_Ping->CheckBox_Ping);
    EXPECT_EQ(panel(6).toStdString(), "Pinging ... ");
    ASSERT_TRUE(until([this] { return panel(6).startsWith(u"Waiting  "); }));
    EXPECT_EQ(panel(3).toStdString(), "0");
    EXPECT_EQ(visits(), Hosts);
    EXPECT_TRUE(form->TabSheet_Ping->CheckBox_Ping->isChecked());
    EXPECT_TRUE(form->TabSheet_Ping->CheckBox_Ping->isEnabled());
    EXPECT_FALSE(form->TabSheet_Ping->Button_1Ping->isEnabled());
    expectEveryHostGood();

    click(form->TabSheet_Ping->CheckBox_Ping);
    EXPECT_TRUE(idleShown());
}

TEST_F(PingTabLab, NonstopGoesRoundUntilUncheckedAndStopsCleanly)
{
    click(form->TabSheet_Setup->CheckBox_Nonstop);
    click(form->TabSheet_Ping->CheckBox_Ping);
    ASSERT_TRUE(until([this] { return visits() >= 3 * Hosts; }));
    EXPECT_EQ(panel(6).toStdString(), "Pinging ... ");

    click(form->TabSheet_Ping->CheckBox_Ping);
    EXPECT_EQ(panel(6).toStdString(), "Shutting threads ... ");
    EXPECT_FALSE(form->TabSheet_Ping->CheckBox_Ping->isChecked());
    EXPECT_FALSE(form->TabSheet_Ping->CheckBox_Ping->isEnabled());
    // Workers that all ended inside the stop's pumps leave "1 x Ping" enabled at once.
    EXPECT_EQ(form->TabSheet_Ping->Button_1Ping->isEnabled(), panel(3) == u"0");
    ASSERT_TRUE(until([this] { return idleShown(); }));
    const int stopped = visits();
    QTest::qWait(300);
    EXPECT_EQ(visits(), stopped) << "no visit after the stop";
    for (int row = 1; row <= Hosts; ++row)
        EXPECT_EQ(form->TabSheet_Ping->Hosts->rowStateImage(row), HostTableModel::NoImage) << row;
}

} // namespace
