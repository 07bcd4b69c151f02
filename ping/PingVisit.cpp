// One visit of a host.
#include "ping/PingVisit.h"

#include "check/Probe.h"
#include "ping/IcmpEcho.h"

#include <QDateTime>

HostVisit PingVisit(Probe &probe, const HostVisit &before, const PingParams &params,
                    const std::function<bool()> &stopRequested)
{
    // A Per below one (typed, not yet corrected by its field) would never end the visit.
    const int per = qMax(1, params.Per);
    HostVisit visit;
    visit.check = probe.kind();
    visit.status = before.status;
    visit.statusValue = before.statusValue;
    int k = 0;
    do {
        ++k;
        const ProbeResult reply = probe.request();
        ++visit.requests;
        visit.phases = reply.phases;
        visit.httpStatus = reply.httpStatus;
        if (reply.certExpiry != 0)
            visit.certExpiry = reply.certExpiry;
        if (const int outcome = reply.outcome; outcome != EchoOutcome::NoError) {
            ++visit.bad;
            visit.failure = outcome;
            visit.failureFrom = reply.from;
            visit.status = HostVisit::Status::Failure;
            visit.statusValue = outcome;
            if (visit.bad > params.PerBad)
                k = per;
        } else {
            // A reply from another address is bad but never ends the visit early, and its
            // time still goes into the sum.
            visit.replyFrom = reply.from;
            if (reply.from == probe.targetAddress()) {
                ++visit.good;
                visit.ownRoundTripsUs.append(reply.roundTripUs);
            } else {
                ++visit.bad;
            }
            visit.sumMs += reply.roundTripMs;
            visit.minMs =
                visit.minMs < 0 ? reply.roundTripMs : qMin(visit.minMs, reply.roundTripMs);
            visit.maxMs = qMax(visit.maxMs, reply.roundTripMs);
            visit.sumUs += reply.roundTripUs;
            visit.minUs =
                visit.minUs < 0 ? reply.roundTripUs : qMin(visit.minUs, reply.roundTripUs);
            visit.maxUs = qMax(visit.maxUs, reply.roundTripUs);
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
    visit.target = probe.targetAddress();
    visit.whenMs = QDateTime::currentMSecsSinceEpoch();
    return visit;
}

HostVisit::Verdict visitVerdict(int percent, int statusLimit)
{
    return percent < statusLimit ? HostVisit::Verdict::Bad : HostVisit::Verdict::Good;
}
