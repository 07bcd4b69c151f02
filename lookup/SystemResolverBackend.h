// Lookups through the system's resolver (glibc), each on a short-lived thread of its own.
#pragma once

#include "lookup/ResolverBackend.h"

// Each lookup runs on a detached thread that holds only the request and the reply function,
// so that one still blocked in the system's resolver after its lookup was abandoned touches
// nothing of the resolver and holds up nobody, not even the program's exit.
class SystemResolverBackend : public ResolverBackend
{
public:
    int start(const LookupRequest &request, LookupReply reply) override;

    // The blocking lookups themselves, on the calling thread.
    // Forward: every address of the name of one family (getaddrinfo), in the system's order,
    // each once: its IPv4 ones, or its IPv6 ones when it has none of IPv4; with ipv6 the other
    // way round.
    static LookupAnswer forwardLookup(const QString &hostName, bool ipv6 = false);
    // Reverse: the official name, then the non-empty aliases (gethostbyaddr_r).
    static LookupAnswer reverseLookup(quint32 address);
    static LookupAnswer reverseLookup(const IpAddress::Bytes6 &address);

    // The system's failures in the Winsock numbering: not found 11001, try again 11002
    // (also for a passing lack of memory), no data 11004, everything else 11003.
    static quint16 errorOfGetAddrInfo(int eaiCode);
    static quint16 errorOfHErrno(int hErrno);
};
