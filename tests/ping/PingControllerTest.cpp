// The Ping tab's run controls and the Setup tab's ping parameters on real widgets.
#include "ping/ui/PingController.h"
#include "common/ui/PanelBar.h"
#include "common/ui/RxSlider.h"
#include "common/ui/RxSpinEdit.h"
#include "iplist/HostList.h"
#include "iplist/ListText.h"
#include "ping/RunController.h"
#include "ping/ui/SetupController.h"
#include "support/RowName.h"
#include "support/ScriptedEcho.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

RxSpinEdit *spin(QWidget *parent, int minimum, int maximum, int step, int value)
{
    auto *edit = new RxSpinEdit(parent);
    edit->setRange(minimum, maximum);
    edit->setSingleStep(step);
    edit->setValue(value);
    return edit;
}

class PingControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        run.refreshTimer().stop();
        w.CheckBox_Ping = new QCheckBox(QStringLiteral("Pinging"), &window);
        w.Button_1Ping = new QPushButton(QStringLiteral("1 x Ping"), &window);
        w.StatusBar_Ping = new PanelBar(&window);
        s.RxSpinEdit_Bytes = spin(&window, 8, 128, 8, 32);
        s.RxSpinEdit_TimeOut = spin(&window, 50, 10000, 100, 1000);
        s.RxSpinEdit_Per = spin(&window, 1, 32, 1, 4);
        s.RxSpinEdit_PerBad = spin(&window, 1, 4, 1, 1);
        s.RxSlider_Status = new RxSlider(&window);
        s.RxSlider_Status->setRange(1, 100);
        s.RxSlider_Status->setValue(70);
        s.RxSpinEdit_Threads = spin(&window, 1, 128, 1, 4);
        s.RxSpinEdit_Wait = spin(&window, 5, 300, 5, 15);
        s.CheckBox_Nonstop = new QCheckBox(QStringLiteral("Test Nonstop"), &window);
        controller = std::make_unique<PingController>(run, w);
        setup = std::make_unique<SetupController>(run, s);
        window.show();
    }

    void TearDown() override
    {
        network.openGate();
        run.StopPingThreads();
        EXPECT_TRUE(TestSupport::waitForWorkers());
    }

    void load(const QStringList &lines) { ParseInput(lines, list); }

    QString panel(int index) const { return w.StatusBar_Ping->panelText(index); }

    void expectControls(bool checked, bool enabled, bool onePing, const QString &message)
    {
        EXPECT_EQ(w.CheckBox_Ping->isChecked(), checked);
        EXPECT_EQ(w.CheckBox_Ping->isEnabled(), enabled);
        EXPECT_EQ(w.Button_1Ping->isEnabled(), onePing);
        EXPECT_EQ(panel(PingController::RunMessagePanel), message);
    }

    HostList list;
    ScriptedNetwork network;
    CommandGate gate;
    RunController run{list, gate, network.opener()};
    QWidget window;
    PingWidgets w;
    SetupWidgets s;
    std::unique_ptr<PingController> controller;
    std::unique_ptr<SetupController> setup;
};

const QStringList FourHosts{QStringLiteral("a = 10.0.0.1"), QStringLiteral("b = 10.0.0.2"),
                            QStringLiteral("; c"), QStringLiteral("d = 10.0.0.4"),
                            QStringLiteral("e = 10.0.0.5")};

TEST_F(PingControls, TheStatusBarGetsItsPanelsAndFollowsTheCounts)
{
    ASSERT_EQ(w.StatusBar_Ping->panelCount(), PingController::PanelCount);
    const QStringList start{QStringLiteral("IP:"),
                            QStringLiteral("0"),
                            QStringLiteral("Threads:"),
                            QStringLiteral("0"),
                            QStringLiteral("Pings:"),
                            QStringLiteral("0"),
                            QString()};
    for (int i = 0; i < PingController::PanelCount; ++i)
        EXPECT_EQ(panel(i), start[i]) << i;
    load(FourHosts);
    EXPECT_EQ(panel(PingController::HostCountPanel), QStringLiteral("4"));

    network.closeGate();
    QTest::mouseClick(w.Button_1Ping, Qt::LeftButton);
    EXPECT_EQ(panel(PingController::LiveWorkersPanel), QStringLiteral("3"));
    network.openGate();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return run.liveWorkers() == 0; }));
    EXPECT_EQ(panel(PingController::LiveWorkersPanel), QStringLiteral("0"));
    EXPECT_EQ(panel(PingController::VisitCountPanel), QStringLiteral("4"));
}

