// The machine's own addresses and how Local IP reads them into the octet fields.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <stdexcept>

namespace Generator {

// An error that ends Local IP; what() is the text for the user, in UTF-8.
class LocalAddressError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The IPv4 addresses the system resolver gives for this machine's host name, in its order,
// each once, as dotted text. Empty when the name resolves to nothing; throws
// LocalAddressError when the host name cannot be obtained.
QStringList LocalAddressList();

// The IPv6 addresses of this machine's interfaces, loopback left out, in the system's order,
// each once, as the system's formatter writes them; a link-local one with '%' and the name of
// its interface.
QStringList LocalIPv6AddressList();

// What Local IP does with the addresses after its first two lines.
struct LocalIpOutcome
{
    // The lines it appends: every address except "127.0.0.1", up to the one that failed.
    QStringList lines;
    // The last value given to RxSpinEdit1..6, clamped to 0..255 as the fields clamp it;
    // fields no address reached stay without a value.
    std::array<std::optional<int>, 6> fields;
    // Non-empty when a piece of an address was not a number: Local IP ends there with this
    // text as its error, the fields set before keeping their values.
    QString error;
};

// Reads each address piece by piece: three pieces ended by a dot (an address whose next dot
// is missing or stands first is passed over, keeping the fields it has set), then the rest
// as the fourth. The third value goes to the fifth field too, the fourth to the sixth.
LocalIpOutcome readLocalAddresses(const QStringList &addresses);

} // namespace Generator
