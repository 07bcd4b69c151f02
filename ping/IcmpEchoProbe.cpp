// The ICMP echo check.
#include "ping/IcmpEchoProbe.h"

#include "check/HttpProbe.h"
#include "check/TcpProbe.h"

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
    const EchoReply reply = m_echo->LastReply();
    // A failure's source is the router that reported it, when one did.
    result.from = reply.SourceAddress;
    if (result.answered()) {
        result.roundTripMs = reply.RoundTripMs;
        result.roundTripUs = reply.RoundTripUs;
    }
    return result;
}

ProbeOpener echoProbes(EchoOpener openEcho)
{
    return [openEcho = std::move(openEcho)](CheckKind kind) -> std::unique_ptr<Probe> {
        switch (kind) {
        case CheckKind::IcmpEcho:
            break;
        case CheckKind::Tcp:
            return std::make_unique<TcpProbe>();
        case CheckKind::Http:
        case CheckKind::Https:
            return std::make_unique<HttpProbe>();
        }
        return std::make_unique<IcmpEchoProbe>(openEcho());
    };
}
