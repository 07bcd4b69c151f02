// The machine's limit for a pass: a bare prober with nothing of the program in it but the
// writer of the request's bytes (no Qt, no echo layer, no results). threads threads take the next
// host from one counter and send it per echo requests, each after the reply to the one before (or
// its timeout), as a pass does; a reply is read no further than its type, id and sequence. Prints
// the wall time of each run and their median.
//
//   bench_probe dgram|raw [hosts] [threads] [per] [timeout-ms] [runs]
//
// dgram: each thread its own datagram ICMP socket; the kernel hands it its own replies.
// raw: done as well as raw ICMP sockets can be: one receiving socket for the whole process,
// whose kernel type filter lets only echo replies in, so each reply is copied once; one
// receiving thread reads them in batches and wakes the thread whose echo id the reply
// carries. Each thread sends on a raw socket of its own whose type filter lets nothing in
// (senders on one shared socket queue for its lock) and sleeps on a futex of its own until
// its reply or its timeout.
//
// Hosts are 127.1.0.0 upwards. Meant to run in a network namespace of its own (see all.sh),
// where every one of them is the namespace's own loopback.
#include "ping/IcmpPacket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <linux/futex.h>
#include <linux/icmp.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t HeaderSize = IcmpPacket::HeaderSize;
constexpr std::size_t DataSize = 32; // the program's default Bytes
constexpr std::size_t RequestSize = HeaderSize + DataSize;

struct Settings
{
    bool raw = false;
    int hosts = 65536;
    int threads = 128;
    int per = 4;
    int timeoutMs = 1000;
    int runs = 3;
};

int argument(int argc, char **argv, int index, int fallback)
{
    return argc > index ? std::atoi(argv[index]) : fallback;
}

std::uint32_t hostAddress(int i)
{
    return htonl(127u << 24 | 1u << 16 | std::uint32_t(i));
}

bool sendRequest(int fd, const std::uint8_t *request, std::uint32_t address)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    ssize_t sent;
    do {
        sent =
            sendto(fd, request, RequestSize, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    } while (sent < 0 && errno == EINTR);
    return sent == ssize_t(RequestSize);
}

int msLeft(Clock::time_point deadline)
{
    const auto left = deadline - Clock::now();
    return left <= Clock::duration::zero()
               ? 0
               : int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// One thread of the datagram probe: its own socket, one request at a time.
int datagramThread(const Settings &s, std::atomic<int> &next)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        std::perror("datagram ICMP socket");
        return 0;
    }
    std::uint8_t request[RequestSize];
    std::uint8_t reply[1024];
    std::uint16_t sequence = 0;
    int good = 0;
    for (int host = next++; host < s.hosts; host = next++) {
        int answered = 0;
        for (int r = 0; r < s.per; ++r) {
            // The kernel puts the socket's own id into the request.
            IcmpPacket::writeEchoRequest(request, 0, ++sequence, DataSize);
            if (!sendRequest(fd, request, hostAddress(host)))
                continue;
            const Clock::time_point deadline =
                Clock::now() + std::chrono::milliseconds(s.timeoutMs);
            for (;;) {
                pollfd watch{fd, POLLIN, 0};
                if (poll(&watch, 1, msLeft(deadline)) <= 0)
                    break;
                const ssize_t size = recv(fd, reply, sizeof reply, MSG_DONTWAIT);
                if (size >= ssize_t(HeaderSize) && reply[0] == ICMP_ECHOREPLY &&
                    (reply[6] << 8 | reply[7]) == sequence) {
                    ++answered;
                    break;
                }
            }
        }
        good += answered == s.per;
    }
    close(fd);
    return good;
}

// What the receiving thread of the raw probe hands to a sending thread: the sequence of the
// request it waits for, and the sequence of the last reply that came. The sender sleeps on
// `answered` with a futex.
struct alignas(64) RawSlot
{
    std::atomic<std::uint32_t> expected{0};
    std::atomic<std::uint32_t> answered{0};
};

long futex(std::atomic<std::uint32_t> &word, int op, std::uint32_t value, const timespec *timeout)
{
    return syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(&word), op, value, timeout, nullptr,
                   0);
}

