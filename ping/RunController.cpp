// The run controller of the ping pool.
#include "ping/RunController.h"

#include "common/Pump.h"
#include "iplist/HostList.h"
#include "ping/IcmpAccess.h"
#include "ping/IcmpEchoProbe.h"
#include "ping/TVlaknoPing.h"

#include <QDateTime>
#include <QScopeGuard>

namespace {

const QString Pinging = QStringLiteral("Pinging ... ");
const QString PingingOnce = QStringLiteral("Pinging 1x ... ");
const QString ShuttingThreads = QStringLiteral("Shutting threads ... ");

} // namespace

RunController::RunController(HostList &hosts, CommandGate &gate, EchoOpener openEcho,
                             QObject *parent)
    : QObject(parent), m_pool(hosts), m_gate(gate), m_openEcho(std::move(openEcho))
{
    connect(&m_pool, &PingPool::liveWorkersChanged, this, &RunController::liveWorkersChanged);
    connect(&m_pool, &PingPool::liveWorkersChanged, this, &RunController::workersChanged);
    connect(&m_pool, &PingPool::roundCovered, this, &RunController::roundCovered);
    connect(&m_pool, &PingPool::visitCountChanged, this, &RunController::visitCountChanged);
    // A worker that cannot open its echo facility ends before it claims anything; the
    // reason goes to the run message, where the user looks when nothing is pinged. When the
    // machine refused every worker of a pass, the pass's close ends pinging (see
    // Timer_RefreshTimer); a shortage (no descriptor left) passes, so pinging goes on.
    connect(&m_pool, &PingPool::echoOpenFailed, this, [this](const QString &text, int error) {
        if (echoOpenRefused(error)) {
            ++m_passOpenFailures;
            m_openFailure = text;
        }
        setRunMessage(text);
    });
    Timer_Refresh.setInterval(1000);
    connect(&Timer_Refresh, &QTimer::timeout, this, &RunController::Timer_RefreshTimer);
    Timer_Refresh.start();
}

RunController::~RunController()
{
    // Workers still running find the pool gone at their next step and end.
    for (const auto &handle : Workers) {
        if (handle)
            handle->requestStop();
    }
}

std::shared_ptr<WorkerThread::Handle> RunController::worker(int slot) const
{
    return slot >= 1 && slot <= MaxWorkers ? Workers[slot] : nullptr;
}

void RunController::setPingChecked(bool checked)
{
    if (checked == m_pingChecked)
        return;
    restorePingChecked(checked);
    pingSwitched();
}

void RunController::restorePingChecked(bool checked)
{
    update(m_pingChecked, checked, &RunController::pingCheckedChanged);
    noteIdle();
}

void RunController::setPingEnabled(bool enabled)
{
    update(m_pingEnabled, enabled, &RunController::pingEnabledChanged);
    noteIdle();
}

void RunController::setOnePingEnabled(bool enabled)
{
    update(m_onePingEnabled, enabled, &RunController::onePingEnabledChanged);
    noteIdle();
}

void RunController::noteIdle()
{
    const bool idle = isIdle();
    if (idle == m_idle)
        return;
    m_idle = idle;
    Q_EMIT idleChanged(idle);
}

void RunController::start(RunMode mode)
{
    if (mode == RunMode::Once) {
        startOnce();
        return;
    }
    // On already, or a pass is closing: the switch cannot be thrown now.
    if (m_pingChecked || !m_pingEnabled)
        return;
    CheckBox_NonstopClick(mode == RunMode::Nonstop);
    setPingChecked(true);
}

void RunController::stop()
{
    StopPingThreads();
}

void RunController::beginPass()
{
    m_passOpen = true;
    m_passStopped = false;
    m_passMode = SinglePass             ? RunMode::Once
                 : m_pool.StopAtListEnd ? RunMode::Repeating
                                        : RunMode::Nonstop;
    m_passStartedMs = QDateTime::currentMSecsSinceEpoch();
    m_passClock.start();
    Q_EMIT passStarted(++m_passNumber, m_passMode);
}

void RunController::finishPass()
{
    if (!m_passOpen)
        return;
    m_passOpen = false;
    const PassTally &tally = m_pool.tally();
    PassSummary summary;
    summary.number = m_passNumber;
    summary.mode = m_passMode;
    summary.hosts = hosts().hostCount();
    summary.visited = tally.visited();
    summary.good = tally.good();
    summary.bad = tally.bad();
    summary.startedMs = m_passStartedMs;
    summary.finishedMs = QDateTime::currentMSecsSinceEpoch();
    summary.durationNs = m_passClock.nsecsElapsed();
    // A stop that came after the last host was in cut nothing short.
    summary.stopped = m_passStopped && summary.visited < summary.hosts;
    Q_EMIT passFinished(summary);
}

