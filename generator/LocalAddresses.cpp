// The machine's own addresses and Local IP's reading of them.
#include "generator/LocalAddresses.h"

#include "common/SettingsValues.h"

#include <QStringView>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Generator {

// The two failures differ for the caller: without a host name this throws, while a name the
// resolver cannot answer gives an empty list.
QStringList LocalAddressList()
{
    char name[256] = {};
    // The last byte is held back and stays zero, so the name is terminated even if the system cuts
    // it short.
    if (gethostname(name, sizeof name - 1) != 0) {
        // The error number is saved first, since building the message may change errno.
        const int error = errno;
        throw LocalAddressError(std::string("Unable to obtain the host name: ") +
                                std::strerror(error));
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One answer per address instead of one per socket type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    QStringList addresses;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0)
        return addresses;
    for (const addrinfo *item = found; item; item = item->ai_next) {
        if (item->ai_family != AF_INET || !item->ai_addr)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto *address = reinterpret_cast<const sockaddr_in *>(item->ai_addr);
        if (!inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
            continue;
        const QString dotted = QString::fromLatin1(text);
        // A name listed twice in the hosts file gives its address twice.
        if (!addresses.contains(dotted))
            addresses.append(dotted);
    }
    freeaddrinfo(found);
    return addresses;
}

// This asks the interfaces directly, not the resolver, and a failure gives an empty list instead
// of an exception.
QStringList LocalIPv6AddressList()
{
    QStringList addresses;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs *item = list; item; item = item->ifa_next) {
        // An interface may be listed without an address, so the pointer is tested before its
        // family is read.
        if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET6)
            continue;
        const auto *address = reinterpret_cast<const sockaddr_in6 *>(item->ifa_addr);
        if (IN6_IS_ADDR_LOOPBACK(&address->sin6_addr))
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (!inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text))
            continue;
        QString line = QString::fromLatin1(text);
        char name[IF_NAMESIZE] = {};
        // A link-local address is unique only on its own link, so the interface name is needed to
        // use it. When the index has no name, the address is listed bare.
        if (IN6_IS_ADDR_LINKLOCAL(&address->sin6_addr) && address->sin6_scope_id != 0 &&
            if_indextoname(address->sin6_scope_id, name))
            line += QLatin1Char('%') + QString::fromLocal8Bit(name);
        // Compared with the suffix in place, so the same link-local address on two interfaces
        // keeps both lines.
        if (!addresses.contains(line))
            addresses.append(line);
    }
    freeifaddrs(list);
    return addresses;
}

LocalIpOutcome readLocalAddresses(const QStringList &addresses)
{
    LocalIpOutcome outcome;
    auto &fields = outcome.fields;
    // Returns false, with the error noted, when the piece is no number.
    const auto setField = [&outcome](int field, QStringView piece) {
        const std::optional<int> number = SettingsValues::parseInteger(piece, false);
        if (!number) {
            outcome.error = QLatin1Char('\'') + piece.toString() +
                            QStringLiteral("' is not a valid integer value");
            return false;
        }
        // Out-of-range numbers stop at the nearest end, 300 at 255 and -5 at 0, unlike the mask
        // text, where the low 8 bits count.
        outcome.fields[field] = std::clamp(*number, 0, 255);
        return true;
    };
    for (const QString &address : addresses) {
        if (address != QLatin1String("127.0.0.1"))
            outcome.lines.append(address);
        QStringView rest(address);
        bool passedOver = false;
        for (int field = 0; field < 3; ++field) {
            const qsizetype dot = rest.indexOf(u'.');
            // The pieces before the gap have already been stored: "10.5" sets the first field to
            // 10 and leaves the others as earlier addresses set them.
            if (dot < 1) {
                passedOver = true;
                break;
            }
            // A bad number ends the whole reading, not just this address, whose line has already
            // been added.
            if (!setField(field, rest.first(dot)))
                return outcome;
            rest = rest.sliced(dot + 1);
        }
        if (passedOver)
            continue;
        // Copied before the fourth piece is read, so if that piece fails, the third and fifth
        // fields are new while the fourth and sixth keep their earlier values.
        fields[4] = fields[2];
        if (!setField(3, rest))
            return outcome;
        fields[5] = fields[3];
    }
    return outcome;
}

} // namespace Generator
