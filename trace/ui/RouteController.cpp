// The watched route's part of the Trace tab.
#include "trace/ui/RouteController.h"

#include "history/ui/HistoryChart.h"
#include "trace/RouteWatch.h"
#include "trace/TraceEngine.h"
#include "trace/ui/RouteGraph.h"
#include "trace/ui/RouteRowModel.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTableView>

RouteController::RouteController(const RouteWidgets &widgets, TraceEngine *engine, QObject *parent)
    : QObject(parent), m_w(widgets), m_engine(engine), m_rows(new RouteRowModel(this)),
      m_sorted(new QSortFilterProxyModel(this))
{
    m_rows->follow(engine->route());
    bindControls();
    bindView();
}

void RouteController::bindControls()
{
    QCheckBox *repeat = m_w.CheckBox_TraceRepeat;
    QDoubleSpinBox *interval = m_w.SpinBox_RouteInterval;
    interval->setRange(RouteWatch::MinIntervalMs / 1000.0, RouteWatch::MaxIntervalMs / 1000.0);
    repeat->setChecked(m_engine->repeat());
    interval->setValue(m_engine->routeInterval() / 1000.0);
    showMode(m_engine->repeat());
    connect(repeat, &QCheckBox::toggled, m_engine, &TraceEngine::setRepeat);
    connect(m_engine, &TraceEngine::repeatChanged, this, [this, repeat](bool on) {
        repeat->setChecked(on);
        showMode(on);
    });
    connect(interval, &QDoubleSpinBox::valueChanged, m_engine,
            [this](double seconds) { m_engine->setRouteInterval(qRound(seconds * 1000)); });
    connect(m_engine, &TraceEngine::routeIntervalChanged, interval, [interval](int ms) {
        if (qRound(interval->value() * 1000) != ms)
            interval->setValue(ms / 1000.0);
    });
    // The mode and its interval are a trace's: they stay as they are while one runs.
    const auto enable = [repeat, interval](bool idle) {
        repeat->setEnabled(idle);
        interval->setEnabled(idle);
    };
    enable(m_engine->traceEnabled());
    connect(m_engine, &TraceEngine::traceEnabledChanged, this, enable);
}

void RouteController::bindView()
{
    QTableView *view = m_w.ListView_Route;
    m_sorted->setSourceModel(m_rows);
    m_sorted->setSortRole(RouteRowModel::SortRole);
    view->setModel(m_sorted);
    QHeaderView *header = view->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorClearable(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    view->setSortingEnabled(true);
    header->setStretchLastSection(true);
    const int widths[] = {36, 170, 150, 45, 45, 55, 50, 50, 50, 50, 50};
    for (int column = 0; column < RouteRowModel::ColumnCount; ++column)
        view->setColumnWidth(column, qMax(widths[column], header->sectionSizeHint(column)));
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &RouteController::showGraph);
    connect(&m_engine->route(), &RouteWatch::roundAdded, this, &RouteController::showGraph);
    connect(&m_engine->route(), &RouteWatch::started, this, &RouteController::showGraph);
}

void RouteController::showMode(bool repeat)
{
    m_w.Stack_Trace->setCurrentIndex(repeat ? 1 : 0);
    if (repeat)
        showGraph();
}

int RouteController::shownHop() const
{
    const QModelIndex current = m_w.ListView_Route->selectionModel()->currentIndex();
    if (current.isValid())
        return current.data(RouteRowModel::TtlRole).toInt();
    return m_rows->rowCount();
}

void RouteController::showGraph()
{
    HistoryChart *chart = m_w.ChartView_Route;
    // A graph nobody sees is drawn when its page is shown.
    if (m_w.Stack_Trace->currentIndex() != 1)
        return;
    const int ttl = shownHop();
    const HopStats *hop = m_engine->route().stats().hop(ttl);
    if (!hop) {
        chart->clear();
        return;
    }
    const QString address = hop->lastAddress().text();
    const QString name = address.isEmpty() ? QStringLiteral("Hop %1").arg(ttl)
                                           : QStringLiteral("Hop %1 (%2)").arg(ttl).arg(address);
    chart->show(
        RouteGraph::answerOf(m_engine->route().samples(ttl), m_engine->route().intervalMs()),
        {name}, HistoryGraph::Range::TenMinutes);
}
