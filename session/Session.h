// The engine of one run of the program, assembled without widgets: the hosts of the list, the
// run controller with its parameters, the lookups over the list, the trace, the history of the
// visits, the hosts' states and their events, and the gate for commands that serve the event
// loop while they run. The window builds its tabs over one; vexmar-cli builds one in a
// QCoreApplication.
#pragma once

#include "common/CommandGate.h"
#include "iplist/HostList.h"
#include "ping/IcmpEcho.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class DnsWalk;
class History;
class HostWatch;
class RunController;
class ResolverBackend;
class TraceEngine;
struct PingParams;

// Everything here runs on the thread that owns the event loop (the window thread).
class Session : public QObject
{
    Q_OBJECT
public:
    // The echo facility and the resolver the program uses, or the given ones (tests script
    // them). The ping run's one-second timer starts here.
    explicit Session(QObject *parent = nullptr);
    Session(EchoOpener openEcho, std::shared_ptr<ResolverBackend> resolver,
            QObject *parent = nullptr);
    ~Session() override;

    CommandGate &gate() { return m_gate; }
    HostList &hosts() { return m_hosts; }
    const HostList &hosts() const { return m_hosts; }
    RunController &ping() const { return *m_ping; }
    PingParams &params();
    DnsWalk &lookups() const { return *m_lookups; }
    TraceEngine &trace() const { return *m_trace; }

    // The visits kept across runs, made when first asked for (the window always has one,
    // vexmar-cli with --history). Nothing is written before keepHistory gives it its file.
    History &history();
    bool hasHistory() const { return m_history != nullptr; }
    // Keeps every visit from now on in the history file at path (opened at the first visit),
    // and the events in it too. Before the first pass, so that the events' table is there.
    History &keepHistory(const QString &path);

    // The hosts' damped states, their events, the event command and the event log, made when
    // first asked for (the window always has them, vexmar-cli with --on-event or --history).
    // The events are kept in the history's file once it has one. The controller's end of each
    // pass tells them when a pass's changes are complete. The watched route's changes are
    // events too, under the same damping.
    HostWatch &events();
    bool hasEvents() const { return m_events != nullptr; }

    // Names with both kinds of address are pinged, looked up by DNS and traced at their IPv6
    // addresses (IPv4 by default).
    void setPreferIPv6(bool prefer);
    bool preferIPv6() const { return m_preferIPv6; }

Q_SIGNALS:
    void preferIPv6Changed(bool prefer);

public:
    // Makes the list text the hosts of the list (it must not be pinged meanwhile: no worker
    // may hold an entry of the list it replaces).
    void setListText(const QStringList &lines);
    // Reads a list file with the limits of the program's list files and makes it the hosts of
    // the list. False, with the list as it was and *error (when given) telling why, when the
    // file cannot be read or is no list.
    bool loadListFile(const QString &path, QString *error = nullptr);

private:
    CommandGate m_gate;
    HostList m_hosts;
    RunController *m_ping = nullptr;
    DnsWalk *m_lookups = nullptr;
    TraceEngine *m_trace = nullptr;
    History *m_history = nullptr;
    HostWatch *m_events = nullptr;
    bool m_preferIPv6 = false;

    void logEventsInHistory();
    void watchRouteChanges();
};
