// The run control: worker counts, the repeating, nonstop and single passes, stopping, the
// wait, the counters and the Setup parameters. The timer is stopped; the tests tick it.
#include "ping/RunController.h"
#include "common/Pump.h"
#include "iplist/HostList.h"
#include "iplist/ListText.h"
#include "ping/IcmpAccess.h"
#include "support/RowName.h"
#include "support/ScriptedEcho.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <cerrno>
#include <gtest/gtest.h>

// A pass over real loopback hosts with the real echo facility joins these tests once that
// facility is in; until then every pass here runs over the scripted one.

namespace {

class PingRunTest : public ::testing::Test
{
protected:
    void SetUp() override { run.refreshTimer().stop(); }

    void TearDown() override
    {
        network.openGate();
        run.StopPingThreads();
        EXPECT_TRUE(TestSupport::waitForWorkers());
    }

    void load(int hosts, int comments = 0)
    {
        QStringList lines;
        for (int i = 0; i < comments; ++i)
            lines << QStringLiteral("; comment %1").arg(i);
        for (int i = 1; i <= hosts; ++i)
            lines << QStringLiteral("h%1 = 10.0.%2.%3").arg(i).arg(i / 256).arg(i % 256);
        ParseInput(lines, list);
    }

    bool waitForPassEnd()
    {
        return TestSupport::pumpUntil([&] { return run.liveWorkers() == 0; });
    }

    void expectIdle()
    {
        EXPECT_TRUE(run.isIdle());
        EXPECT_TRUE(run.isPingEnabled());
        EXPECT_FALSE(run.isPingChecked());
        EXPECT_TRUE(run.isOnePingEnabled());
        EXPECT_EQ(run.runMessage(), QString());
    }

    // Box checked / enabled, 1x enabled, run message.
    void expectState(bool checked, bool enabled, bool onePing, const QString &message)
    {
        EXPECT_EQ(run.isPingChecked(), checked);
        EXPECT_EQ(run.isPingEnabled(), enabled);
        EXPECT_EQ(run.isOnePingEnabled(), onePing);
        EXPECT_EQ(run.runMessage(), message);
    }