TEST_F(PingControls, TheBoxAndTheButtonFollowTheEngineThroughAPassAndAStop)
{
    load(FourHosts);
    network.closeGate();
    w.CheckBox_Ping->click();
    EXPECT_TRUE(run.isPingChecked());
    expectControls(true, true, false, QStringLiteral("Pinging ... "));

    w.CheckBox_Ping->click();
    EXPECT_FALSE(run.isPingChecked());
    expectControls(false, false, false, QStringLiteral("Shutting threads ... "));
    network.openGate();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return run.liveWorkers() == 0; }));
    run.Timer_RefreshTimer();
    expectControls(false, true, true, QString());

    // Stopped by another command: the box is unchecked by the engine, not clicked. The
    // gate holds the workers, or they could all have ended before the stop.
    network.closeGate();
    w.CheckBox_Ping->click();
    run.StopPingThreads();
    expectControls(false, false, false, QStringLiteral("Shutting threads ... "));
    network.openGate();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return run.liveWorkers() == 0; }));
    run.Timer_RefreshTimer();
    expectControls(false, true, true, QString());
    EXPECT_TRUE(run.isIdle());
}

TEST_F(PingControls, OnePingDisablesBothUntilThePassCloses)
{
    load(FourHosts);
    QTest::mouseClick(w.Button_1Ping, Qt::LeftButton);
    expectControls(false, false, false, QStringLiteral("Pinging 1x ... "));
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return run.liveWorkers() == 0; }));
    run.Timer_RefreshTimer();
    expectControls(false, true, true, QString());
}

TEST_F(PingControls, SetupChangesReachThePingParameters)
{
    s.RxSpinEdit_Bytes->editor()->setText(QStringLiteral("64"));
    s.RxSpinEdit_TimeOut->setValue(2000);
    s.RxSlider_Status->setValue(55);
    s.RxSpinEdit_Threads->editor()->setText(QStringLiteral("500")); // typed, not yet corrected
    s.RxSpinEdit_PerBad->setValue(2);
    EXPECT_EQ(run.params().Bytes, 64);
    EXPECT_EQ(run.params().TimeOut, 2000);
    EXPECT_EQ(run.params().StatusLimit, 55);
    EXPECT_EQ(run.params().Threads, 500);
    EXPECT_EQ(run.params().PerBad, 2);
    s.RxSpinEdit_Bytes->editor()->setText(QString());
    EXPECT_EQ(run.params().Bytes, 8) << "the minimum while the text does not parse";

    EXPECT_EQ(run.waitValue(), 15) << "handed over when bound";
    EXPECT_EQ(run.params().Wait, 0);
    s.RxSpinEdit_Wait->setValue(20);
    EXPECT_EQ(run.waitValue(), 20);
    EXPECT_EQ(run.params().Wait, 20);
}

TEST_F(PingControls, PerSetsTheTopOfMaxBadPingsButNotItsValue)
{
    s.RxSpinEdit_PerBad->setValue(3);
    s.RxSpinEdit_Per->setValue(2);
    EXPECT_EQ(run.params().Per, 2);
    EXPECT_EQ(s.RxSpinEdit_PerBad->maximum(), 2);
    EXPECT_EQ(s.RxSpinEdit_PerBad->intValue(), 3);
    EXPECT_EQ(run.params().PerBad, 3);
    s.RxSpinEdit_Per->setValue(10);
    EXPECT_EQ(s.RxSpinEdit_PerBad->maximum(), 10);
    EXPECT_EQ(s.RxSpinEdit_PerBad->intValue(), 3);
    s.RxSpinEdit_PerBad->setValue(8);
    EXPECT_EQ(run.params().PerBad, 8);
}

// Whatever is typed into "Pings per IP", even for a moment, "Max bad pings" keeps 1 as its
// bottom and max(1, Per) as its top, and cannot be stepped below 1 afterwards.
TEST_F(PingControls, MaxBadPingsStaysWithinOneToPerWhateverPerIsTyped)
{
    struct Case
    {
        const char *name;
        const char *typed;
        int top;
    };
    const Case cases[] = {
        {"zero", "0", 1},          {"negative", "-5", 1}, {"one", "1", 1},
        {"a sign alone", "-", 1},  {"empty", "", 1},      {"above the range", "40", 40},
        {"back to three", "3", 3},
    };
    QLineEdit *per = s.RxSpinEdit_Per->editor();
    RxSpinEdit *perBad = s.RxSpinEdit_PerBad;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        per->setText(QLatin1String(c.typed));
        EXPECT_EQ(perBad->minimum(), 1);
        EXPECT_EQ(perBad->maximum(), c.top);
        EXPECT_EQ(run.perBadMaximum(), c.top);
    }

    per->setText(QStringLiteral("0"));
    per->setText(QStringLiteral("4"));
    perBad->setValue(1);
    perBad->setFocus();
    QTest::keyClick(perBad, Qt::Key_Down);
    EXPECT_EQ(perBad->value(), 1);
    EXPECT_EQ(perBad->text(), QStringLiteral("1"));
    EXPECT_EQ(run.params().PerBad, 1);
}

