// The trace worker.
#include "trace/TVlaknoTrace.h"

#include "trace/TraceEngine.h"

// Traces a route once, one echo per time-to-live, on the worker's thread. Each answer is handed to
// the engine as a hop row before the next echo goes out. The loop ends when the destination
// answers, an attempt fails, MaxTTL has been tried or a stop is requested; body then reports the
// result.
TVlaknoTrace::TVlaknoTrace(TraceEngine *engine, const QString &target, const PingParams &params,
                           EchoOpener opener)
    : EchoWorker(engine), m_target(target), Params(params), m_opener(std::move(opener))
{}

void TVlaknoTrace::body()
{
    guarded([this] { trace(); }, &TraceEngine::EchoOpenFailed);
    step([this](TraceEngine &engine) { engine.FinishTrace(m_reached, m_lastOutcome); });
    Echo.reset();
}

void TVlaknoTrace::trace()
{
    Echo = openEcho(m_opener, m_target, Params);
    if (!Echo)
        return;
    Echo->TTL = 1;
    do {
        Echo->SendEcho();
        const int outcome = Echo->Outcome();
        m_lastOutcome = outcome;
        if (!stopRequested())
            step([outcome](TraceEngine &engine) { engine.ShowEchoResult(outcome); });
        // A single failed attempt ends the trace; continue jumps to the loop condition, which sees
        // the stop just requested.
        if (outcome != EchoOutcome::NoError) {
            requestStop();
            continue;
        }
        const EchoReply reply = Echo->LastReply();
        ReplyAddress = reply.SourceAddress.text();
        const int ttl = Echo->TTL;
        step([&](TraceEngine &engine) {
            engine.AddHopRow(ttl, reply.SourceAddress, reply.RoundTripMs, reply.RoundTripUs,
                             outcome);
        });
        m_reached = isTarget(*Echo, m_target, reply.SourceAddress);
        // At 63 the trace goes on to 64; at 64 it stops, answered by the destination or not.
        if (!m_reached && Echo->TTL < MaxTTL)
            ++Echo->TTL;
        else
            requestStop();
    } while (!stopRequested());
}

bool TVlaknoTrace::isTarget(const IcmpEcho &echo, const QString &target, const IpAddress &source)
{
    const IpAddress address = echo.TargetAddress();
    return address.isIPv6() ? source == address : source.text() == target;
}
