// The watched route's part of the Trace tab: binds the Repeat box, the interval, the route's
// view and the hop's graph to the trace engine. Everything runs on the window thread.
#pragma once

#include <QObject>

class HistoryChart;
class QCheckBox;
class QDoubleSpinBox;
class QSortFilterProxyModel;
class QStackedWidget;
class QTableView;
class RouteRowModel;
class TraceEngine;

struct RouteWidgets
{
    QCheckBox *CheckBox_TraceRepeat = nullptr;
    QDoubleSpinBox *SpinBox_RouteInterval = nullptr; // seconds
    // Page 0 the one-shot trace's rows, page 1 the watched route (its view and graph).
    QStackedWidget *Stack_Trace = nullptr;
    QTableView *ListView_Route = nullptr;
    HistoryChart *ChartView_Route = nullptr;
};

class RouteController : public QObject
{
    Q_OBJECT
public:
    // Shows the engine's state on the widgets and connects their events; the engine must
    // outlive the controller.
    RouteController(const RouteWidgets &widgets, TraceEngine *engine, QObject *parent = nullptr);

    RouteRowModel *rows() const { return m_rows; }
    QSortFilterProxyModel *sortedRows() const { return m_sorted; }
    // The hop the graph shows: the selected one, else the last (the destination once it
    // answered); 0 for none.
    int shownHop() const;
    // Draws the graph of the shown hop anew (while the route's page is shown).
    void showGraph();

private:
    void bindControls();
    void bindView();
    void showMode(bool repeat);

    RouteWidgets m_w;
    TraceEngine *m_engine;
    RouteRowModel *m_rows;
    QSortFilterProxyModel *m_sorted;
};
