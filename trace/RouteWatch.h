// A watched route: rounds of echo requests towards one address, one probe per hop and round,
// the hops' figures summed up over the rounds, their addresses' names, what each hop answered
// in the recent rounds, and the damped changes of the route.
#pragma once

#include "common/WorkerThread.h"
#include "lookup/LookupResult.h"
#include "lookup/ResolverBackend.h"
#include "ping/IcmpEcho.h"
#include "ping/PingParams.h"
#include "trace/RouteChanges.h"
#include "trace/RouteStats.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class TWSocket;

// One hop's answer in one round, for the graph of the hop over time.
struct RouteSample
{
    qint64 atMs = 0; // the round's start, ms since the epoch
    bool answered = false;
    int roundTripUs = 0;

    bool operator==(const RouteSample &) const = default;
};

// Everything here runs on the window thread: the commands, the worker's steps (which the
// worker hands over and waits for) and the completions of the watch's own resolver, which
// names every address that answers, once, one at a time. The window gets one roundAdded per
// round.
class RouteWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultIntervalMs = 1000;
    static constexpr int MinIntervalMs = 100;
    static constexpr int MaxIntervalMs = 3600 * 1000;
    // Rounds each hop keeps for its graph: an hour of rounds a second.
    static constexpr int KeptSamples = 3600;

    RouteWatch(std::shared_ptr<ResolverBackend> backend, EchoOpener opener,
               QObject *parent = nullptr);
    ~RouteWatch() override;

    // Starts the rounds towards target (no watch may run): the figures of an earlier watch go.
    // rounds: how many; 0 until stop(). Gives the worker's handle, whose stop flag ends it.
    std::shared_ptr<WorkerThread::Handle> start(const QString &target, const PingParams &params,
                                                int intervalMs, int rounds = 0);
    // Asks the worker to stop after its current probe; the round under way is dropped.
    void stop();
    bool isRunning() const { return m_worker != nullptr; }

    // Rounds in a row that must agree before a hop changes its address, read at each round.
    void setDamping(std::function<int()> damping) { m_damping = std::move(damping); }

    QString target() const { return m_target; }
    int intervalMs() const { return m_intervalMs; }
    const RouteStats &stats() const { return m_stats; }
    const RouteChanges &changes() const { return m_changes; }
    const RouteRound &lastRound() const { return m_lastRound; }
    // The changes the last round made (none mostly).
    const QList<RouteChange> &lastChanges() const { return m_lastChanges; }
    // Hop ttl's answers in the recent rounds that probed it, oldest first.
    QList<RouteSample> samples(int ttl) const { return m_samples.value(ttl - 1); }
    // An address's name lookup is pending or waiting.
    bool isNaming() const;

    // The parts a watch uses; tests give scripted ones. The resolver can be replaced only
    // while nothing is pending on it.
    void setEchoOpener(EchoOpener opener) { m_opener = std::move(opener); }
    void setResolverBackend(std::shared_ptr<ResolverBackend> backend);

    // The worker's steps (window thread, worker waiting).
    void roundDone(const RouteRound &round);
    void echoOpenFailed(const QString &reason, int systemError);
    void finished(bool reached, int lastOutcome);

Q_SIGNALS:
    void started(const QString &target);
    // A round's probes are in the figures (hops may have been added or dropped).
    void roundAdded(const RouteRound &round);
    // Hops whose addresses got a name.
    void hopsNamed(const QList<int> &ttls);
    // The round's changes of the route, when it made any.
    void routeChanged(const QList<RouteChange> &changes);
    // An address's name lookup answered (or failed).
    void lookupDone(const LookupResult &result);
    void echoFailed(const QString &reason, int systemError);
    // The worker has ended: whether the destination answered in the last whole round, and
    // that round's last echo outcome.
    void ended(bool reached, int lastOutcome);

private:
    void makeSocket(std::shared_ptr<ResolverBackend> backend);
    void lookUpNext();
    void nameDone(quint16 errorCode);

    TWSocket *m_socket = nullptr;
    EchoOpener m_opener;
    std::function<int()> m_damping;
    std::shared_ptr<WorkerThread::Handle> m_worker;

    QString m_target;
    int m_intervalMs = DefaultIntervalMs;
    RouteStats m_stats;
    RouteChanges m_changes;
    RouteRound m_lastRound;
    QList<RouteChange> m_lastChanges;
    QList<QList<RouteSample>> m_samples; // index ttl - 1

    QList<IpAddress> m_unnamed; // waiting for their lookup, the one pending first
    QSet<QString> m_asked;      // addresses whose names were asked for, as text
    // The names found, by address text: an address that answers at another hop later (the
    // destination of a round that lost its hop answers one hop further) has its name there too.
    QHash<QString, QString> m_names;
    bool m_naming = false;     // the first of m_unnamed is being looked up
    bool m_abandoning = false; // its completion is being abandoned
};
