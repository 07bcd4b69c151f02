// Reading the history off the window thread: the graph's rows and the CSV export, on a
// thread of its own with a connection of its own.
#pragma once

#include "history/HistoryGap.h"
#include "history/HistorySample.h"
#include "history/HostKey.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <functional>

// Threading contract: made, used and destroyed on the window thread; every request runs on
// the reader's thread, in the order asked, and its answer is handed to a function called on
// the thread of the context object given with it (not at all when that object is gone first).
// The destructor waits for the request that runs to end.
class HistoryReader : public QObject
{
    Q_OBJECT
public:
    explicit HistoryReader(QObject *parent = nullptr);
    ~HistoryReader() override;

    void setPath(const QString &path);

    struct GraphQuery
    {
        QList<HostKey> hosts;
        qint64 fromMs = 0;
        qint64 toMs = 0;
        qint64 bucketMs = 1000;
    };
    struct GraphAnswer
    {
        GraphQuery query;
        // Per host of the query: its rows summed into buckets of the query's length, in time
        // order (buckets without a visit are left out).
        QList<QList<HistorySample>> buckets;
        // The stretches of the span whose visits were not kept, in time order.
        QList<HistoryGap> gaps;
        QString error;
        qint64 elapsedMs = 0; // spent reading
    };
    void readGraph(const GraphQuery &query, QObject *context,
                   std::function<void(const GraphAnswer &)> done);

    // Writes every row of host into file, whole or not at all; done gets the error text,
    // empty on success, and the number of rows written.
    void exportCsv(const HostKey &host, const QString &file, QObject *context,
                   std::function<void(const QString &error, int rows)> done);

private:
    class Worker;
    void ensureThread();

    QThread m_thread;
    Worker *m_worker = nullptr;
    QString m_path;
};