    HostList list;
    ScriptedNetwork network;
    CommandGate gate;
    RunController run{list, gate, network.opener()};
};

// The runs that hold for both ways a visit reaches the list: the window's, whose workers wait
// for each publishing, and the command line's, whose workers queue their visits and go on.
class PassBothWays : public PingRunTest, public ::testing::WithParamInterface<PingPool::Publishing>
{
protected:
    void SetUp() override
    {
        PingRunTest::SetUp();
        run.pool().setPublishing(GetParam());
    }
};

std::string publishingName(PingPool::Publishing publishing)
{
    return publishing == PingPool::Publishing::Waited ? "Waited" : "Queued";
}

const auto Ways = ::testing::Values(PingPool::Publishing::Waited, PingPool::Publishing::Queued);

const QString Pinging = QStringLiteral("Pinging ... ");
const QString Shutting = QStringLiteral("Shutting threads ... ");

struct CountCase
{
    const char *name;
    int threads;
    int hosts;
    int comments;
    int workers;
};

void PrintTo(const CountCase &c, std::ostream *os)
{
    *os << "Threads " << c.threads << ", " << c.hosts << " hosts, " << c.comments << " comments";
}

class WorkerCount : public PingRunTest, public ::testing::WithParamInterface<CountCase>
{};

TEST_P(WorkerCount, FewerWorkersThanHostsButOneForASingleHostAndNoMoreThanTheSlots)
{
    const CountCase &c = GetParam();
    load(c.hosts, c.comments);
    run.RxSpinEdit_ThreadsChange(c.threads);
    network.closeGate();
    QSignalSpy live(&run, &RunController::liveWorkersChanged);
    run.setPingChecked(true);

    EXPECT_EQ(run.workerCount(), c.workers);
    EXPECT_EQ(run.liveWorkers(), c.workers);
    EXPECT_TRUE(run.passRunning());
    for (int slot = 1; slot <= RunController::MaxWorkers; ++slot)
        EXPECT_EQ(run.worker(slot) != nullptr, slot <= c.workers) << slot;
    EXPECT_EQ(run.worker(RunController::MaxWorkers + 1), nullptr);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return network.waiting() == c.workers; }));
    if (c.workers == 0) {
        EXPECT_EQ(live.count(), 0) << "panel 3 stays 0";
        run.Timer_RefreshTimer();
        EXPECT_EQ(network.requests(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WorkerCount,
                         ::testing::Values(CountCase{"fewer threads than hosts", 4, 10, 0, 4},
                                           CountCase{"more threads than hosts", 10, 4, 0, 3},
                                           CountCase{"two hosts", 4, 2, 0, 1},
                                           CountCase{"one host among comments", 4, 1, 2, 1},
                                           CountCase{"one host, one thread", 1, 1, 1, 1},
                                           CountCase{"comments only", 4, 0, 3, 0},
                                           CountCase{"more hosts than slots", 500, 200, 0, 128},
                                           CountCase{"fewer hosts than slots", 500, 100, 0, 99},
                                           CountCase{"negative threads", -3, 10, 0, 0}),
                         TestSupport::NamedRow());

TEST_P(PassBothWays, RepeatingPassesWaitTheValueReadWhenThePassCloses)
{
    load(3);
    run.RxSpinEdit_WaitChange(5);
    run.setPingChecked(true);
    expectState(true, true, false, Pinging);
    EXPECT_EQ(run.workerCount(), 2);
    ASSERT_TRUE(waitForPassEnd());
    EXPECT_EQ(network.requests(), 3 * 4) << "each host once";
    EXPECT_EQ(run.runMessage(), Pinging) << "until the next tick";

    run.RxSpinEdit_WaitChange(3); // the value when the pass closes counts
    run.Timer_RefreshTimer();
    expectState(true, true, false, QStringLiteral("Waiting  3 s"));
    EXPECT_FALSE(run.passRunning());
    EXPECT_EQ(run.workerCount(), 0);
    run.RxSpinEdit_WaitChange(10); // too late for this wait
    run.Timer_RefreshTimer();
    EXPECT_EQ(run.runMessage(), QStringLiteral("Waiting  2 s"));
    run.Timer_RefreshTimer();
    EXPECT_EQ(run.runMessage(), QStringLiteral("Waiting  1 s"));
    EXPECT_EQ(run.waitCountdown(), 0);
    EXPECT_EQ(network.requests(), 3 * 4) << "nothing pinged while waiting";

    run.Timer_RefreshTimer();
    expectState(true, true, false, Pinging);
    EXPECT_TRUE(run.passRunning());
    EXPECT_EQ(run.workerCount(), 2);
    ASSERT_TRUE(waitForPassEnd());
    EXPECT_EQ(network.requests(), 2 * 3 * 4);
    EXPECT_EQ(run.visitCount(), 6);
}

TEST_P(PassBothWays, NonstopPassesWrapAndNonstopChangesWaitForTheNextStart)
{
    QSignalSpy waitEnabled(&run, &RunController::waitEnabledChanged);
    run.CheckBox_NonstopClick(true);
    EXPECT_FALSE(run.isWaitEnabled());
    ASSERT_EQ(waitEnabled.count(), 1);
    load(3);
    run.setPingChecked(true);
    EXPECT_FALSE(run.pool().StopAtListEnd);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return run.visitCount() >= 10; }))
        << "round the list and on";

    run.CheckBox_NonstopClick(false);
    EXPECT_TRUE(run.isWaitEnabled());
    const int visits = run.visitCount();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return run.visitCount() >= visits + 10; }));
    run.Timer_RefreshTimer();
    expectState(true, true, false, Pinging);
    EXPECT_EQ(run.liveWorkers(), 2);

    run.setPingChecked(false);
    ASSERT_TRUE(waitForPassEnd());
    run.Timer_RefreshTimer();
    expectIdle();
    run.setPingChecked(true);
    EXPECT_TRUE(run.pool().StopAtListEnd) << "the next start takes the new state";
}

