// A program that keeps writing visits into a history file until it is killed, telling on
// its standard output how far the file holds them: "written <sequence>" after each batch.
// Arguments: the file, then the most visits it queues (it ends by itself after them).
#include "history/HistoryStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    HistoryStore::Options options;
    options.flushMs = 20;
    HistoryStore store(options);
    store.setPath(QString::fromLocal8Bit(argv[1]));
    store.setRecording(true);
    const qint64 most = QByteArray(argv[2]).toLongLong();
    QObject::connect(&store, &HistoryStore::written, &app, [](quint64 sequence) {
        std::printf("written %llu\n", static_cast<unsigned long long>(sequence));
        std::fflush(stdout);
    });
    const HostKey key{QStringLiteral("a"), QStringLiteral("198.18.1.10"), 0};
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    qint64 queued = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        for (int i = 0; i < 100 && queued < most; ++i, ++queued) {
            HistorySample sample;
            sample.atMs = start + queued;
            sample.visits = 1;
            sample.requests = 4;
            sample.good = 4;
            sample.setRoundTripsUs(8000, 1000, 3000);
            store.queueVisit(key, sample);
        }
        if (queued >= most)
            app.quit();
    });
    tick.start(5);
    return app.exec();
}
