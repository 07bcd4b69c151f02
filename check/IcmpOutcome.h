// The outcome codes of ICMP and ICMPv6 error messages, the same for an echo request's answer and
// for a TCP connection's, whose router answers the kernel hands over on the socket's error queue.
#pragma once

#include <cstdint>

namespace IcmpOutcome {

// The outcome code of an ICMP error message: time exceeded in transit is an answer (0); the
// rest are failures.
int ofError(std::uint8_t type, std::uint8_t code);
// The same for an ICMPv6 error message: the hop limit exceeded in transit is an answer (0); the
// rest are failures, on the codes of the ICMP errors that mean the same.
int ofError6(std::uint8_t type, std::uint8_t code);

} // namespace IcmpOutcome
