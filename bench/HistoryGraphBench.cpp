// The history's graph over a day: two hosts with a visit each second for the last 24 hours
// (86,400 visits each, as the file keeps them for a day), the pane under the Ping view set to
// "Day"; the time from a selection to the graph drawn, for the first host and for each switch
// between the two, with the reader's and the drawing's shares.
//
//   bench_history_graph [runs, default 5] [visits per host, default 86400] [picture.png]
//
// With a picture's name, the pane showing both hosts is saved there at the end.
#include "bench/BenchSupport.h"
#include "history/History.h"
#include "history/ui/HistoryChart.h"
#include "history/ui/HistoryPane.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = std::max(1, Bench::argument(argc, argv, 1, 5));
    const int visits = std::clamp(Bench::argument(argc, argv, 2, 86400), 10, 86400);
    QApplication app(argc, argv);
    QTemporaryDir folder;
    HostList hosts;
    History history(hosts);
    const QString path = folder.filePath(QStringLiteral("history.db"));
    history.setPath(path);
    ParseInput({QStringLiteral("one = 127.1.0.1"), QStringLiteral("two = 127.1.0.2")}, hosts);

    // A day of visits, written through the store as a run would write them.
    QElapsedTimer clock;
    clock.start();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < visits; ++i) {
        for (int host = 1; host <= 2; ++host) {
            HostVisit visit;
            visit.requests = 4;
            visit.good = i % 97 == 0 ? 2 : 4;
            visit.bad = visit.requests - visit.good;
            visit.minMs = 1 + i % 7;
            visit.maxMs = visit.minMs + 5;
            visit.sumMs = visit.good * (visit.minMs + 2);
            visit.whenMs = now - qint64(visits - i) * 1000;
            hosts.publishVisit(host, visit);
        }
        // The store's queue is bounded (a run queues a pass at a time): the writer catches
        // up every so often, or the oldest waiting visits would be dropped.
        if (i % 20000 == 19999 || i == visits - 1) {
            const quint64 queued = history.store().lastQueued();
            history.store().flushSoon();
            while (history.store().lastWritten() < queued && clock.elapsed() < 600000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
    }
    std::printf(
        "filled: %d visits x 2 hosts in %.1f s, file %.1f MB\n", visits, clock.elapsed() / 1000.0,
        (QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size()) / 1048576.0);

    HostTableModel model(hosts);
    QItemSelectionModel selection(&model);
    HistoryPane pane(history, &selection);
    pane.resize(1000, 360);
    pane.show();
    pane.ComboBox_HistoryRange->setCurrentIndex(int(HistoryGraph::Range::Day));
    QCoreApplication::processEvents();

    std::vector<double> first, switches, reads, draws;
    for (int run = 0; run < runs; ++run) {
        for (int row : {0, 1}) {
            QSignalSpy drawn(&pane, &HistoryPane::drawn);
            clock.restart();
            selection.select(model.index(row, 0), QItemSelectionModel::ClearAndSelect);
            if (!drawn.wait(10000))
                return 1;
            // Until the graph is painted, not just built.
            pane.Chart->viewport()->repaint();
            // The pane waits 100 ms for the selection to settle; that wait is no part of it.
            const double ms = clock.nsecsElapsed() / 1e6 - 100;
            (run == 0 && row == 0 ? first : switches).push_back(ms);
            draws.push_back(double(pane.Chart->lastDrawMs()));
        }
        selection.clearSelection();
        QCoreApplication::processEvents();
    }
    // The reader's share alone, from the answers themselves.
    for (int run = 0; run < runs; ++run) {
        HistoryReader::GraphQuery query;
        query.hosts = {history.recorder().keyOf(hosts.entry(1).Id)};
        query.toMs = QDateTime::currentMSecsSinceEpoch();
        query.fromMs = query.toMs - HistoryGraph::info(HistoryGraph::Range::Day).spanMs;
        query.bucketMs = HistoryGraph::info(HistoryGraph::Range::Day).bucketMs;
        bool done = false;
        history.reader().readGraph(query, &pane, [&](const HistoryReader::GraphAnswer &answer) {
            reads.push_back(double(answer.elapsedMs));
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    std::printf("graph of a day: first %.1f ms, switch median %.1f ms (goal < 100 ms)\n",
                Bench::median(first), Bench::median(switches));
    std::printf("  of which: reading %.1f ms, building the chart %.1f ms (medians)\n",
                Bench::median(reads), Bench::median(draws));
    std::printf("summary: history_graph first_ms=%.1f switch_ms=%.1f read_ms=%.1f draw_ms=%.1f "
                "peak_rss_kb=%ld\n",
                Bench::median(first), Bench::median(switches), Bench::median(reads),
                Bench::median(draws), Bench::peakRssKb());
    std::printf("peak RSS %.1f MB\n", Bench::peakRssKb() / 1024.0);
    if (argc > 3) {
        QItemSelection both(model.index(0, 0), model.index(1, 0));
        QSignalSpy drawn(&pane, &HistoryPane::drawn);
        selection.select(both, QItemSelectionModel::ClearAndSelect);
        if (!drawn.wait(10000) || !pane.grab().save(QString::fromLocal8Bit(argv[3])))
            return 1;
    }
    return 0;
}
