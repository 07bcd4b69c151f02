// The Trace tab's logic without its widgets: the destination lookup, the trace worker, the
// hops and their names as typed values, and the state the tab shows.
#pragma once

#include "common/WorkerThread.h"
#include "lookup/LookupResult.h"
#include "lookup/TWSocket.h"
#include "ping/IcmpEcho.h"
#include "ping/PingParams.h"
#include "trace/RouteChanges.h"
#include "trace/TraceHop.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class RouteWatch;

// Everything here runs on the window thread: the commands, the completions of WSocket_Trace
// and the worker's three steps, which the worker hands over and waits for. The state of the
// tab's controls is held here (a trace is over when Trace is enabled), and the widgets show
// it through the signals. The hops, the status and the end are typed: the tab makes its rows
// and texts of them, vexmar-cli its output.
//
// With Repeat on, Trace watches the route instead: the destination is looked up as for a
// trace, then the route's worker probes every hop round after round until Cancel (or the
// rounds asked for), and the status tells each round. The one-shot trace's rows, names and
// texts are not touched by it.
class TraceEngine : public QObject
{
    Q_OBJECT
public:
    // Looks names up through backend, opens each worker's echo through opener, and hands
    // each worker a copy of params() (it uses Bytes and TimeOut).
    TraceEngine(std::shared_ptr<ResolverBackend> backend, EchoOpener opener,
                std::function<PingParams()> params, QObject *parent = nullptr);
    ~TraceEngine() override;

    // Commands.
    void Button_TraceClick();
    void Button_TraceCancelClick();
    // Abandons the pending lookup of WSocket_Trace (the close does this): a pending destination
    // lookup ends as a failed one with 10004, which gives Trace back; a pending hop-name lookup
    // is logged as failed and the name lookups rest. A running trace goes on.
    void CancelPendingLookup();
    // A close that was called off after it abandoned a hop-name lookup: that row is looked up
    // again and the names go on from there. Only a new Trace leaves the rest unnamed.
    void resumeHopNames();

    // The worker's steps (window thread, worker waiting).
    void ShowEchoResult(int outcome);
    void AddHopRow(int ttl, const IpAddress &replyAddress, int roundTripMs, int roundTripUs,
                   int outcome);
    // reached: the destination itself answered; lastOutcome: the last attempt's echo outcome.
    void FinishTrace(bool reached = false, int lastOutcome = 0);
    // The worker could not open its echo: panel 1 tells why (and the fix, when this machine
    // does not let the program send ICMP).
    void EchoOpenFailed(const QString &reason, int systemError = 0);

    // The text of Edit_Trace.
    QString destination() const { return m_destination; }
    void setDestination(const QString &text);

    // Button_Trace enabled: no trace runs and no destination lookup is pending.
    bool isTraceIdle() const { return m_traceEnabled; }
    bool traceEnabled() const { return m_traceEnabled; }
    bool cancelEnabled() const { return m_cancelEnabled; }
    // What panel 1 of StatusBar_Trace tells.
    const TraceStatus &status() const { return m_status; }
    // The address traced, as Labels shows it: empty from a start until the destination is found.
    QString shownTarget() const { return m_shownTarget; }
    // The hops of the current trace, one per answer, in the order of the attempts.
    const QList<TraceHop> &hops() const { return m_hops; }
    // How the last trace ended.
    const TraceEnd &lastEnd() const { return m_end; }
    // A hop's name lookup is pending (they may go on after the trace's end).
    bool isNamingHops() const;
    // The destinations traced since start, the drop-down items of Edit_Trace.
    const QStringList &traceHistory() const { return TraceHistory; }

    const QString &traceTarget() const { return TraceTarget; }
    bool traceResolving() const { return TraceResolving; }
    bool traceRunning() const { return TraceThread != nullptr; }
    int hopCount() const { return HopCount; }
    int hopNameIndex() const { return HopNameIndex; }

    TWSocket *WSocket_Trace() const { return m_socket; }
    // A destination name with both kinds of address is traced at its IPv6 one from the next
    // trace on (IPv4 by default).
    void setPreferIPv6(bool prefer) { m_preferIPv6 = prefer; }

