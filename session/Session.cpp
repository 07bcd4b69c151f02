// The engine of one run of the program, assembled without widgets.
#include "session/Session.h"

#include "events/HistoryEventLog.h"
#include "events/HostWatch.h"
#include "history/History.h"
#include "iplist/ListFile.h"
#include "iplist/ListText.h"
#include "lookup/DnsWalk.h"
#include "lookup/SystemResolverBackend.h"
#include "ping/LinuxIcmpEcho.h"
#include "ping/RunController.h"
#include "trace/RouteWatch.h"
#include "trace/TraceEngine.h"

Session::Session(QObject *parent)
    : Session(systemEchoOpener(), std::make_shared<SystemResolverBackend>(), parent)
{}

Session::Session(EchoOpener openEcho, std::shared_ptr<ResolverBackend> resolver, QObject *parent)
    : QObject(parent)
{
    m_ping = new RunController(m_hosts, m_gate, openEcho, this);
    m_lookups = new DnsWalk(m_hosts, resolver, this);
    m_trace = new TraceEngine(
        resolver, openEcho, [ping = m_ping] { return ping->params(); }, this);
    watchRouteChanges();
}

void Session::watchRouteChanges()
{
    // A hop's address changes under the same damping as a host's state, and its changes are
    // events beside the hosts' once the events are watched.
    m_trace->route().setDamping(
        [this] { return m_events ? m_events->settings().damping : EventSettings().damping; });
    connect(m_trace, &TraceEngine::routeChanged, this,
            [this](const QString &destination, const QString &target,
                   const QList<RouteChange> &changes) {
                if (!m_events)
                    return;
                HostEvents events;
                for (const RouteChange &change : changes)
                    events.append(HostEvent::routeChange(change.whenMs, destination, target,
                                                         change.ttl, change.from.text(),
                                                         change.to.text()));
                m_events->routeChanged(events);
            });
}

// The children go first (they hold the list and the gate by reference); QObject would delete
// them only after the members. The events write their last ones into the history before it
// closes its file.
Session::~Session()
{
    delete m_events;
    delete m_history;
    delete m_trace;
    delete m_lookups;
    delete m_ping;
}

History &Session::history()
{
    if (!m_history) {
        m_history = new History(m_hosts, this);
        // A pass that rests afterwards has its visits written at its end, not at the next
        // batch: a wait between passes is the time to look at them. A nonstop run's rounds
        // follow each other too fast for that.
        connect(m_ping, &RunController::passFinished, m_history, [this](const PassSummary &pass) {
            if (pass.mode != RunMode::Nonstop)
                m_history->store().flushSoon();
        });
    }
    return *m_history;
}

History &Session::keepHistory(const QString &path)
{
    History &kept = history();
    kept.setPath(path);
    logEventsInHistory();
    return kept;
}

HostWatch &Session::events()
{
    if (!m_events) {
        m_events = new HostWatch(m_hosts, this);
        connect(m_ping, &RunController::passFinished, m_events, &HostWatch::passFinished);
        logEventsInHistory();
    }
    return *m_events;
}

void Session::logEventsInHistory()
{
    // The log needs the history's file to know where its own file lies.
    if (m_events && m_history && !m_history->path().isEmpty() && !m_events->log())
        m_events->setLog(std::make_unique<HistoryEventLog>(*m_history));
}

PingParams &Session::params()
{
    return m_ping->params();
}

void Session::setPreferIPv6(bool prefer)
{
    if (prefer == m_preferIPv6)
        return;
    m_preferIPv6 = prefer;
    m_ping->setPreferIPv6(prefer);
    m_lookups->setPreferIPv6(prefer);
    m_trace->setPreferIPv6(prefer);
    Q_EMIT preferIPv6Changed(prefer);
}

void Session::setListText(const QStringList &lines)
{
    ParseInput(lines, m_hosts);
}

bool Session::loadListFile(const QString &path, QString *error)
{
    const std::optional<QStringList> lines = ListFile::read(path, error);
    if (!lines)
        return false;
    setListText(*lines);
    return true;
}
