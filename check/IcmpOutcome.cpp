// The outcome codes of ICMP and ICMPv6 error messages.
#include "check/IcmpOutcome.h"

namespace IcmpOutcome {

int ofError(std::uint8_t type, std::uint8_t code)
{
    switch (type) {
    case 11:                          // time exceeded
        return code == 0 ? 0 : 11014; // in transit: a router's answer; else reassembly
    case 12:                          // parameter problem
        return 11015;
    case 3: // destination unreachable
        break;
    default:
        return 11050;
    }
    switch (code) {
    case 0:  // network
    case 6:  // network unknown
    case 9:  // network administratively prohibited
    case 11: // network unreachable for this service type
        return 11002;
    case 2: // protocol
        return 11004;
    case 3: // port
        return 11005;
    case 4: // fragmentation needed but not allowed
        return 11009;
    case 5: // source route failed
        return 11012;
    default: // host, host unknown or isolated, prohibited by a filter, precedence
        return 11003;
    }
}

int ofError6(std::uint8_t type, std::uint8_t code)
{
    switch (type) {
    case 3:                           // time exceeded
        return code == 0 ? 0 : 11014; // hop limit in transit: a router's answer; else reassembly
    case 2:                           // packet too big
        return 11009;
    case 4:                               // parameter problem
        return code == 1 ? 11004 : 11015; // an unknown next header is the protocol's absence
    case 1:                               // destination unreachable
        break;
    default:
        return 11050;
    }
    switch (code) {
    case 0: // no route to the destination
    case 2: // beyond the scope of the source address
    case 6: // reject route
        return 11002;
    case 4: // port
        return 11005;
    case 7: // error in the source routing header
        return 11012;
    default: // address unreachable, prohibited, source address failed policy, the rest
        return 11003;
    }
}

} // namespace IcmpOutcome