    // Repeat: Trace watches the route round after round instead of tracing it once; from the
    // next Trace on.
    void setRepeat(bool on);
    bool repeat() const { return m_repeat; }
    // From the start of one round to the start of the next, in ms (bounded by RouteWatch).
    void setRouteInterval(int ms);
    int routeInterval() const { return m_routeIntervalMs; }
    // How many rounds a watch makes; 0 (the default) until Cancel.
    void setRouteRounds(int rounds) { m_routeRounds = qMax(0, rounds); }
    // The watched route: its figures, its samples and its changes.
    RouteWatch &route() const { return *m_route; }
    // The running trace is a watch of the route.
    bool isWatching() const { return m_watching; }

    // The parts a trace uses; tests give scripted ones. The resolver can be replaced only
    // while nothing is pending on it.
    void setEchoOpener(EchoOpener opener);
    void setResolverBackend(std::shared_ptr<ResolverBackend> backend);

    // AddIfAbsent: appends text unless it is empty or list already holds it (exact,
    // case-sensitive comparison). True when it was appended.
    static bool AddIfAbsent(QStringList &list, const QString &text);

Q_SIGNALS:
    void destinationChanged(const QString &text);
    void traceEnabledChanged(bool enabled);
    void cancelEnabledChanged(bool enabled);
    void statusChanged(const TraceStatus &status);
    void shownTargetChanged(const QString &text);
    void traceHistoryChanged(const QStringList &items);
    // The hops: all gone (a new trace), one added at the end, one named (or not found).
    void hopsCleared();
    void hopAdded(int row);
    void hopChanged(int row);
    // A lookup of the trace answered: the destination failed, or a hop's name came (or not).
    void lookupDone(const LookupResult &result);
    // The trace is over: its worker finished, or its destination was not found.
    void traceEnded(const TraceEnd &end);
    // The hops' name lookups rest: none is pending, until a new hop wakes them.
    void hopNamesRest();
    // The resolver refused to start the destination lookup; the window shows message in its
    // error box before the attempt ends as a failed lookup.
    void startRefused(const QString &message);
    void repeatChanged(bool on);
    void routeIntervalChanged(int ms);
    // A round of the watched route made changes: destination as typed, target the address.
    void routeChanged(const QString &destination, const QString &target,
                      const QList<RouteChange> &changes);

private:
    void WSocket_TraceDnsLookupDone(TWSocket *Sender, quint16 ErrCode);
    void destinationDone(int ErrCode);
    void hopNameDone(int ErrCode);
    // Starts the reverse lookup of row HopNameIndex - 1; a start the system refuses stops
    // the name lookups there.
    void lookUpHopName();
    void startWorker();
    void startWatch();
    void bindRoute();
    void makeSocket(std::shared_ptr<ResolverBackend> backend);

    void setTraceEnabled(bool enabled);
    void setCancelEnabled(bool enabled);
    void setStatus(TraceStatus::Kind kind, int code = 0, const QString &text = {}, int hop = 0);
    void setShownTarget(const QString &text);

    TWSocket *m_socket = nullptr;
    bool m_preferIPv6 = false;
    EchoOpener m_opener;
    std::function<PingParams()> m_params;
    QList<TraceHop> m_hops;
    RouteWatch *m_route = nullptr;
    bool m_repeat = false;
    int m_routeIntervalMs = 1000;
    int m_routeRounds = 0;
    bool m_watching = false;

    QString TraceTarget;
    bool TraceResolving = false;
    // The running worker's stop request; held from its start until FinishTrace.
    std::shared_ptr<WorkerThread::Handle> TraceThread;
    int HopCount = 0;
    int HopNameIndex = 0;
    QStringList TraceHistory;
    // While the pending lookup is being abandoned on purpose, its completion must start no
    // further name lookup.
    bool m_abandoning = false;
    // The lookup of row HopNameIndex was abandoned and nothing has been started since.
    bool m_hopNameAbandoned = false;

    QString m_destination;
    bool m_traceEnabled = true;
    bool m_cancelEnabled = false;
    TraceStatus m_status;
    QString m_shownTarget;
    TraceEnd m_end;
    bool m_cancelled = false;
    QString m_echoError;
    int m_echoErrno = 0;
};
