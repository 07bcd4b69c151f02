// The worker of a watched route: rounds of echo requests towards one address, one per
// time-to-live, a round every interval.
#pragma once

#include "ping/IcmpEcho.h"
#include "ping/PingParams.h"
#include "trace/EchoWorker.h"
#include "trace/RouteStats.h"

#include <QString>
#include <chrono>
#include <memory>

class RouteWatch;

// Threading contract: created and started on the window thread; the body runs on the worker's
// own thread and touches only the fields below and its own echo instance. A round's probes
// are made here and handed over, whole, to the window thread in one step (roundDone), while
// the worker waits; so are the failure to open the echo and the end. The watch is reached
// only inside those steps, and only while it still exists. The stop request is the handle's
// atomic flag, read after each probe; the pause between rounds wakes at once for it.
class TVlaknoRoute final : public EchoWorker<RouteWatch>
{
public:
    // Silent hops in a row beyond the destination's known hop that end a round, as mtr's
    // --max-unknown does; before the destination has answered, beyond the last hop probed.
    static constexpr int MaxUnknown = 5;

    // rounds: how many to make; 0 until stopped. intervalMs: from the start of one round to
    // the start of the next (a round that takes longer is followed at once).
    TVlaknoRoute(RouteWatch *watch, const QString &target, const PingParams &params, int intervalMs,
                 int rounds, EchoOpener opener);

protected:
    void body() override;

private:
    using Clock = std::chrono::steady_clock;

    void watch();
    // The probes of one round; false when a stop cut it short (its probes are dropped, so
    // that every hop's figures are of whole rounds).
    bool probeRound(RouteRound &round);
    // Waits until the time without waking in between; false when a stop came first.
    bool pauseUntil(Clock::time_point until);

    const QString m_target;
    const PingParams Params; // Bytes and TimeOut
    const int m_intervalMs;
    const int m_rounds;
    const EchoOpener m_opener;
    std::unique_ptr<IcmpEcho> Echo;
    // The TTL at which the destination last answered; 0 before it did.
    int m_destinationTtl = 0;
    // What the end tells: whether the destination answered in the last whole round, and that
    // round's last outcome.
    bool m_reached = false;
    int m_lastOutcome = EchoOutcome::NoError;
};
