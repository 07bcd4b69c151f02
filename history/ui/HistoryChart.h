// The graph of the history: per host, the round trip over time as its average with the band
// from the shortest to the longest around it, and the loss of each interval as a mark; the
// stretches whose visits were not kept shaded, every line broken there.
#pragma once

#include "history/HistoryGraph.h"
#include "history/HistoryReader.h"

#include <QChartView>
#include <QStringList>

class QDateTimeAxis;
class QValueAxis;

class HistoryChart : public QChartView
{
    Q_OBJECT
public:
    explicit HistoryChart(QWidget *parent = nullptr);

    // Draws answer anew, names holding the hosts' names in the order of its query.
    void show(const HistoryReader::GraphAnswer &answer, const QStringList &names,
              HistoryGraph::Range range);
    void clear();

    // The text for the moment atMs: each shown host's interval there and the visits not kept
    // around it, or empty when there is neither.
    QString pointText(qint64 atMs) const;
    // The stretches not kept that the graph shades, as it joined them.
    const QList<HistoryGap> &gaps() const { return m_gaps; }
    // The moment under a point of the view, ms since the epoch.
    qint64 timeAt(const QPointF &viewPoint) const;
    // Time spent building the last graph, ms.
    qint64 lastDrawMs() const { return m_drawMs; }

Q_SIGNALS:
    // The pointer rests on the graph: text is what pointText gives there.
    void pointed(const QString &text);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // As many labels as the plot's size shows whole (at most seven along the time, five up the
    // sides), and the sides' titles only where they fit: at the window's first size a graph
    // with all of them had every label cut to "...".
    void fitLabels();
    void addHost(int host, const QList<HistorySample> &buckets, qint64 bucketMs,
                 const QString &name);
    void addGaps(qint64 bucketMs);

    QDateTimeAxis *m_time = nullptr;
    QValueAxis *m_roundTrip = nullptr;
    QValueAxis *m_loss = nullptr;
    HistoryReader::GraphAnswer m_answer;
    QStringList m_names;
    QList<HistoryGap> m_gaps;
    qint64 m_drawMs = 0;
};