TEST_F(PingControls, NonstopDisablesWaitWhetherClickedOrSetByTheProgram)
{
    QTest::mouseClick(s.CheckBox_Nonstop, Qt::LeftButton);
    EXPECT_TRUE(run.isNonstopChecked());
    EXPECT_FALSE(s.RxSpinEdit_Wait->isEnabled());
    s.CheckBox_Nonstop->setChecked(false);
    EXPECT_FALSE(run.isNonstopChecked());
    EXPECT_TRUE(s.RxSpinEdit_Wait->isEnabled());
}

TEST_F(PingControls, AValueGivenToTheEngineShowsOnItsControlWithoutRunningItsHandlerTwice)
{
    QSignalSpy typed(s.RxSpinEdit_Per, &RxSpinEdit::changed);
    run.setSetupValue(SetupParams::Per, 7);
    run.setSetupValue(SetupParams::PerBad, 6);
    run.setSetupValue(SetupParams::StatusLimit, 35);
    run.CheckBox_NonstopClick(true);
    EXPECT_EQ(s.RxSpinEdit_Per->value(), 7);
    EXPECT_EQ(s.RxSpinEdit_PerBad->maximum(), 7);
    EXPECT_EQ(s.RxSpinEdit_PerBad->value(), 6);
    EXPECT_EQ(s.RxSlider_Status->value(), 35);
    EXPECT_TRUE(s.CheckBox_Nonstop->isChecked());
    EXPECT_FALSE(s.RxSpinEdit_Wait->isEnabled());
    EXPECT_EQ(typed.count(), 0) << "the engine has the value already";
    EXPECT_EQ(run.params().Per, 7);
}

// The ways the box's state changes besides a click: the Toggle action of an accessibility
// client (a screen reader, a test tool), the keyboard and code. Each one runs the click
// handling, so a checked box always has a pass and an unchecked one none.
struct ToggleWay
{
    const char *name;
    std::function<void(QCheckBox *)> toggle;
};

void PrintTo(const ToggleWay &way, std::ostream *os)
{
    *os << way.name;
}

class PingBoxToggled : public PingControls, public ::testing::WithParamInterface<ToggleWay>
{};

TEST_P(PingBoxToggled, StartsAndStopsThePassAsAClickDoes)
{
    load(FourHosts);
    network.closeGate();
    GetParam().toggle(w.CheckBox_Ping);
    EXPECT_TRUE(run.isPingChecked());
    EXPECT_EQ(run.liveWorkers(), 3) << "a pass runs";
    expectControls(true, true, false, QStringLiteral("Pinging ... "));
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return network.waiting() == 3; }));

    GetParam().toggle(w.CheckBox_Ping);
    EXPECT_FALSE(run.isPingChecked());
    expectControls(false, false, false, QStringLiteral("Shutting threads ... "));
    network.openGate();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return run.liveWorkers() == 0; }));
    run.Timer_RefreshTimer();
    expectControls(false, true, true, QString());
    EXPECT_TRUE(run.isIdle());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PingBoxToggled,
    ::testing::Values(ToggleWay{"the accessibility toggle action",
                                [](QCheckBox *box) {
                                    QAccessibleInterface *face =
                                        QAccessible::queryAccessibleInterface(box);
                                    ASSERT_NE(face, nullptr);
                                    ASSERT_NE(face->actionInterface(), nullptr);
                                    ASSERT_TRUE(face->actionInterface()->actionNames().contains(
                                        QAccessibleActionInterface::toggleAction()));
                                    face->actionInterface()->doAction(
                                        QAccessibleActionInterface::toggleAction());
                                }},
                      ToggleWay{"the space key",
                                [](QCheckBox *box) {
                                    box->setFocus();
                                    QTest::keyClick(box, Qt::Key_Space);
                                }},
                      ToggleWay{"a change from code",
                                [](QCheckBox *box) { box->setChecked(!box->isChecked()); }}),
    TestSupport::NamedRow());

// A box that cannot be changed now (a single pass runs) does not take the Toggle action.
TEST_F(PingControls, TheToggleActionOfADisabledBoxDoesNothing)
{
    load(FourHosts);
    network.closeGate();
    QTest::mouseClick(w.Button_1Ping, Qt::LeftButton);
    expectControls(false, false, false, QStringLiteral("Pinging 1x ... "));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w.CheckBox_Ping);
    ASSERT_NE(face, nullptr);
    face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    expectControls(false, false, false, QStringLiteral("Pinging 1x ... "));
    EXPECT_TRUE(run.singlePass());
}

} // namespace