TEST_P(PassBothWays, OnePingRunsOnePassThenIdles)
{
    load(4);
    run.startOnce();
    expectState(false, false, false, QStringLiteral("Pinging 1x ... "));
    EXPECT_TRUE(run.singlePass());
    run.startOnce(); // disabled: nothing happens
    EXPECT_EQ(run.workerCount(), 3);
    ASSERT_TRUE(waitForPassEnd());
    expectState(false, false, false, QStringLiteral("Pinging 1x ... "));
    run.Timer_RefreshTimer();
    expectIdle();
    EXPECT_EQ(run.visitCount(), 4);
    EXPECT_EQ(network.requests(), 4 * 4);
    run.Timer_RefreshTimer();
    expectIdle();
}

// A list of one host and its comments: the host is pinged in every pass, as in a longer list.
TEST_P(PassBothWays, ASingleHostAmongCommentsIsPingedInEveryPass)
{
    load(1, 2);
    run.startOnce();
    EXPECT_EQ(run.workerCount(), 1);
    ASSERT_TRUE(waitForPassEnd());
    run.Timer_RefreshTimer();
    expectIdle();
    EXPECT_EQ(run.visitCount(), 1);
    EXPECT_EQ(network.requests(), 4);
    EXPECT_TRUE(list.entry(3).Visit.visited());

    run.RxSpinEdit_WaitChange(1);
    run.setPingChecked(true);
    expectState(true, true, false, Pinging);
    ASSERT_TRUE(waitForPassEnd());
    run.Timer_RefreshTimer();
    EXPECT_EQ(run.runMessage(), QStringLiteral("Waiting  1 s"));
    run.Timer_RefreshTimer();
    EXPECT_EQ(run.workerCount(), 1) << "the next pass";
    ASSERT_TRUE(waitForPassEnd());
    EXPECT_EQ(run.visitCount(), 3);
    EXPECT_EQ(network.requests(), 3 * 4);
}

INSTANTIATE_TEST_SUITE_P(Table, PassBothWays, Ways,
                         [](const ::testing::TestParamInfo<PingPool::Publishing> &info) {
                             return publishingName(info.param);
                         });

// What the controller said of its passes, in order: "start n" and "end n".
struct PassLog
{
    explicit PassLog(RunController &run)
    {
        QObject::connect(&run, &RunController::passStarted, &run,
                         [this](quint64 number, RunMode mode) {
                             events << QStringLiteral("start %1").arg(number);
                             modes << mode;
                         });
        QObject::connect(&run, &RunController::passFinished, &run,
                         [this](const PassSummary &summary) {
                             events << QStringLiteral("end %1").arg(summary.number);
                             ends << summary;
                         });
    }
    QStringList events;
    QList<RunMode> modes;
    QList<PassSummary> ends;
};

// Every pass is told twice, when it starts and when it ends, by the one controller; the end
// comes with the last worker, before the tick that closes the pass for the controls.
TEST_P(PassBothWays, APassEndsOnceWithWhatItCameTo)
{
    load(4);
    network.script(QStringLiteral("10.0.0.2"), {lost(), lost()});
    PassLog log(run);
    run.start(RunMode::Once);
    ASSERT_TRUE(waitForPassEnd());
    ASSERT_EQ(log.events, (QStringList{"start 1", "end 1"})) << "the end before the tick";
    EXPECT_EQ(log.modes, QList<RunMode>{RunMode::Once});
    const PassSummary &end = log.ends.constFirst();
    EXPECT_EQ(end.mode, RunMode::Once);
    EXPECT_EQ(end.hosts, 4);
    EXPECT_EQ(end.visited, 4);
    EXPECT_EQ(end.good, 3);
    EXPECT_EQ(end.bad, 1);
    EXPECT_FALSE(end.stopped);
    EXPECT_TRUE(end.complete());
    EXPECT_LE(end.startedMs, end.finishedMs);
    EXPECT_GT(end.durationNs, 0);
    run.Timer_RefreshTimer();
    expectIdle();
    EXPECT_EQ(log.ends.size(), 1) << "the close ends nothing more";
}

