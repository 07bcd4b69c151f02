// The graph of the history.
#include "history/ui/HistoryChart.h"

#include <QAreaSeries>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QElapsedTimer>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QToolTip>
#include <QValueAxis>
#include <array>

namespace {

// Hosts are told apart by colour; beyond these the colours repeat.
const std::array<QColor, 8> &hostColours()
{
    static const std::array<QColor, 8> colours{QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e),
                                               QColor(0x2c, 0xa0, 0x2c), QColor(0x94, 0x67, 0xbd),
                                               QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2),
                                               QColor(0x7f, 0x7f, 0x7f), QColor(0x17, 0xbe, 0xcf)};
    return colours;
}

const char *timeFormat(HistoryGraph::Range range)
{
    switch (range) {
    case HistoryGraph::Range::TenMinutes:
    case HistoryGraph::Range::Hour:
        return "HH:mm:ss";
    case HistoryGraph::Range::Day:
        return "HH:mm";
    case HistoryGraph::Range::Week:
    case HistoryGraph::Range::Month:
        break;
    }
    return "dd.MM. HH:mm";
}

} // namespace

HistoryChart::HistoryChart(QWidget *parent) : QChartView(parent)
{
    setObjectName(QStringLiteral("ChartView_History"));
    setAccessibleName(QStringLiteral("History graph"));
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
    QChart *graph = chart();
    graph->setMargins(QMargins(4, 4, 4, 4));
    graph->legend()->setAlignment(Qt::AlignRight);
    m_time = new QDateTimeAxis(graph);
    m_time->setTickCount(7);
    m_roundTrip = new QValueAxis(graph);
    m_roundTrip->setTitleText(QStringLiteral("Round trip [ms]"));
    m_roundTrip->setLabelFormat(QStringLiteral("%.0f"));
    m_roundTrip->setTickCount(5);
    m_loss = new QValueAxis(graph);
    m_loss->setTitleText(QStringLiteral("Loss [%]"));
    m_loss->setRange(0, 100);
    m_loss->setLabelFormat(QStringLiteral("%.0f"));
    graph->addAxis(m_time, Qt::AlignBottom);
    graph->addAxis(m_roundTrip, Qt::AlignLeft);
    graph->addAxis(m_loss, Qt::AlignRight);
    connect(graph, &QChart::plotAreaChanged, this, &HistoryChart::fitLabels);
    clear();
}

void HistoryChart::fitLabels()
{
    constexpr int Gap = 16; // between two labels
    const QRectF plot = chart()->plotArea();
    const QFontMetrics metrics(m_time->labelsFont());
    // The widest a label of the format gets: two-digit fields with wide digits.
    const QString widest =
        QDateTime(QDate(2000, 12, 28), QTime(20, 48, 58)).toString(m_time->format());
    const int label = metrics.horizontalAdvance(widest) + Gap;
    const int timeTicks = qBound(2, int(plot.width()) / qMax(1, label) + 1, 7);
    if (timeTicks != m_time->tickCount())
        m_time->setTickCount(timeTicks);

    const int line = QFontMetrics(m_roundTrip->labelsFont()).height() + 4;
    const int sideTicks = qBound(2, int(plot.height()) / line + 1, 5);
    for (QValueAxis *side : {m_roundTrip, m_loss}) {
        if (sideTicks != side->tickCount())
            side->setTickCount(sideTicks);
        const int title = QFontMetrics(side->titleFont()).horizontalAdvance(side->titleText());
        side->setTitleVisible(title <= int(plot.height()));
    }
    // The round trip's top is a multiple of its steps, so that its labels stay whole numbers.
    const int steps = m_roundTrip->tickCount() - 1;
    const int top = int(m_roundTrip->max());
    if (top % steps != 0)
        m_roundTrip->setRange(0, (top / steps + 1) * steps);
}

void HistoryChart::clear()
{
    chart()->removeAllSeries();
    m_answer = {};
    m_names.clear();
    m_gaps.clear();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_time->setRange(
        QDateTime::fromMSecsSinceEpoch(now - HistoryGraph::info(HistoryGraph::Range::Hour).spanMs),
        QDateTime::fromMSecsSinceEpoch(now));
    m_roundTrip->setRange(0, 10);
}

void HistoryChart::show(const HistoryReader::GraphAnswer &answer, const QStringList &names,
                        HistoryGraph::Range range)
{
    QElapsedTimer clock;
    clock.start();
    // One change of the scene, not one per series.
    setUpdatesEnabled(false);
    chart()->removeAllSeries();
    m_answer = answer;
    m_names = names;
    const qint64 bucketMs = answer.query.bucketMs;
    // Stretches closer than a bucket are one shade: a writer that fell behind for minutes
    // drops visits at every batch.
    m_gaps = HistoryGraph::joinGaps(answer.gaps, bucketMs);
    m_time->setFormat(QLatin1String(timeFormat(range)));
    fitLabels();
    m_time->setRange(QDateTime::fromMSecsSinceEpoch(answer.query.fromMs),
                     QDateTime::fromMSecsSinceEpoch(answer.query.toMs));
    int highest = 0;
    for (const QList<HistorySample> &buckets : answer.buckets) {
        for (const HistorySample &bucket : buckets)
            highest = qMax(highest, bucket.maxMs);
    }
    // Round trips are whole milliseconds: the top is a multiple of the four steps between the
    // axis's five labels, so that every label is a whole number and no two read the same.
    const int steps = m_roundTrip->tickCount() - 1;
    m_roundTrip->setRange(0, qMax(steps, (int(highest * 1.1) / steps + 1) * steps));
    addGaps(bucketMs);
    for (int host = 0; host < answer.buckets.size(); ++host)
        addHost(host, answer.buckets[host], bucketMs, names.value(host));
    setUpdatesEnabled(true);
    m_drawMs = clock.elapsed();
}

