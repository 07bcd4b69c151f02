// The ICMP echo check: the echo facility behind the Probe a visit asks.
#pragma once

#include "check/Probe.h"
#include "ping/IcmpEcho.h"

#include <memory>

// Hands each request to its echo instance unchanged; the outcome is the facility's.
class IcmpEchoProbe final : public Probe
{
public:
    explicit IcmpEchoProbe(std::unique_ptr<IcmpEcho> echo) : m_echo(std::move(echo)) {}

    CheckKind kind() const override { return CheckKind::IcmpEcho; }
    void prepare(const ProbeSetup &setup) override;
    ProbeResult request() override;
    IpAddress targetAddress() const override { return m_echo->TargetAddress(); }

    IcmpEcho &echo() const { return *m_echo; }

private:
    std::unique_ptr<IcmpEcho> m_echo;
};

// The probes of every kind of check: ICMP echo over the echo facility openEcho opens (OpenEcho;
// throws TICMPException), the TCP check and the HTTP(S) check (check/).
ProbeOpener echoProbes(EchoOpener openEcho);
