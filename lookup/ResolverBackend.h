// What the resolver asks of the system: one blocking name or address lookup at a time, run
// wherever the backend likes, answered through a reply function.
#pragma once

#include "iplist/IpAddress.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

// Completion numbers in the Winsock numbering, the only form the program shows.
namespace DnsError {
constexpr quint16 Abandoned = 10004;       // WSAEINTR: the lookup was cancelled
constexpr quint16 InvalidArgument = 10022; // WSAEINVAL: the resolver refused the text
constexpr quint16 HostNotFound = 11001;    // WSAHOST_NOT_FOUND
constexpr quint16 TryAgain = 11002;        // WSATRY_AGAIN
constexpr quint16 NoRecovery = 11003;      // WSANO_RECOVERY
constexpr quint16 NoData = 11004;          // WSANO_DATA: the name exists without an address
} // namespace DnsError

struct LookupRequest
{
    enum Kind { Forward, Reverse };
    Kind kind = Forward;
    // The text as the caller gave it: the host name of a forward lookup, the dotted text of a
    // reverse one.
    QString text;
    // Reverse lookups only: the parsed IPv4 address, host byte order.
    quint32 address = 0;
    // Forward: the name's IPv6 addresses are asked first, its IPv4 ones only when it has none
    // (when false, the other way round). Reverse: the address is address6, asked under ip6.arpa.
    bool ipv6 = false;
    IpAddress::Bytes6 address6{};
};

struct LookupAnswer
{
    quint16 ErrCode = 0;
    // ErrCode 0 only: addresses in the system formatter's form, of one family (forward), or the
    // official name and then the aliases (reverse).
    QStringList results;
};

// May be called from any thread, inside ResolverBackend::start or later, at most once.
using LookupReply = std::function<void(const LookupAnswer &)>;

class ResolverBackend
{
public:
    virtual ~ResolverBackend() = default;

    // Starts a lookup and returns 0, or returns the system's error number when it cannot
    // start one (reply is then never called). Called on the window thread.
    virtual int start(const LookupRequest &request, LookupReply reply) = 0;
};
