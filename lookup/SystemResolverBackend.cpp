// Lookups through the system's resolver.
#include "lookup/SystemResolverBackend.h"

#include "lookup/DottedAddress.h"

#include <QUrl>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <system_error>
#include <thread>
#include <vector>

int SystemResolverBackend::start(const LookupRequest &request, LookupReply reply)
{
    try {
        std::thread([request, reply = std::move(reply)] {
            reply(request.kind == LookupRequest::Forward ? forwardLookup(request.text)
                                                         : reverseLookup(request.address));
        }).detach();
    } catch (const std::system_error &e) {
        return e.code().value();
    }
    return 0;
}

LookupAnswer SystemResolverBackend::forwardLookup(const QString &hostName)
{
    // The system would read such a name only up to its NUL and answer for another host.
    if (hostName.contains(QChar(0)))
        return {DnsError::HostNotFound, {}};
    // A name beyond ASCII goes to the system in its ASCII (IDNA) form, the one DNS knows;
    // where it has none, it goes as it is written, for the hosts file.
    QByteArray name;
    for (const QChar c : hostName)
        if (c.unicode() > 0x7F) {
            name = QUrl::toAce(hostName);
            break;
        }
    if (name.isEmpty())
        name = hostName.toUtf8();

    // No AI_ADDRCONFIG: it would refuse every name on a machine, or in a network namespace,
    // whose only IPv4 address is on loopback.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo *list = nullptr;
    const int rc = getaddrinfo(name.constData(), nullptr, &hints, &list);
    if (rc != 0)
        return {errorOfGetAddrInfo(rc), {}};

    // getaddrinfo repeats each address once per socket type; keep the first of each.
    LookupAnswer answer;
    std::vector<quint32> seen;
    for (const addrinfo *ai = list; ai; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || ai->ai_addrlen < sizeof(sockaddr_in))
            continue;
        const quint32 address =
            ntohl(reinterpret_cast<const sockaddr_in *>(ai->ai_addr)->sin_addr.s_addr);
        if (std::find(seen.begin(), seen.end(), address) != seen.end())
            continue;
        seen.push_back(address);
        answer.results.append(DottedAddress::format(address));
    }
    freeaddrinfo(list);
    return answer;
}

LookupAnswer SystemResolverBackend::reverseLookup(quint32 address)
{
    in_addr raw{};
    raw.s_addr = htonl(address);
    std::vector<char> buffer(1024);
    hostent entry{};
    hostent *found = nullptr;
    int hErrno = 0;
    int rc = 0;
    while ((rc = gethostbyaddr_r(&raw, sizeof raw, AF_INET, &entry, buffer.data(), buffer.size(),
                                 &found, &hErrno)) == ERANGE &&
           buffer.size() < 1024 * 1024)
        buffer.resize(buffer.size() * 2);
    if (rc != 0 || !found)
        return {errorOfHErrno(hErrno), {}};

    LookupAnswer answer;
    answer.results.append(QString::fromUtf8(found->h_name));
    for (char **alias = found->h_aliases; alias && *alias; ++alias)
        if (**alias)
            answer.results.append(QString::fromUtf8(*alias));
    return answer;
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
