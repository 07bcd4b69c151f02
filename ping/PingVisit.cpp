// One visit of a host.
#include "ping/PingVisit.h"

#include "ping/IcmpEcho.h"

#include <QDateTime>

HostVisit PingVisit(IcmpEcho &echo, const HostVisit &before, const PingParams &params,
                    const std::function<bool()> &stopRequested)
{
    // A Per below one (typed, not yet corrected by its field) would never end the visit.
    const int per = qMax(1, params.Per);
    HostVisit visit;
    visit.status = before.status;
    visit.statusValue = before.statusValue;
    int k = 0;
    do {
        ++k;
        echo.SendEcho();
        ++visit.requests;
        if (const int outcome = echo.Outcome(); outcome != EchoOutcome::NoError) {
            ++visit.bad;
            visit.failure = outcome;
            visit.status = HostVisit::Status::Failure;
            visit.statusValue = outcome;
            if (visit.bad > params.PerBad)
                k = per;
        } else {
            // A reply from another address is bad but never ends the visit early, and its
            // time still goes into the sum.
            const EchoReply reply = echo.LastReply();
            visit.replyFrom = reply.SourceAddress;
            if (reply.SourceAddress == echo.TargetAddress()) {
                ++visit.good;
                visit.ownRoundTripsUs.append(reply.RoundTripUs);
            } else {
                ++visit.bad;
            }
            visit.sumMs += reply.RoundTripMs;
            visit.minMs =
                visit.minMs < 0 ? reply.RoundTripMs : qMin(visit.minMs, reply.RoundTripMs);
            visit.maxMs = qMax(visit.maxMs, reply.RoundTripMs);
            visit.sumUs += reply.RoundTripUs;
            visit.minUs =
                visit.minUs < 0 ? reply.RoundTripUs : qMin(visit.minUs, reply.RoundTripUs);
            visit.maxUs = qMax(visit.maxUs, reply.RoundTripUs);
        }
    } while (k < per && !stopRequested());

    const int percent = visit.percent();
    if (visit.bad == 0) {
        visit.status = HostVisit::Status::Ok;
        visit.statusValue = 0;
    } else if (visit.good > 0) {
        visit.status = HostVisit::Status::Share;
        visit.statusValue = percent;
    }
    visit.target = echo.TargetAddress();
    visit.whenMs = QDateTime::currentMSecsSinceEpoch();
    return visit;
}

HostVisit::Verdict visitVerdict(int percent, int statusLimit)
{
    return percent < statusLimit ? HostVisit::Verdict::Bad : HostVisit::Verdict::Good;
}
