// The TCP check.
#include "check/TcpProbe.h"

#include "check/SocketAddress.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

using namespace CheckOutcome;

namespace {

using Clock = std::chrono::steady_clock;

int microseconds(Clock::duration d)
{
    return int(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
}

// Waits until the connection is made or refused, or the deadline; the errno of a refused one,
// 0 for one made, ETIMEDOUT when the deadline came first.
int awaitConnection(int fd, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec wait{seconds.count(), long((left - seconds).count())};
        pollfd watch{fd, POLLOUT, 0};
        const int ready = ppoll(&watch, 1, &wait, nullptr);
        if (ready < 0 && errno != EINTR)
            return errno;
        if (ready > 0) {
            int error = 0;
            socklen_t length = sizeof error;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                return errno;
            return error;
        }
        if (Clock::now() >= deadline)
            return ETIMEDOUT;
    }
}

} // namespace

void TcpProbe::prepare(const ProbeSetup &setup)
{
    m_target = CheckTarget::parse(setup.target);
    m_timeoutMs = qMax(0, setup.timeoutMs);
    m_preferIPv6 = setup.preferIPv6;
    m_address = {};
}

ProbeResult TcpProbe::request()
{
    ProbeResult result;
    if (!m_target.ok()) {
        result.outcome = m_target.fault;
        return result;
    }
    const Clock::time_point lookupStart = Clock::now();
    const std::optional<SocketAddress> address =
        resolveHost(m_target.host, m_target.port, m_preferIPv6);
    if (!address) {
        m_address = {};
        result.outcome = BadDestination; // as the echo facility says it
        return result;
    }
    if (IpAddress::fromText(m_target.host).isNull())
        result.phases.lookupUs = microseconds(Clock::now() - lookupStart);
    m_address = address->ip;

    const int fd = socket(address->family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        result.outcome = errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM
                             ? NoResources
                             : GeneralFailure;
        return result;
    }
    keepIcmpReports(fd, address->family());
    const Clock::time_point start = Clock::now();
    int error = 0;
    if (::connect(fd, address->address(), address->length) != 0) {
        error = errno;
        if (error == EINPROGRESS || error == EINTR)
            error = awaitConnection(fd, start + std::chrono::milliseconds(m_timeoutMs));
    }
    const Clock::duration handshake = Clock::now() - start;
    if (error == 0) {
        result.from = m_address;
        result.roundTripUs = microseconds(handshake);
        result.roundTripMs =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(handshake).count());
        result.phases.connectUs = result.roundTripUs;
    } else if (error == ETIMEDOUT) {
        result.outcome = TimedOut;
    } else if (const std::optional<IcmpReport> report = takeIcmpReport(fd, address->family())) {
        // The router's or the host's own word on why: its outcome and its address.
        result.outcome = report->outcome != 0 ? report->outcome : TtlExpired;
        result.from = report->from;
    } else {
        result.outcome = connectErrorOutcome(error);
        if (error == ECONNREFUSED)
            result.from = m_address;
    }
    ::close(fd);
    return result;
}
