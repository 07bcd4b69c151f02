// Lookups through the system's resolver.
#include "lookup/SystemResolverBackend.h"

#include <QUrl>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <system_error>
#include <thread>
#include <vector>

namespace {

bool noAddressOfFamily(int eaiCode)
{
    return eaiCode == EAI_NONAME || eaiCode == EAI_NODATA || eaiCode == EAI_ADDRFAMILY;
}

// The name as the system is asked for it: a name beyond ASCII in its ASCII (IDNA) form, the
// one DNS knows; where it has none, as it is written, for the hosts file.
QByteArray systemName(const QString &hostName)
{
    for (const QChar c : hostName)
        if (c.unicode() > 0x7F) {
            const QByteArray ace = QUrl::toAce(hostName);
            if (!ace.isEmpty())
                return ace;
            break;
        }
    return hostName.toUtf8();
}

// The addresses of one family of the name, or getaddrinfo's failure.
int addressesOf(const QByteArray &name, int family, QStringList &results)
{
    // No AI_ADDRCONFIG: it would refuse every name on a machine, or in a network namespace,
    // whose only IPv4 address is on loopback.
    addrinfo hints{};
    hints.ai_family = family;
    addrinfo *list = nullptr;
    const int rc = getaddrinfo(name.constData(), nullptr, &hints, &list);
    if (rc != 0)
        return rc;
    // getaddrinfo repeats each address once per socket type; keep the first of each.
    for (const addrinfo *ai = list; ai; ai = ai->ai_next) {
        IpAddress address;
        if (ai->ai_family == AF_INET && family == AF_INET &&
            ai->ai_addrlen >= sizeof(sockaddr_in)) {
            address = IpAddress::fromIPv4(
                ntohl(reinterpret_cast<const sockaddr_in *>(ai->ai_addr)->sin_addr.s_addr));
        } else if (ai->ai_family == AF_INET6 && family == AF_INET6 &&
                   ai->ai_addrlen >= sizeof(sockaddr_in6)) {
            IpAddress::Bytes6 bytes;
            std::memcpy(bytes.data(),
                        &reinterpret_cast<const sockaddr_in6 *>(ai->ai_addr)->sin6_addr,
                        bytes.size());
            address = IpAddress::fromIPv6(bytes);
        } else {
            continue;
        }
        const QString text = address.text();
        if (!results.contains(text))
            results.append(text);
    }
    freeaddrinfo(list);
    return 0;
}

template <typename Address> LookupAnswer reverseOf(const Address &raw, int family)
{
    std::vector<char> buffer(1024);
    hostent entry{};
    hostent *found = nullptr;
    int hErrno = 0;
    int rc = 0;
    while ((rc = gethostbyaddr_r(&raw, sizeof raw, family, &entry, buffer.data(), buffer.size(),
                                 &found, &hErrno)) == ERANGE &&
           buffer.size() < 1024 * 1024)
        buffer.resize(buffer.size() * 2);
    if (rc != 0 || !found)
        return {SystemResolverBackend::errorOfHErrno(hErrno), {}};

    LookupAnswer answer;
    answer.results.append(QString::fromUtf8(found->h_name));
    for (char **alias = found->h_aliases; alias && *alias; ++alias)
        if (**alias)
            answer.results.append(QString::fromUtf8(*alias));
    return answer;
}

} // namespace

int SystemResolverBackend::start(const LookupRequest &request, LookupReply reply)
{
    try {
        std::thread([request, reply = std::move(reply)] {
            if (request.kind == LookupRequest::Forward)
                reply(forwardLookup(request.text, request.ipv6));
            else if (request.ipv6)
                reply(reverseLookup(request.address6));
            else
                reply(reverseLookup(request.address));
        }).detach();
    } catch (const std::system_error &e) {
        return e.code().value();
    }
    return 0;
}

LookupAnswer SystemResolverBackend::forwardLookup(const QString &hostName, bool ipv6)
{
    // The system would read such a name only up to its NUL and answer for another host.
    if (hostName.contains(QChar(0)))
        return {DnsError::HostNotFound, {}};
    const QByteArray name = systemName(hostName);
    LookupAnswer answer;
    const int first = ipv6 ? AF_INET6 : AF_INET;
    int rc = addressesOf(name, first, answer.results);
    if (noAddressOfFamily(rc) &&
        addressesOf(name, first == AF_INET ? AF_INET6 : AF_INET, answer.results) == 0)
        rc = 0;
    if (rc != 0)
        return {errorOfGetAddrInfo(rc), {}};
    return answer;
}

LookupAnswer SystemResolverBackend::reverseLookup(quint32 address)
{
    in_addr raw{};
    raw.s_addr = htonl(address);
    return reverseOf(raw, AF_INET);
}

LookupAnswer SystemResolverBackend::reverseLookup(const IpAddress::Bytes6 &address)
{
    in6_addr raw{};
    std::memcpy(&raw, address.data(), sizeof raw);
    return reverseOf(raw, AF_INET6);
}

quint16 SystemResolverBackend::errorOfGetAddrInfo(int eaiCode)
{
    switch (eaiCode) {
    case EAI_NONAME:
        return DnsError::HostNotFound;
    case EAI_AGAIN:
    case EAI_MEMORY:
        return DnsError::TryAgain;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return DnsError::NoData;
    default:
        return DnsError::NoRecovery; // EAI_FAIL, EAI_SYSTEM and the rest
    }
}

quint16 SystemResolverBackend::errorOfHErrno(int hErrno)
{
    switch (hErrno) {
    case HOST_NOT_FOUND:
        return DnsError::HostNotFound;
    case TRY_AGAIN:
        return DnsError::TryAgain;
    case NO_DATA:
        return DnsError::NoData;
    default:
        return DnsError::NoRecovery; // NO_RECOVERY, NETDB_INTERNAL (a system failure)
    }
}