TEST_P(PassBothWays, RepeatingPassesAreNumberedAndEachEndsOnce)
{
    load(3);
    run.RxSpinEdit_WaitChange(1);
    PassLog log(run);
    run.start(RunMode::Repeating);
    EXPECT_TRUE(run.isPingChecked());
    EXPECT_FALSE(run.isNonstopChecked());
    ASSERT_TRUE(waitForPassEnd());
    run.Timer_RefreshTimer(); // closes it: the wait of one second
    run.Timer_RefreshTimer(); // the next pass
    ASSERT_TRUE(waitForPassEnd());
    run.Timer_RefreshTimer();
    EXPECT_EQ(log.events, (QStringList{"start 1", "end 1", "start 2", "end 2"}));
    for (const PassSummary &end : std::as_const(log.ends)) {
        EXPECT_EQ(end.mode, RunMode::Repeating);
        EXPECT_TRUE(end.complete());
        EXPECT_EQ(end.good, 3);
    }
    EXPECT_EQ(run.passNumber(), 2u);
}

// A nonstop run's workers never end: a round over the list is its pass, ended by the visit
// that brings in the last host not yet visited in the round.
TEST_P(PassBothWays, ANonstopRunEndsARoundWhenEveryHostIsIn)
{
    load(3);
    PassLog log(run);
    run.start(RunMode::Nonstop);
    EXPECT_TRUE(run.isNonstopChecked());
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return log.ends.size() >= 3; }));
    run.stop();
    ASSERT_TRUE(waitForPassEnd());
    run.Timer_RefreshTimer();
    expectIdle();
    ASSERT_GE(log.ends.size(), 3);
    for (qsizetype i = 0; i < log.ends.size(); ++i) {
        const PassSummary &end = log.ends[i];
        EXPECT_EQ(end.number, quint64(i + 1));
        EXPECT_EQ(end.mode, RunMode::Nonstop);
        if (i + 1 < log.ends.size()) {
            EXPECT_TRUE(end.complete()) << i;
            EXPECT_EQ(end.visited, 3) << i;
            EXPECT_LE(end.startedMs, log.ends[i + 1].startedMs);
        }
    }
    EXPECT_EQ(log.events.count(QStringLiteral("start %1").arg(log.ends.size())), 1)
        << "no round begins after the stop's";
}

TEST_P(PassBothWays, AStoppedPassEndsAsStoppedWhenItsLastWorkerHasEnded)
{
    load(5);
    network.closeGate();
    PassLog log(run);
    run.start(RunMode::Repeating);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return network.waiting() == 4; }));
    run.stop();
    EXPECT_EQ(log.ends.size(), 0) << "the workers have not ended yet";
    network.openGate();
    ASSERT_TRUE(waitForPassEnd());
    ASSERT_EQ(log.ends.size(), 1);
    EXPECT_TRUE(log.ends[0].stopped);
    EXPECT_FALSE(log.ends[0].complete());
    EXPECT_EQ(log.ends[0].visited, 4);
    run.Timer_RefreshTimer();
    expectIdle();
    EXPECT_EQ(log.ends.size(), 1);
}

