// The run controller of the ping pool: when passes start and stop and when they end, the
// Pinging state and the states the Ping tab shows of it, the one-second timer, the run message
// and the Setup parameters.
#pragma once

#include "common/CommandGate.h"
#include "common/WorkerThread.h"
#include "ping/IcmpEcho.h"
#include "ping/PassSummary.h"
#include "ping/PingPool.h"
#include "ping/SetupParams.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <array>
#include <memory>

class HostList;

// Starts passes once, repeating or nonstop, stops them, and is the one place that says when a
// pass ended: passFinished carries what it came to, for the window, the events, the metrics,
// the history and the command line alike. It holds the states the Ping tab shows (whether
// Pinging is on and may be switched, whether a single pass may start, the run message, the
// counters) and announces each change; the tab's PingController shows them and turns the
// user's clicks into the operations here. Everything runs on the window thread; the workers
// reach the shared state only through their handed-over steps, which run where this thread
// pumps.
class RunController : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxWorkers = 128;

    // hosts and gate must outlive the run control. The refresh timer starts here. A pass
    // start holds the gate while it creates its workers.
    RunController(HostList &hosts, CommandGate &gate, EchoOpener openEcho,
                  QObject *parent = nullptr);
    ~RunController() override;

    void setEchoOpener(EchoOpener openEcho) { m_openEcho = std::move(openEcho); }
    PingPool &pool() { return m_pool; }
    // Names with both kinds of address are pinged at their IPv6 one from each worker's next
    // claim on (IPv4 by default).
    void setPreferIPv6(bool prefer) { m_pool.setPreferIPv6(prefer); }
    bool preferIPv6() const { return m_pool.preferIPv6(); }
    HostList &hosts() const { return m_pool.hosts(); }
    // The settings of the HTTP(S) checks; each worker takes them at its next claim (a queued
    // pass at its next start). Setting them announces the change, so that a Setup tab shows it.
    const CheckSettings &checkSettings() const { return *m_pool.checkSettings(); }
    void setCheckSettings(const CheckSettings &settings);
    // PingParams, kept by the Setup handlers below; read by the workers and the trace.
    PingParams &params() { return m_pool.params(); }
    const PingParams &params() const { return m_pool.params(); }

    // Starts pinging the list: one pass, passes with the Wait between them, or nonstop (the
    // mode stays until the next start). A start while a pass runs or closes does nothing.
    void start(RunMode mode);
    // Stops the workers (StopPingThreads): the pass that runs ends as stopped, and idleChanged
    // tells when the last worker has ended and the pass is closed.
    void stop();
    // The mode of the pass that runs or ran last.
    RunMode mode() const { return m_passMode; }
    // The pass that runs: how far it has come (a nonstop run's: its round's).
    const PassTally &tally() const { return m_pool.tally(); }
    // Passes started since start-up.
    quint64 passNumber() const { return m_passNumber; }

    // Pinging on (the Pinging box checked). Setting it runs the switch's handling when it
    // changes; restorePingChecked sets it without (the settings file does so at start-up).
    bool isPingChecked() const { return m_pingChecked; }
    void setPingChecked(bool checked);
    void restorePingChecked(bool checked);
    bool isPingEnabled() const { return m_pingEnabled; }
    bool isOnePingEnabled() const { return m_onePingEnabled; }
    // No worker left and the pass closed: the box enabled and unchecked, "1 x Ping" enabled.
    bool isIdle() const { return m_pingEnabled && !m_pingChecked && m_onePingEnabled; }
    // True while StartPingPass creates workers (it serves the window between them): a
    // waiting close must not begin in there, where the end of the pass cannot be seen.
    bool isStartingPass() const { return bool(m_passStart); }
    CommandGate &gate() const { return m_gate; }

    // Panel 6 of the Ping status bar; other commands put their own messages there too.
    QString runMessage() const { return m_runMessage; }
    void setRunMessage(const QString &text);

    void StartPingPass();
    void StopPingThreads();
    // The handling of the Pinging switch (the box's click handling): on, a pass starts; off,
    // the workers are stopped. Runs whenever the switch changes, and once directly at the first
    // activation.
    void pingSwitched();
    // "1 x Ping": one pass over the list; does nothing unless a single pass may start.
    void startOnce();
    void Timer_RefreshTimer();
    // Tests stop it and call Timer_RefreshTimer themselves.
    QTimer &refreshTimer() { return Timer_Refresh; }

    bool passRunning() const { return PassRunning; }
    int workerCount() const { return WorkerCount; }
    bool singlePass() const { return SinglePass; }
    int waitCountdown() const { return WaitCountdown; }
    void setWaitCountdown(int seconds) { WaitCountdown = seconds; }
    // The worker of slot 1..MaxWorkers of the current pass, or null.
    std::shared_ptr<WorkerThread::Handle> worker(int slot) const;
    int liveWorkers() const { return m_pool.liveWorkers(); }
    int visitCount() const { return m_pool.visitCount(); }

    // Setup handlers: each stores its control's integer value (the control's minimum while
    // its text does not parse; the caller reads it so).
    void RxSpinEdit_BytesChange(int value);
    void RxSpinEdit_TimeOutChange(int value);
    void RxSpinEdit_PerChange(int value);
    void RxSpinEdit_PerBadChange(int value);
    void RxSlider_StatusChange(int value);
    void RxSpinEdit_ThreadsChange(int value);
    void RxSpinEdit_WaitChange(int value);
    void CheckBox_NonstopClick(bool checked);

    bool isNonstopChecked() const { return m_nonstopChecked; }
    // Whether the Wait field is enabled (not while "Test Nonstop" is checked).
    bool isWaitEnabled() const { return m_waitEnabled; }
    // The top of the "Max bad pings" field: follows Per (a Per below 1 counts as 1), never
    // changes that field's value.
    int perBadMaximum() const { return m_perBadMaximum; }
    // The Wait field's current value, read when a pass closes.
    int waitValue() const { return m_waitValue; }
    void setWaitValue(int seconds) { m_waitValue = seconds; }

    // A Setup value as its control shows it (Wait: the Wait field's value, not the unused
    // PingParams' Wait).
    int setupValue(SetupParams::Field field) const;
    // Sets a Setup value as a change of its control would, and announces it so that a Setup
    // tab shows it (the settings file and a program without widgets set the values so).
    void setSetupValue(SetupParams::Field field, int value);

