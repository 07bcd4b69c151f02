// The bare probes beside the TCP and HTTP checks, and the loopback listeners they connect to:
//
//   bench_check_probe listen PORT...                accepts and closes on each port until killed
//   bench_check_probe connect LIST THREADS TIMEOUT  one non-blocking connect per tcp:HOST:PORT line
//   bench_check_probe curl LIST THREADS TIMEOUT     one libcurl GET per http:// line
//
// The probes take the list's lines in order over THREADS threads, one request each, with no
// parse, resolve, visit or publish of the program's: the machine's cost of the request alone.
// They print the requests made and those answered.
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> readList(const char *path, const char *prefix)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

int listenAll(int argc, char **argv)
{
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    for (int i = 2; i < argc; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(std::atoi(argv[i])));
        if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            listen(fd, 4096) != 0) {
            std::perror("listen");
            return 1;
        }
        epoll_event event{EPOLLIN, {.fd = fd}};
        epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
    }
    std::printf("listening\n");
    std::fflush(stdout);
    epoll_event events[64];
    for (;;) {
        const int ready = epoll_wait(epoll, events, 64, -1);
        for (int i = 0; i < ready; ++i) {
            for (;;) {
                const int client = accept4(events[i].data.fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0)
                    break;
                close(client);
            }
        }
    }
}

bool connectOnce(const std::string &line, int timeoutMs)
{
    // tcp:A.B.C.D:PORT
    const std::string rest = line.substr(4);
    const auto colon = rest.rfind(':');
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(std::atoi(rest.c_str() + colon + 1)));
    inet_pton(AF_INET, rest.substr(0, colon).c_str(), &address.sin_addr);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool made = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (!made && errno == EINPROGRESS) {
        pollfd watch{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        made = poll(&watch, 1, timeoutMs) == 1 &&
               getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    close(fd);
    return made;
}

size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

template <typename Request>
int run(const std::vector<std::string> &lines, int threads, Request request)
{
    std::atomic<std::size_t> next{0};
    std::atomic<int> answered{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            auto state = request.open();
            for (std::size_t i; (i = next++) < lines.size();)
                answered += request.once(state, lines[i]) ? 1 : 0;
            request.close(state);
        });
    }
    for (std::thread &thread : pool)
        thread.join();
    std::printf("requests=%zu answered=%d\n", lines.size(), answered.load());
    return answered.load() == int(lines.size()) ? 0 : 1;
}

struct TcpRequest
{
    int timeoutMs;
    int open() const { return 0; }
    bool once(int, const std::string &line) const { return connectOnce(line, timeoutMs); }
    void close(int) const {}
};

struct CurlRequest
{
    int timeoutMs;
    CURL *open() const
    {
        CURL *c = curl_easy_init();
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(c, CURLOPT_PROXY, "");
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(timeoutMs));
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &discard);
        return c;
    }
    bool once(CURL *c, const std::string &line) const
    {
        curl_easy_setopt(c, CURLOPT_URL, line.c_str());
        long status = 0;
        return curl_easy_perform(c) == CURLE_OK &&
               curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    }
    void close(CURL *c) const { curl_easy_cleanup(c); }
};

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "listen" && argc > 2)
        return listenAll(argc, argv);
    if ((mode == "connect" || mode == "curl") && argc == 5) {
        const int threads = std::max(1, std::atoi(argv[3]));
        const int timeoutMs = std::max(1, std::atoi(argv[4]));
        if (mode == "connect")
            return run(readList(argv[2], "tcp:"), threads, TcpRequest{timeoutMs});
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return run(readList(argv[2], "http://"), threads, CurlRequest{timeoutMs});
    }
    std::fprintf(stderr, "usage: bench_check_probe listen PORT... | connect|curl LIST THREADS "
                         "TIMEOUT\n");
    return 2;
}