void HistoryChart::addGaps(qint64 bucketMs)
{
    QChart *graph = chart();
    bool named = false;
    for (const HistoryGap &gap : std::as_const(m_gaps)) {
        const HistoryGap band = HistoryGraph::shaded(gap, bucketMs);
        auto *upper = new QLineSeries;
        auto *lower = new QLineSeries;
        upper->append(double(band.fromMs), 100);
        upper->append(double(band.toMs), 100);
        lower->append(double(band.fromMs), 0);
        lower->append(double(band.toMs), 0);
        auto *shade = new QAreaSeries(upper, lower);
        upper->setParent(shade);
        lower->setParent(shade);
        shade->setName(QStringLiteral("Not kept"));
        shade->setPen(Qt::NoPen);
        shade->setBrush(QColor(0x80, 0x80, 0x80, 70));
        graph->addSeries(shade);
        shade->attachAxis(m_time);
        shade->attachAxis(m_loss);
        if (named) {
            for (QLegendMarker *marker : graph->legend()->markers(shade))
                marker->setVisible(false);
        }
        named = true;
    }
}

void HistoryChart::addHost(int host, const QList<HistorySample> &buckets, qint64 bucketMs,
                           const QString &name)
{
    QChart *graph = chart();
    const QColor colour = hostColours()[size_t(host) % hostColours().size()];
    QColor band = colour;
    band.setAlpha(60);
    const auto attach = [&](QAbstractSeries *series, QValueAxis *values, bool inLegend) {
        graph->addSeries(series);
        series->attachAxis(m_time);
        series->attachAxis(values);
        if (!inLegend) {
            for (QLegendMarker *marker : graph->legend()->markers(series))
                marker->setVisible(false);
        }
    };
    // Points stand in the middle of their interval.
    const auto middle = [bucketMs](const HistorySample &bucket) {
        return double(bucket.atMs + bucketMs / 2);
    };
    // An interval without any reply, a gap without visits, or visits not kept break the lines.
    bool named = false;
    for (const HistoryGraph::Run &run : HistoryGraph::runs(buckets, bucketMs, true, m_gaps)) {
        auto *average = new QLineSeries;
        auto *upper = new QLineSeries;
        auto *lower = new QLineSeries;
        for (int i = run.first; i <= run.last; ++i) {
            const HistorySample &bucket = buckets[i];
            if (!bucket.hasReply())
                continue;
            average->append(middle(bucket), double(bucket.averageMs()));
            upper->append(middle(bucket), bucket.maxMs);
            lower->append(middle(bucket), bucket.minMs);
        }
        auto *area = new QAreaSeries(upper, lower);
        upper->setParent(area);
        lower->setParent(area);
        area->setPen(Qt::NoPen);
        area->setBrush(band);
        attach(area, m_roundTrip, false);
        average->setName(name);
        average->setPen(QPen(colour, 2));
        // A line of one point draws nothing: it shows as a dot.
        average->setPointsVisible(run.first == run.last);
        attach(average, m_roundTrip, !named);
        named = true;
    }
    auto *loss = new QScatterSeries;
    loss->setName(name + QStringLiteral(" loss"));
    loss->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    loss->setMarkerSize(7);
    loss->setColor(colour.darker(130));
    loss->setBorderColor(Qt::red);
    for (const HistorySample &bucket : buckets) {
        if (bucket.lossPercent() > 0)
            loss->append(middle(bucket), bucket.lossPercent());
    }
    attach(loss, m_loss, true);
}

QString HistoryChart::pointText(qint64 atMs) const
{
    QStringList texts;
    for (int host = 0; host < m_answer.buckets.size(); ++host) {
        const QList<HistorySample> &buckets = m_answer.buckets[host];
        const int at = HistoryGraph::bucketAt(buckets, m_answer.query.bucketMs, atMs);
        if (at >= 0) {
            texts << HistoryGraph::describe(m_names.value(host), buckets[at],
                                            m_answer.query.bucketMs);
        }
    }
    for (const HistoryGap &gap : m_gaps) {
        const HistoryGap band = HistoryGraph::shaded(gap, m_answer.query.bucketMs);
        if (atMs >= band.fromMs && atMs <= band.toMs)
            texts << HistoryGraph::lostText(gap);
    }
    return texts.join(QStringLiteral("\n\n"));
}

qint64 HistoryChart::timeAt(const QPointF &viewPoint) const
{
    const QRectF plot = chart()->plotArea();
    const QPointF inChart = chart()->mapFromScene(mapToScene(viewPoint.toPoint()));
    const qint64 from = m_time->min().toMSecsSinceEpoch();
    const qint64 to = m_time->max().toMSecsSinceEpoch();
    if (plot.width() <= 0)
        return from;
    const double share = qBound(0.0, (inChart.x() - plot.left()) / plot.width(), 1.0);
    return from + qint64(share * double(to - from));
}

void HistoryChart::mouseMoveEvent(QMouseEvent *event)
{
    QChartView::mouseMoveEvent(event);
    const QString text = pointText(timeAt(event->position()));
    Q_EMIT pointed(text);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), text, this);
}

void HistoryChart::leaveEvent(QEvent *event)
{
    QChartView::leaveEvent(event);
    Q_EMIT pointed(QString());
}
