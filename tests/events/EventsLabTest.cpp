// Host changes over the real echo facility in the lab: a host that answers, is then dropped by
// an nftables rule of the test's own and answers again gives one down and one up event and two
// notifications on a private session bus; hosts that never change give none, also not at the
// start. Run inside the lab's client namespaces.
#include "app/EventsPage.h"
#include "app/TForm_Main.h"
#include "common/ui/RxSpinEdit.h"
#include "events/DesktopNotifier.h"
#include "events/EventTableModel.h"
#include "events/HostWatch.h"
#include "events/SqlEventLog.h"
#include "events/ui/EventsTab.h"
#include "history/History.h"
#include "iplist/ListText.h"
#include "netlab/NetLab.h"
#include "ping/RunController.h"
#include "ping/ui/PingTab.h"
#include "ping/ui/SetupTab.h"
#include "session/Session.h"
#include "support/PrivateBus.h"
#include "support/StartedWindow.h"

#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int WaitMs = 20000;

class EventsLab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VEXMAR_REQUIRE_LAB();
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
        service = std::make_unique<TestSupport::NotificationService>(bus);
        ASSERT_TRUE(service->isRegistered());
        form = std::make_unique<TForm_Main>(folder.path());
        form->eventsPage().setNotificationBus(bus.connect(QStringLiteral("program")));
        form->TabSheet_Setup->RxSpinEdit_TimeOut->setValue(300);
        form->TabSheet_Setup->RxSpinEdit_Per->setValue(1);
        ASSERT_TRUE(TestSupport::showStarted(*form, form->TabSheet_Ping));
        ParseInput({QStringLiteral("target = ") + NetLab::value("TARGET"),
                    QStringLiteral("far = ") + NetLab::value("FAR"),
                    QStringLiteral("silent = ") + NetLab::value("SILENT")},
                   form->session().hosts());
    }

    void TearDown() override
    {
        drop.off();
        if (form) {
            form->session().ping().StopPingThreads();
            EXPECT_TRUE(TestSupport::waitForWorkers());
        }
        form.reset();
    }

    const HostStates &states() const { return form->session().events().states(); }
    int events() const { return form->eventsPage().tab()->Events->rowCount(); }
    int notifications() const { return static_cast<int>(service->received.size()); }
    bool until(const std::function<bool()> &done) { return TestSupport::pumpUntil(done, WaitMs); }
    // Visits since the start: every host is visited once a pass.
    int passes() const { return form->session().ping().visitCount() / 3; }
    void waitPasses(int count)
    {
        const int until = passes() + count;
        ASSERT_TRUE(this->until([&] { return passes() >= until; }));
    }

    // A table of the test's own in the client namespace, removed at the end.
    NetLab::ReplyDrop drop{"vexmar_events_test", "TARGET"};
    QTemporaryDir folder;
    TestSupport::PrivateBus bus;
    std::unique_ptr<TestSupport::NotificationService> service;
    std::unique_ptr<TForm_Main> form;
};

TEST_F(EventsLab, ADroppedHostGoesDownAndUpOnceEachAndIsToldTwice)
{
    QTest::mouseClick(form->TabSheet_Setup->CheckBox_Nonstop, Qt::LeftButton);
    QTest::mouseClick(form->TabSheet_Ping->CheckBox_Ping, Qt::LeftButton);
    ASSERT_TRUE(until([&] {
        return states().track(1).state == HostState::Up &&
               states().track(2).state == HostState::Up &&
               states().track(3).state == HostState::Down;
    }));
    waitPasses(2);
    EXPECT_EQ(events(), 0) << "the first states are no changes";
    EXPECT_EQ(notifications(), 0);

    ASSERT_TRUE(drop.on());
    ASSERT_TRUE(until([&] { return states().track(1).state == HostState::Down; }));
    ASSERT_TRUE(until([&] { return notifications() == 1; }));
    waitPasses(2);
    EXPECT_EQ(events(), 1);

    ASSERT_TRUE(drop.off());
    ASSERT_TRUE(until([&] { return states().track(1).state == HostState::Up; }));
    ASSERT_TRUE(until([&] { return notifications() == 2; }));
    waitPasses(3);
    QTest::mouseClick(form->TabSheet_Ping->CheckBox_Ping, Qt::LeftButton);
    ASSERT_TRUE(until([&] { return form->session().ping().isIdle(); }));

    ASSERT_EQ(events(), 2);
    const EventTableModel &rows = *form->eventsPage().tab()->Events;
    EXPECT_EQ(rows.event(1).name, QStringLiteral("target"));
    EXPECT_EQ(rows.event(1).from, HostState::Up);
    EXPECT_EQ(rows.event(1).to, HostState::Down);
    EXPECT_EQ(rows.event(1).status.trimmed(), QStringLiteral("Request timed out"));
    EXPECT_EQ(rows.event(0).to, HostState::Up);
    EXPECT_EQ(rows.event(0).status, QStringLiteral(" OK "));
    ASSERT_EQ(notifications(), 2);
    const QString label = QStringLiteral("target (") + NetLab::value("TARGET") + QLatin1Char(')');
    EXPECT_EQ(service->received[0].summary, label + QStringLiteral(" is down"));
    EXPECT_EQ(service->received[1].summary, label + QStringLiteral(" is up again"));

    // The history's file kept both.
    ASSERT_TRUE(form->session().events().writeAll());
    HistoryStore &store = form->history().store();
    const quint64 queued = store.lastQueued();
    store.flushSoon();
    ASSERT_TRUE(until([&] { return store.lastWritten() >= queued; }));
    SqlEventLog log(form->history().path());
    const HostEvents kept = log.newest(10);
    ASSERT_EQ(kept.size(), 2) << log.errorString().toStdString();
    EXPECT_EQ(kept[1].to, HostState::Down);
    EXPECT_EQ(kept[0].to, HostState::Up);

    // What the notes show: the Events tab, and what the notification service received.
    if (const QByteArray shots = qgetenv("VEXMAR_SCREENSHOTS"); !shots.isEmpty()) {
        form->PageControl->setCurrentWidget(form->eventsPage().tab());
        form->resize(900, 420);
        QTest::qWait(50);
        form->eventsPage().tab()->grab().save(QString::fromLocal8Bit(shots) +
                                              QStringLiteral("/events-pane.png"));
        QFile text(QString::fromLocal8Bit(shots) + QStringLiteral("/notification.txt"));
        if (text.open(QIODevice::WriteOnly)) {
            for (const TestSupport::ReceivedNotification &n : service->received) {
                text.write(QStringLiteral("app: %1\nicon: %2\nsummary: %3\nbody: %4\n"
                                          "category: %5\nurgency: %6\n\n")
                               .arg(n.appName, n.icon, n.summary, n.body,
                                    n.hints.value(QStringLiteral("category")).toString())
                               .arg(n.hints.value(QStringLiteral("urgency")).toInt())
                               .toUtf8());
            }
        }
    }
}

} // namespace
