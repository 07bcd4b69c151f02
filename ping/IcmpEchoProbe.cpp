// The ICMP echo check.
#include "ping/IcmpEchoProbe.h"

void IcmpEchoProbe::prepare(const ProbeSetup &setup)
{
    m_echo->SetTarget(setup.target);
    m_echo->DataSize = qMax(0, setup.bytes);
    m_echo->TimeoutMs = qMax(0, setup.timeoutMs);
    m_echo->PreferIPv6 = setup.preferIPv6;
}

ProbeResult IcmpEchoProbe::request()
{
    m_echo->SendEcho();
    ProbeResult result;
    result.outcome = m_echo->Outcome();
    if (result.answered()) {
        const EchoReply reply = m_echo->LastReply();
        result.from = reply.SourceAddress;
        result.roundTripMs = reply.RoundTripMs;
        result.roundTripUs = reply.RoundTripUs;
    }
    return result;
}

ProbeOpener echoProbes(EchoOpener openEcho)
{
    return [openEcho = std::move(openEcho)](CheckKind) -> std::unique_ptr<Probe> {
        return std::make_unique<IcmpEchoProbe>(openEcho());
    };
}
