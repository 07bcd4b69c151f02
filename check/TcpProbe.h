// The TCP check: one connection to the entry's port per request, its handshake the round trip.
#pragma once

#include "check/Probe.h"
#include "iplist/CheckTarget.h"

// Each request resolves a name afresh (as the connection is fresh too), opens a non-blocking
// socket, connects and waits at most the Setup timeout, then closes the connection. Outcomes:
// answered (connected); "Connection refused" (the host reset it); "Request timed out";
// unreachable as the router's or the host's ICMP message says it ("Destination host
// unreachable", ..., with who sent it), or as the system says it; "Bad Destination" for a name
// that cannot be resolved; the entry's fault ("No port", ...) with nothing sent.
class TcpProbe final : public Probe
{
public:
    CheckKind kind() const override { return CheckKind::Tcp; }
    void prepare(const ProbeSetup &setup) override;
    ProbeResult request() override;
    IpAddress targetAddress() const override { return m_address; }

private:
    CheckTarget m_target;
    int m_timeoutMs = 1000;
    bool m_preferIPv6 = false;
    IpAddress m_address;
};
