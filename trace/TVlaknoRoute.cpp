// The worker of a watched route.
#include "trace/TVlaknoRoute.h"

#include "trace/RouteWatch.h"
#include "trace/TVlaknoTrace.h"

#include <QDateTime>

// Probes a route in rounds. body runs watch, which opens the echo, has probeRound fill one round
// at a time, hands it to the window thread and waits until the next is due. m_destinationTtl
// carries over between rounds and decides how far a later one probes.
TVlaknoRoute::TVlaknoRoute(RouteWatch *watch, const QString &target, const PingParams &params,
                           int intervalMs, int rounds, EchoOpener opener)
    : EchoWorker(watch), m_target(target), Params(params), m_intervalMs(intervalMs),
      m_rounds(rounds), m_opener(std::move(opener))
{}

void TVlaknoRoute::body()
{
    guarded([this] { watch(); }, &RouteWatch::echoOpenFailed);
    step([this](RouteWatch &watch) { watch.finished(m_reached, m_lastOutcome); });
    Echo.reset();
}

void TVlaknoRoute::watch()
{
    Echo = openEcho(m_opener, m_target, Params);
    if (!Echo)
        return;
    for (int number = 1; !stopRequested() && (m_rounds == 0 || number <= m_rounds); ++number) {
        const Clock::time_point started = Clock::now();
        RouteRound round;
        round.number = number;
        // Wall-clock time only stamps the round; the pacing uses the steady clock, so a changed
        // system time does not shift it.
        round.startedMs = QDateTime::currentMSecsSinceEpoch();
        if (!probeRound(round))
            return;
        m_reached = round.reachedTtl() > 0;
        m_lastOutcome =
            round.probes.isEmpty() ? EchoOutcome::NoError : round.probes.constLast().outcome;
        step([&round](RouteWatch &watch) { watch.roundDone(round); });
        // Leaving before the pause lets the end follow the last round without another interval.
        if (m_rounds != 0 && number == m_rounds)
            return;
        // With an interval of 1000 ms, a round that took 300 ms is followed by a wait of about 700
        // ms.
        if (!pauseUntil(started + std::chrono::milliseconds(m_intervalMs)))
            return;
    }
}

bool TVlaknoRoute::probeRound(RouteRound &round)
{
    int silent = 0;
    for (int ttl = 1; ttl <= TVlaknoTrace::MaxTTL; ++ttl) {
        Echo->TTL = ttl;
        Echo->SendEcho();
        if (stopRequested())
            return false;
        RouteProbe probe;
        probe.ttl = ttl;
        probe.outcome = Echo->Outcome();
        if (probe.answered()) {
            const EchoReply reply = Echo->LastReply();
            probe.address = reply.SourceAddress;
            probe.roundTripUs = reply.RoundTripUs;
            probe.reached = TVlaknoTrace::isTarget(*Echo, m_target, reply.SourceAddress);
        }
        round.probes.append(probe);
        if (probe.reached) {
            // The hops beyond the destination are not probed.
            m_destinationTtl = ttl;
            return true;
        }
        silent = probe.answered() ? 0 : silent + 1;
        // The destination's own hop went unanswered this round: what lies beyond it is the
        // destination again. A router answering there means the route grew longer.
        if (ttl == m_destinationTtl && !probe.answered())
            return true;
        // While m_destinationTtl is 0, silence at 1 to 5 ends the round at 5. Once it is 12,
        // silence at 3 to 7 does not, because ttl must reach 12 first.
        if (silent >= MaxUnknown && ttl >= m_destinationTtl)
            return true;
    }
    return true;
}

bool TVlaknoRoute::pauseUntil(Clock::time_point until)
{
    return !waitForStop(until);
}