Q_SIGNALS:
    // A pass began (for a nonstop run: a round over the list began).
    void passStarted(quint64 number, RunMode mode);
    // A pass ended: its last worker ended (a stopped pass too), the tick closed a pass that
    // started no worker, or a nonstop run's round took in its last host.
    void passFinished(const PassSummary &summary);
    // The run rests (no worker left and the pass closed, Pinging off) or no longer does.
    void idleChanged(bool idle);
    void pingCheckedChanged(bool checked);
    void pingEnabledChanged(bool enabled);
    void onePingEnabledChanged(bool enabled);
    void runMessageChanged(const QString &text);
    void liveWorkersChanged(int count);
    void visitCountChanged(int count);
    void waitEnabledChanged(bool enabled);
    void perBadMaximumChanged(int maximum);
    void setupValueChanged(SetupParams::Field field, int value);
    void checkSettingsChanged(const CheckSettings &settings);
    void nonstopCheckedChanged(bool checked);

private:
    // Stores value and announces it, when it differs.
    template <typename T, typename Arg>
    void update(T &field, const T &value, void (RunController::*changed)(Arg))
    {
        if (field == value)
            return;
        field = value;
        Q_EMIT(this->*changed)(value);
    }
    void setPingEnabled(bool enabled);
    void setOnePingEnabled(bool enabled);
    void setWaitEnabled(bool enabled);
    void noteIdle();
    void clearWorkers();
    void closePass();
    void beginPass();
    // The one place a pass ends; does nothing for a pass that has ended already.
    void finishPass();
    void workersChanged(int live);
    void roundCovered();

    PingPool m_pool;
    CommandGate &m_gate;
    EchoOpener m_openEcho;
    QTimer Timer_Refresh;

    bool PassRunning = false; // a pass was started and the timer has not yet seen its end
    int WorkerCount = 0;      // workers created for the current pass
    std::array<std::shared_ptr<WorkerThread::Handle>, MaxWorkers + 1> Workers; // 1-based
    bool SinglePass = false; // the pass was started by "1 x Ping"
    int WaitCountdown = 0;   // seconds before the next pass

    bool m_pingChecked = false;
    bool m_pingEnabled = true;
    bool m_onePingEnabled = true;
    QString m_runMessage;
    CommandGate::Ticket m_passStart;
    // The workers of the current pass, and how many of them could not open their echo.
    int m_passWorkers = 0;
    int m_passOpenFailures = 0;
    QString m_openFailure;
    quint64 m_passGeneration = 0;

    // The pass that runs, until finishPass: its mode, its number, when it began and whether a
    // stop came.
    bool m_passOpen = false;
    bool m_passStopped = false;
    RunMode m_passMode = RunMode::Repeating;
    quint64 m_passNumber = 0;
    qint64 m_passStartedMs = 0;
    QElapsedTimer m_passClock;
    bool m_idle = true;
    bool m_creatingWorkers = false;

    bool m_nonstopChecked = false;
    bool m_waitEnabled = true;
    int m_perBadMaximum = 4;
    int m_waitValue = 15;
};