TEST_F(PingRunTest, APassThatStartsNoWorkerEndsAtTheTickThatClosesIt)
{
    load(0, 3); // comments only
    PassLog log(run);
    QSignalSpy idle(&run, &RunController::idleChanged);
    run.start(RunMode::Once);
    EXPECT_EQ(log.events, QStringList{"start 1"});
    ASSERT_EQ(idle.count(), 1);
    EXPECT_FALSE(idle.at(0).at(0).toBool());
    run.Timer_RefreshTimer();
    ASSERT_EQ(log.events, (QStringList{"start 1", "end 1"}));
    EXPECT_EQ(log.ends[0].visited, 0);
    EXPECT_FALSE(log.ends[0].complete());
    ASSERT_EQ(idle.count(), 2);
    EXPECT_TRUE(idle.at(1).at(0).toBool());
}

TEST_F(PingRunTest, APassWhoseEveryWorkerFailsToOpenEndsOnceAfterItsCreation)
{
    load(4);
    network.failOpen(QStringLiteral("Unable to get ping handle"));
    PassLog log(run);
    run.start(RunMode::Repeating);
    ASSERT_TRUE(waitForPassEnd());
    ASSERT_EQ(log.ends.size(), 1);
    EXPECT_EQ(log.ends[0].visited, 0);
    run.Timer_RefreshTimer();
    EXPECT_EQ(log.ends.size(), 1);
    EXPECT_TRUE(run.isIdle());
}

enum class StopBy { Unchecking, StopPingThreads };

void PrintTo(StopBy by, std::ostream *os)
{
    *os << (by == StopBy::Unchecking ? "unchecking" : "StopPingThreads");
}

class Stopping : public PingRunTest,
                 public ::testing::WithParamInterface<std::tuple<StopBy, PingPool::Publishing>>
{
protected:
    void SetUp() override
    {
        PingRunTest::SetUp();
        run.pool().setPublishing(std::get<1>(GetParam()));
    }
};

TEST_P(Stopping, ShutsTheThreadsDownThenIdlesAtTheNextTick)
{
    load(5);
    network.closeGate();
    run.setPingChecked(true);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return network.waiting() == 4; }));
    std::vector<std::shared_ptr<WorkerThread::Handle>> workers;
    for (int slot = 1; slot <= 4; ++slot)
        workers.push_back(run.worker(slot));
    QSignalSpy checked(&run, &RunController::pingCheckedChanged);

    if (std::get<0>(GetParam()) == StopBy::Unchecking)
        run.setPingChecked(false);
    else
        run.StopPingThreads();
    ASSERT_EQ(checked.count(), 1);
    expectState(false, false, false, Shutting);
    EXPECT_EQ(run.workerCount(), 0);
    EXPECT_EQ(run.waitCountdown(), 0);
    for (const auto &worker : workers)
        EXPECT_TRUE(worker->stop.load());
    run.Timer_RefreshTimer();
    expectState(false, false, false, Shutting);

    network.openGate();
    ASSERT_TRUE(waitForPassEnd());
    EXPECT_EQ(run.visitCount(), 4) << "each held host is published";
    EXPECT_EQ(network.requests(), 4) << "with the one request in progress";
    EXPECT_EQ(run.runMessage(), Shutting);
    run.Timer_RefreshTimer();
    expectIdle();
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(list.entry(i).Busy, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Stopping,
    ::testing::Combine(::testing::Values(StopBy::Unchecking, StopBy::StopPingThreads), Ways),
    [](const ::testing::TestParamInfo<Stopping::ParamType> &info) {
        return (std::get<0>(info.param) == StopBy::Unchecking ? "Unchecking" : "StopPingThreads") +
               publishingName(std::get<1>(info.param));
    });

TEST_F(PingRunTest, UncheckingDuringTheWaitIdlesAtOnce)
{
    load(3);
    run.RxSpinEdit_WaitChange(15);
    run.setPingChecked(true);
    ASSERT_TRUE(waitForPassEnd());
    run.Timer_RefreshTimer();
    run.Timer_RefreshTimer();
    EXPECT_EQ(run.runMessage(), QStringLiteral("Waiting  14 s"));
    run.setPingChecked(false);
    expectIdle();
    EXPECT_EQ(run.waitCountdown(), 0);
    run.Timer_RefreshTimer();
    expectIdle();
    EXPECT_EQ(run.workerCount(), 0);
}

