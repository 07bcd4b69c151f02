// The socket limit for a pass: the program's own echo layer alone, without the window, the
// host table or the hand-over to the window thread. threads workers, each with an echo
// instance of its own, take the next host from one counter and make one visit of per
// requests, as a pass does; prints the wall time of each run and their median.
//
//   bench_echo_layer [hosts] [threads] [per] [timeout-ms] [runs]
//
// Hosts are 127.1.0.0 upwards. Meant to run in a network namespace of its own (see all.sh),
// where every one of them is the namespace's own loopback.
#include "bench/BenchSupport.h"
#include "ping/IcmpEchoProbe.h"
#include "ping/LinuxIcmpEcho.h"
#include "ping/PingVisit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int hosts = std::clamp(Bench::argument(argc, argv, 1, 65536), 1, 65536);
    const int threads = std::clamp(Bench::argument(argc, argv, 2, 128), 1, 128);
    PingParams params;
    params.Per = std::max(1, Bench::argument(argc, argv, 3, 4));
    params.TimeOut = Bench::argument(argc, argv, 4, 1000);
    const int runs = std::max(1, Bench::argument(argc, argv, 5, 3));

    const QStringList addresses = Bench::loopbackHosts(hosts);
    const EchoOpener open = systemEchoOpener();

    std::vector<double> seconds;
    for (int run = 1; run <= runs; ++run) {
        std::atomic<int> next{0};
        std::atomic<int> good{0};
        QElapsedTimer clock;
        clock.start();
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                IcmpEchoProbe probe(open());
                for (int i = next++; i < hosts; i = next++) {
                    probe.prepare({addresses[i], params.Bytes, params.TimeOut});
                    if (PingVisit(probe, {}, params, [] { return false; }).percent() == 100)
                        ++good;
                }
            });
        }
        for (std::thread &worker : workers)
            worker.join();
        seconds.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        std::printf("echo layer run %d: %.3f s, %d of %d hosts without loss\n", run, seconds.back(),
                    good.load(), hosts);
        std::fflush(stdout);
    }
    std::printf("summary: median_s=%.3f\n", Bench::median(seconds));
    return 0;
}