void RunController::workersChanged(int live)
{
    // While the workers are still being created, one that ends at once (its echo could not be
    // opened) does not end the pass: the creation looks again when it is through.
    if (live == 0 && !m_creatingWorkers)
        finishPass();
}

void RunController::roundCovered()
{
    if (!m_passOpen || m_passMode != RunMode::Nonstop)
        return;
    finishPass();
    // The workers go on round the list: the next round begins with the visit after this one,
    // unless the run is being stopped.
    if (WorkerCount == 0 || m_passStopped)
        return;
    m_pool.beginRound();
    beginPass();
}

void RunController::setWaitEnabled(bool enabled)
{
    update(m_waitEnabled, enabled, &RunController::waitEnabledChanged);
}

void RunController::setCheckSettings(const CheckSettings &settings)
{
    if (settings == checkSettings())
        return;
    m_pool.setCheckSettings(settings);
    Q_EMIT checkSettingsChanged(settings);
}

void RunController::setRunMessage(const QString &text)
{
    update(m_runMessage, text, &RunController::runMessageChanged);
}

void RunController::clearWorkers()
{
    WorkerCount = 0;
    Workers.fill(nullptr);
}

void RunController::StartPingPass()
{
    setPingEnabled(false);
    setOnePingEnabled(false);
    m_pool.beginPass();
    PassRunning = false;
    beginPass();

    // Fewer workers than hosts, but one for a list of a single host, which would otherwise
    // never be pinged while the window says it is; none for a list without hosts. Never more
    // than the pool has slots, whatever was typed into Threads.
    const int hostCount = hosts().hostCount();
    int count = params().Threads;
    if (hostCount <= count)
        count = hostCount > 0 ? qMax(1, hostCount - 1) : 0;
    clearWorkers();
    WorkerCount = qBound(0, count, MaxWorkers);
    m_passWorkers = WorkerCount;
    m_passOpenFailures = 0;

    // Kept only when it could be had: a start inside another's creation must not end that
    // one's hold on the gate.
    if (CommandGate::Ticket ticket = m_gate.enter(CommandGate::Command::PassStart))
        m_passStart = std::move(ticket);
    const quint64 generation = ++m_passGeneration;
    // The window is served at most once a frame while the workers are created (a pump after
    // each creation made the start of a large pass last a good part of a second, the first
    // claims waiting behind it), and at least once, so that what came meanwhile runs inside
    // the creation as ever. The claims of the workers not served here run once it returns.
    QElapsedTimer sinceServed;
    sinceServed.start();
    bool served = false;
    m_creatingWorkers = true;
    const auto created = qScopeGuard([this] { m_creatingWorkers = false; });
    const bool echo = WorkerCount > 0 && hosts().hasEchoHosts();
    for (int i = 1; i <= WorkerCount; ++i) {
        auto *worker = new TVlaknoPing(m_pool, echoProbes(m_openEcho), echo);
        Workers[i] = worker->handle();
        worker->start();
        m_pool.setLiveWorkers(m_pool.liveWorkers() + 1);
        if (sinceServed.elapsed() < Pump::FrameMs && (served || i < WorkerCount))
            continue;
        Pump::once();
        served = true;
        sinceServed.restart();
        // A stop (or a pass started after it) ran inside the pump and owns the pool now.
        if (generation != m_passGeneration)
            return;
    }
    m_passStart.release();
    PassRunning = true;
    m_creatingWorkers = false;
    // Every worker ended inside the creation: the pass is over already.
    if (WorkerCount > 0 && m_pool.liveWorkers() == 0)
        finishPass();
}

void RunController::StopPingThreads()
{
    // When the box was checked, its unchecked handling calls this again; that inner call
    // does the work and this one then finds no workers.
    if (m_passOpen && WorkerCount > 0)
        m_passStopped = true;
    setPingChecked(false);
    // WorkerCount is read again after every pump: a tick that closed the pass in there
    // has cleared it and enabled the controls, which must stay enabled.
    for (int i = 1; i <= WorkerCount; ++i) {
        setPingEnabled(false);
        setPingChecked(false);
        setOnePingEnabled(false);
        setRunMessage(ShuttingThreads);
        if (const auto &handle = Workers[i]; handle && handle->running.load())
            handle->requestStop();
        Pump::once();
    }
    clearWorkers();
    WaitCountdown = 0;
    if (m_passStart) {
        // Stopped while the pass was still being created: the creation ends here, and the
        // pass counts as started so that the timer closes it once its workers have ended.
        m_passStart.release();
        ++m_passGeneration;
        PassRunning = true;
    }
}