TEST_F(PingRunTest, TheVisitCountNeverResets)
{
    QSignalSpy visits(&run, &RunController::visitCountChanged);
    load(3);
    run.startOnce();
    ASSERT_TRUE(waitForPassEnd());
    run.Timer_RefreshTimer();
    load(2); // a new list
    run.startOnce();
    ASSERT_TRUE(waitForPassEnd());
    run.Timer_RefreshTimer();
    EXPECT_EQ(run.visitCount(), 5);
    ASSERT_EQ(visits.count(), 5);
    EXPECT_EQ(visits.last()[0].toInt(), 5);
}

TEST_F(PingRunTest, LoweringPerBelowPerBadKeepsPerBadAndEveryVisitSendsPer)
{
    QSignalSpy maximum(&run, &RunController::perBadMaximumChanged);
    run.RxSpinEdit_PerBadChange(3);
    run.RxSpinEdit_PerChange(2);
    EXPECT_EQ(run.params().PerBad, 3);
    EXPECT_EQ(run.params().Per, 2);
    EXPECT_EQ(run.perBadMaximum(), 2);
    ASSERT_EQ(maximum.count(), 1);
    load(3);
    network.setDefaultStep(lost());
    run.startOnce();
    ASSERT_TRUE(waitForPassEnd());
    EXPECT_EQ(network.requests(), 3 * 2);
}

TEST_F(PingRunTest, SetupHandlersKeepThePingParameters)
{
    run.RxSpinEdit_BytesChange(64);
    run.RxSpinEdit_TimeOutChange(250);
    run.RxSlider_StatusChange(55);
    run.RxSpinEdit_ThreadsChange(9);
    run.RxSpinEdit_WaitChange(20);
    PingParams expected;
    expected.Bytes = 64;
    expected.TimeOut = 250;
    expected.StatusLimit = 55;
    expected.Threads = 9;
    expected.Wait = 20;
    EXPECT_EQ(run.params(), expected);
    EXPECT_EQ(run.waitValue(), 20);
}

TEST_F(PingRunTest, StartsWithTheStartUpValues)
{
    EXPECT_EQ(run.params(), PingParams{});
    EXPECT_EQ(run.params().Bytes, 32);
    EXPECT_EQ(run.params().Wait, 0);
    EXPECT_EQ(run.waitValue(), 15);
    EXPECT_EQ(run.perBadMaximum(), 4);
    expectIdle();
    RunController fresh(list, gate, network.opener());
    EXPECT_TRUE(fresh.refreshTimer().isActive());
    EXPECT_EQ(fresh.refreshTimer().interval(), 1000);
}

TEST_F(PingRunTest, ATickThatClosesThePassInsideTheStopLeavesTheControlsEnabled)
{
    load(4);
    run.startOnce();
    ASSERT_TRUE(waitForPassEnd()); // the workers are gone, the pass not yet closed
    QMetaObject::invokeMethod(&run, &RunController::Timer_RefreshTimer, Qt::QueuedConnection);
    run.StopPingThreads(); // its first pump runs the tick
    run.Timer_RefreshTimer();
    expectIdle();
}

TEST_F(PingRunTest, AStopWhilePassWorkersAreCreatedEndsTheCreationAndTheWaitForIdle)
{
    load(5);
    network.closeGate();
    bool idleInside = false;
    // What a reload does when it is started from inside the pass start's pumping: stop,
    // wait for idle, start again.
    QMetaObject::invokeMethod(
        &run,
        [&] {
            EXPECT_TRUE(run.isStartingPass());
            run.StopPingThreads();
            network.openGate();
            idleInside = TestSupport::pumpUntil([&] {
                run.Timer_RefreshTimer();
                return run.isIdle();
            });
            network.closeGate();
            run.setPingChecked(true);
        },
        Qt::QueuedConnection);
    run.setPingChecked(true);

    EXPECT_TRUE(idleInside);
    EXPECT_FALSE(run.isStartingPass());
    expectState(true, true, false, Pinging);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return network.waiting() == 4; }));
    EXPECT_EQ(run.workerCount(), 4);
    EXPECT_EQ(run.liveWorkers(), 4) << "the interrupted start created no more";
}

