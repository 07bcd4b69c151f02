// The Trace tab: the destination, Trace and Cancel, the traced address, the hop rows and the
// status bar; with Repeat, the watched route's hops over the rounds and the graph of one.
#pragma once

#include <QWidget>

class ColumnLayout;
class HistoryChart;
class PanelBar;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableView;
class RouteController;
class TraceController;
class TraceEngine;

// The controls are public members named as the window's layout names them.
class TraceTab : public QWidget
{
    Q_OBJECT
public:
    // engine must outlive the tab.
    explicit TraceTab(TraceEngine &engine, QWidget *parent = nullptr);

    QFrame *Bevel1 = nullptr;
    QLabel *Label11 = nullptr, *Labels = nullptr;
    QComboBox *Edit_Trace = nullptr;
    QPushButton *Button_Trace = nullptr, *Button_TraceCancel = nullptr;
    QTableView *ListView_Trace = nullptr;
    // The one owner of the trace view's column set, which the settings file keeps; the
    // trace's row model follows it.
    ColumnLayout *TraceColumns = nullptr;
    PanelBar *StatusBar_Trace = nullptr;
    // Beside Cancel: Trace watches the route round after round, every so many seconds.
    QCheckBox *CheckBox_TraceRepeat = nullptr;
    QLabel *Label_RouteInterval = nullptr;
    QDoubleSpinBox *SpinBox_RouteInterval = nullptr;
    // ListView_Trace, or with Repeat the watched route: its hops above, the graph of the
    // selected one below.
    QStackedWidget *Stack_Trace = nullptr;
    QSplitter *Splitter_Route = nullptr;
    QTableView *ListView_Route = nullptr;
    HistoryChart *ChartView_Route = nullptr;

    TraceController *controller() const { return m_controller; }
    RouteController *routeController() const { return m_route; }
    void setGridLines(bool on);
    bool gridLines() const;
    // Enter on the tab presses Trace (or the button that has the focus); Esc presses Cancel
    // while it is enabled. True when a button was pressed.
    bool pressDefaultButton();
    bool pressCancelButton();

public Q_SLOTS:
    // A host of the Ping table becomes the destination; the user starts the trace.
    void traceBy(const QString &host);

private:
    void buildControls();

    TraceController *m_controller = nullptr;
    RouteController *m_route = nullptr;
};