void RunController::pingSwitched()
{
    if (m_pingChecked) {
        // Only reachable from code while a pool runs; the running pass goes on.
        if (WorkerCount > 0 || m_passStart)
            return;
        setRunMessage(Pinging);
        m_pool.StopAtListEnd = !m_nonstopChecked;
        SinglePass = false;
        StartPingPass();
        setPingEnabled(true);
    } else {
        setRunMessage({});
        StopPingThreads();
        if (m_pool.liveWorkers() == 0)
            setOnePingEnabled(true);
    }
}

void RunController::startOnce()
{
    if (!m_onePingEnabled)
        return; // a pass is running or closing
    m_pool.StopAtListEnd = true;
    SinglePass = true;
    setRunMessage(PingingOnce);
    StartPingPass();
}

void RunController::closePass()
{
    // A pass that started no worker ends here; one whose workers ended has ended already.
    finishPass();
    clearWorkers();
    PassRunning = false;
    if (!SinglePass && m_pool.StopAtListEnd && m_pingChecked) {
        WaitCountdown = qMax(0, m_waitValue);
        return;
    }
    setOnePingEnabled(true);
    setPingEnabled(true);
    setRunMessage({});
}

void RunController::Timer_RefreshTimer()
{
    if (PassRunning && m_pool.liveWorkers() == 0) {
        closePass();
        // Not one worker could open its echo: every later pass would fail the same way, so
        // pinging stops, and the reason with its fix stays where the user looks.
        if (m_passWorkers > 0 && m_passOpenFailures >= m_passWorkers) {
            m_passWorkers = 0;
            setPingChecked(false);
            setRunMessage(echoOpenFailureText(m_openFailure));
            return;
        }
    }
    if (m_pingChecked && m_pool.StopAtListEnd) {
        if (WaitCountdown != 0) {
            setRunMessage(QLatin1String("Waiting  ") + QString::number(WaitCountdown) +
                          QLatin1String(" s"));
            --WaitCountdown;
        } else if (WorkerCount == 0) {
            setRunMessage(Pinging);
            StartPingPass();
            setPingEnabled(true);
        }
    }
}

void RunController::RxSpinEdit_BytesChange(int value)
{
    params().Bytes = value;
}

void RunController::RxSpinEdit_TimeOutChange(int value)
{
    params().TimeOut = value;
}

void RunController::RxSpinEdit_PerChange(int value)
{
    params().Per = value;
    update(m_perBadMaximum, SetupParams::perBadMaximum(value),
           &RunController::perBadMaximumChanged);
}

void RunController::RxSpinEdit_PerBadChange(int value)
{
    params().PerBad = value;
}

void RunController::RxSlider_StatusChange(int value)
{
    params().StatusLimit = value;
}

void RunController::RxSpinEdit_ThreadsChange(int value)
{
    params().Threads = value;
}

void RunController::RxSpinEdit_WaitChange(int value)
{
    params().Wait = value;
    m_waitValue = value;
}

void RunController::CheckBox_NonstopClick(bool checked)
{
    update(m_nonstopChecked, checked, &RunController::nonstopCheckedChanged);
    setWaitEnabled(!checked);
}

int RunController::setupValue(SetupParams::Field field) const
{
    return field == SetupParams::Wait ? m_waitValue : SetupParams::valueOf(params(), field);
}

void RunController::setSetupValue(SetupParams::Field field, int value)
{
    using namespace SetupParams;
    const int before = setupValue(field);
    switch (field) {
    case Bytes:
        RxSpinEdit_BytesChange(value);
        break;
    case TimeOut:
        RxSpinEdit_TimeOutChange(value);
        break;
    case Per:
        RxSpinEdit_PerChange(value);
        break;
    case PerBad:
        RxSpinEdit_PerBadChange(value);
        break;
    case StatusLimit:
        RxSlider_StatusChange(value);
        break;
    case Threads:
        RxSpinEdit_ThreadsChange(value);
        break;
    case Wait:
        RxSpinEdit_WaitChange(value);
        break;
    case FieldCount:
        return;
    }
    if (value != before)
        Q_EMIT setupValueChanged(field, value);
}