// Serving the window after each of 128 creations made the start of a pass last a large part of
// a second. It is served at most once a frame while the workers are created, and at least once,
// so that a stop or a close that comes meanwhile still finds the creation running.
TEST_F(PingRunTest, ThePassStartServesTheWindowAtMostOnceAFrame)
{
    load(200);
    run.RxSpinEdit_ThreadsChange(128);
    network.closeGate();
    // A zero timer fires once each time the window is served.
    int served = 0;
    QTimer serving;
    QObject::connect(&serving, &QTimer::timeout, [&] { served += run.isStartingPass(); });
    serving.start(0);
    QElapsedTimer clock;
    clock.start();
    run.setPingChecked(true);
    const qint64 startMs = clock.elapsed();
    serving.stop();

    EXPECT_EQ(run.liveWorkers(), 128);
    EXPECT_TRUE(run.passRunning());
    EXPECT_GE(served, 1);
    EXPECT_LE(served, 1 + startMs / Pump::FrameMs) << "in " << startMs << " ms";
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return network.waiting() == 128; }));
}

TEST_F(PingRunTest, APassWhoseWorkersCannotOpenTheirEchoEndsPingingAndKeepsTheReason)
{
    // Where this machine can send ICMP at all, the reason is all there is to say.
    const QString reason = QStringLiteral("Unable to get ping handle");
    const QString shown = echoOpenFailureText(reason);
    load(3);
    network.failOpen(reason);
    for (const bool repeating : {true, false}) {
        SCOPED_TRACE(repeating ? "Pinging" : "1 x Ping");
        if (repeating)
            run.setPingChecked(true);
        else
            run.startOnce();
        ASSERT_TRUE(waitForPassEnd());
        EXPECT_EQ(run.runMessage(), reason);
        run.Timer_RefreshTimer();
        EXPECT_TRUE(run.isIdle()) << "Pinging unchecked, both controls enabled";
        EXPECT_EQ(run.runMessage(), shown);
        run.Timer_RefreshTimer();
        run.Timer_RefreshTimer();
        EXPECT_EQ(run.runMessage(), shown) << "no pass is started again, nothing flickers";
        EXPECT_EQ(run.visitCount(), 0);
    }
    // A pass that could open its echo ends as ever.
    network.failOpen(QString());
    run.startOnce();
    ASSERT_TRUE(waitForPassEnd());
    run.Timer_RefreshTimer();
    expectIdle();
}

// A machine short of descriptors refuses nothing for good: the reason is told as the system
// gave it, without the advice on leave, and the passes go on and ping once sockets are had.
TEST_F(PingRunTest, WorkersShortOfDescriptorsTellTheReasonAndPingingGoesOn)
{
    const QString reason = QStringLiteral("Unable to get ping handle: Too many open files");
    load(3);
    run.RxSpinEdit_WaitChange(0);
    network.failOpen(reason, EMFILE, 2);
    run.setPingChecked(true);
    ASSERT_TRUE(waitForPassEnd());
    EXPECT_EQ(run.runMessage(), reason);
    EXPECT_EQ(run.visitCount(), 0);
    run.Timer_RefreshTimer();
    EXPECT_TRUE(run.isPingChecked()) << "a shortage does not end pinging";
    // The next pass has its sockets.
    ASSERT_TRUE(TestSupport::pumpUntil([&] {
        run.Timer_RefreshTimer();
        return run.visitCount() >= 3;
    }));
    run.setPingChecked(false);
}

} // namespace
