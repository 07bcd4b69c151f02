// The trace worker.
#include "trace/TVlaknoTrace.h"

#include "trace/TraceEngine.h"

TVlaknoTrace::TVlaknoTrace(TraceEngine *engine, const QString &target, const PingParams &params,
                           EchoOpener opener)
    : m_engine(engine), m_target(target), Params(params), m_opener(std::move(opener))
{}

void TVlaknoTrace::body()
{
    try {
        trace();
    } catch (const TICMPException &e) {
        // No echo could be opened: the panel says why instead of "Starting Trace ...".
        const QString reason = QString::fromLocal8Bit(e.what());
        const int error = e.systemError();
        step([&reason, error](TraceEngine &engine) { engine.EchoOpenFailed(reason, error); });
    } catch (...) {
        // Any other failure ends the trace here; FinishTrace below still gives Trace back.
    }
    step([this](TraceEngine &engine) { engine.FinishTrace(m_reached, m_lastOutcome); });
    Echo.reset();
}

void TVlaknoTrace::trace()
{
    if (!m_opener)
        return;
    Echo = m_opener();
    Echo->SetTarget(m_target);
    Echo->DataSize = Params.Bytes;
    Echo->TimeoutMs = Params.TimeOut;
    Echo->TTL = 1;
    do {
        Echo->SendEcho();
        const int outcome = Echo->Outcome();
        m_lastOutcome = outcome;
        if (!stopRequested())
            step([outcome](TraceEngine &engine) { engine.ShowEchoResult(outcome); });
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
        m_reached = reached(reply.SourceAddress);
        if (!m_reached && Echo->TTL < MaxTTL)
            ++Echo->TTL;
        else
            requestStop();
    } while (!stopRequested());
}

bool TVlaknoTrace::reached(const IpAddress &source) const
{
    // An IPv6 target is reached by a reply from its address, however the text writes it.
    const IpAddress target = Echo->TargetAddress();
    return target.isIPv6() ? source == target : ReplyAddress == m_target;
}

void TVlaknoTrace::step(const std::function<void(TraceEngine &)> &work)
{
    // m_engine is read on the window thread only, where the engine lives and dies.
    const bool ran = handOver([this, &work] {
        if (TraceEngine *engine = m_engine.data())
            work(*engine);
        else
            requestStop();
    });
    if (!ran)
        requestStop();
}