class RawProbe
{
public:
    RawProbe(const Settings &s) : m_settings(s), m_slots(std::size_t(s.threads))
    {
        m_fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (m_fd < 0) {
            std::perror("raw ICMP socket");
            std::exit(1);
        }
        icmp_filter types{};
        types.data = ~(1u << ICMP_ECHOREPLY);
        // Room for far more replies than requests in flight; the receiver drains in batches.
        const int buffer = 4 << 20;
        const timeval poll{0, 20'000}; // the receiver looks at its stop flag this often
        if (setsockopt(m_fd, SOL_RAW, ICMP_FILTER, &types, sizeof types) != 0 ||
            (setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer) != 0 &&
             setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer) != 0) ||
            setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &poll, sizeof poll) != 0) {
            std::perror("raw ICMP socket options");
            std::exit(1);
        }
        m_firstId = std::uint16_t(getpid() * 7919u);
        m_receiver = std::thread([this] { receive(); });
    }

    ~RawProbe()
    {
        m_stop.store(true);
        m_receiver.join();
        close(m_fd);
    }

    int run(int thread, std::atomic<int> &next)
    {
        RawSlot &slot = m_slots[std::size_t(thread)];
        const std::uint16_t id = std::uint16_t(m_firstId + thread);
        std::uint8_t request[RequestSize];
        std::uint16_t sequence = 0;
        int good = 0;
        const int out = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        const icmp_filter nothing{~0u};
        if (out < 0 || setsockopt(out, SOL_RAW, ICMP_FILTER, &nothing, sizeof nothing) != 0) {
            std::perror("raw ICMP sending socket");
            std::exit(1);
        }
        for (int host = next++; host < m_settings.hosts; host = next++) {
            int answered = 0;
            for (int r = 0; r < m_settings.per; ++r) {
                IcmpPacket::writeEchoRequest(request, id, ++sequence, DataSize);
                slot.expected.store(sequence);
                if (!sendRequest(out, request, hostAddress(host)))
                    continue;
                const Clock::time_point deadline =
                    Clock::now() + std::chrono::milliseconds(m_settings.timeoutMs);
                for (;;) {
                    const std::uint32_t seen = slot.answered.load();
                    if (seen == sequence) {
                        ++answered;
                        break;
                    }
                    const auto left = deadline - Clock::now();
                    if (left <= Clock::duration::zero())
                        break;
                    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
                    const timespec wait{seconds.count(), long((left - seconds).count())};
                    futex(slot.answered, FUTEX_WAIT_PRIVATE, seen, &wait);
                }
            }
            good += answered == m_settings.per;
        }
        close(out);
        return good;
    }

private:
    void receive()
    {
        constexpr int Batch = 64;
        constexpr std::size_t PacketSize = 256;
        std::vector<std::uint8_t> buffers(Batch * PacketSize);
        mmsghdr messages[Batch];
        iovec parts[Batch];
        while (!m_stop.load(std::memory_order_relaxed)) {
            for (int i = 0; i < Batch; ++i) {
                parts[i] = {buffers.data() + std::size_t(i) * PacketSize, PacketSize};
                messages[i] = {};
                messages[i].msg_hdr.msg_iov = &parts[i];
                messages[i].msg_hdr.msg_iovlen = 1;
            }
            const int count = recvmmsg(m_fd, messages, Batch, MSG_WAITFORONE, nullptr);
            for (int i = 0; i < count; ++i) {
                const std::uint8_t *p = buffers.data() + std::size_t(i) * PacketSize;
                const std::size_t size = messages[i].msg_len;
                const std::size_t ipHeader = std::size_t(p[0] & 0x0F) * 4;
                if (size < ipHeader + HeaderSize || p[ipHeader] != ICMP_ECHOREPLY)
                    continue;
                const std::uint16_t id = std::uint16_t(p[ipHeader + 4] << 8 | p[ipHeader + 5]);
                const std::uint16_t offset = std::uint16_t(id - m_firstId);
                if (offset >= m_slots.size())
                    continue;
                const std::uint32_t sequence =
                    std::uint32_t(p[ipHeader + 6] << 8 | p[ipHeader + 7]);
                RawSlot &slot = m_slots[offset];
                if (slot.expected.load() != sequence)
                    continue;
                slot.answered.store(sequence);
                futex(slot.answered, FUTEX_WAKE_PRIVATE, 1, nullptr);
            }
        }
    }

    const Settings &m_settings;
    std::vector<RawSlot> m_slots;
    int m_fd = -1;
    std::uint16_t m_firstId = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_receiver;
};

} // namespace

int main(int argc, char **argv)
{
    Settings s;
    const std::string kind = argc > 1 ? argv[1] : "";
    if (kind != "dgram" && kind != "raw") {
        std::fprintf(stderr,
                     "usage: bench_probe dgram|raw [hosts] [threads] [per] [timeout-ms] [runs]\n");
        return 2;
    }
    s.raw = kind == "raw";
    s.hosts = std::clamp(argument(argc, argv, 2, 65536), 1, 65536);
    s.threads = std::clamp(argument(argc, argv, 3, 128), 1, 128);
    s.per = std::max(1, argument(argc, argv, 4, 4));
    s.timeoutMs = std::max(1, argument(argc, argv, 5, 1000));
    s.runs = std::max(1, argument(argc, argv, 6, 3));

    std::vector<double> seconds;
    for (int run = 1; run <= s.runs; ++run) {
        std::unique_ptr<RawProbe> raw;
        if (s.raw)
            raw = std::make_unique<RawProbe>(s);
        std::atomic<int> next{0};
        std::atomic<int> good{0};
        const Clock::time_point start = Clock::now();
        std::vector<std::thread> threads;
        for (int t = 0; t < s.threads; ++t) {
            threads.emplace_back(
                [&, t] { good += raw ? raw->run(t, next) : datagramThread(s, next); });
        }
        for (std::thread &thread : threads)
            thread.join();
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        std::printf("%s probe run %d: %.3f s, %d of %d hosts without loss\n", kind.c_str(), run,
                    seconds.back(), good.load(), s.hosts);
        std::fflush(stdout);
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("summary: median_s=%.3f\n", seconds[seconds.size() / 2]);
    return 0;
}
