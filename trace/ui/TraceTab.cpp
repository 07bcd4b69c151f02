// The Trace tab.
#include "trace/ui/TraceTab.h"

#include "common/ui/ColumnLayout.h"
#include "common/ui/Layout.h"
#include "common/ui/PanelBar.h"
#include "common/ui/Pictures.h"
#include "history/ui/HistoryChart.h"
#include "iplist/ui/HostListView.h"
#include "trace/TraceEngine.h"
#include "trace/ui/RouteController.h"
#include "trace/ui/TraceController.h"
#include "trace/ui/TraceRowModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace Layout;

TraceTab::TraceTab(TraceEngine &engine, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet_Trace"));
    buildControls();
    m_controller =
        new TraceController({Edit_Trace, Button_Trace, Button_TraceCancel, Labels, ListView_Trace,
                             StatusBar_Trace, Pictures::smallRowImages()},
                            &engine, this);
    m_route = new RouteController(
        {CheckBox_TraceRepeat, SpinBox_RouteInterval, Stack_Trace, ListView_Route, ChartView_Route},
        &engine, this);
    // The column layout owns the set; the trace's row model follows it. The captions are
    // measured once the model shows them.
    TraceColumns->setModelColumns(
        [rows = m_controller->rows()](const ColumnSet &columns) { rows->setColumns(columns); });
    TraceColumns->setColumns(
        HostListView::fittedToCaptions(ListView_Trace, TraceRowModel::designColumns()));
}

void TraceTab::traceBy(const QString &host)
{
    m_controller->traceBy(host);
}

void TraceTab::setGridLines(bool on)
{
    ListView_Trace->setShowGrid(on);
    ListView_Route->setShowGrid(on);
}

bool TraceTab::gridLines() const
{
    return ListView_Trace->showGrid();
}

bool TraceTab::pressDefaultButton()
{
    if (!isVisible())
        return false;
    // A focused button takes Enter itself, as the default button gives way to it.
    auto *focused = qobject_cast<QPushButton *>(focusWidget());
    QPushButton *button = focused ? focused : Button_Trace;
    if (!button->isEnabled())
        return false;
    button->click();
    return true;
}

bool TraceTab::pressCancelButton()
{
    if (!Button_TraceCancel->isVisible() || !Button_TraceCancel->isEnabled())
        return false;
    Button_TraceCancel->click();
    return true;
}

void TraceTab::buildControls()
{
    QVBoxLayout *page = pageLayout(this);
    Bevel1 = frame(this, "Bevel1", 65, QFrame::Box | QFrame::Sunken);
    Label11 = label(Bevel1, "Label11", QStringLiteral("Destination "), true);
    Edit_Trace = combo(Bevel1, "Edit_Trace", 209, QStringLiteral("Destination"));
    Edit_Trace->setEditText(QStringLiteral("localhost"));
    Label11->setBuddy(Edit_Trace);
    Button_Trace = button(Bevel1, "Button_Trace", QStringLiteral("Trace"));
    Button_TraceCancel = button(Bevel1, "Button_TraceCancel", QStringLiteral("Cancel"));
    Button_TraceCancel->setEnabled(false);
    Labels = label(Bevel1, "Labels", QString());
    // Read by its text; what it is, by its description.
    Labels->setAccessibleDescription(QStringLiteral("Traced address"));
    auto *grid = new QGridLayout(Bevel1);
    grid->setContentsMargins(8, 10, 8, 4);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(2);
    grid->addWidget(Label11, 0, 0);
    grid->addWidget(Edit_Trace, 0, 1);
    grid->setColumnMinimumWidth(2, 23);
    grid->addWidget(Button_Trace, 0, 3);
    grid->setColumnMinimumWidth(4, 18);
    grid->addWidget(Button_TraceCancel, 0, 5);
    grid->addWidget(Labels, 1, 1, 1, 5);
    CheckBox_TraceRepeat =
        named(new QCheckBox(QStringLiteral("&Repeat"), Bevel1), "CheckBox_TraceRepeat");
    CheckBox_TraceRepeat->setToolTip(
        QStringLiteral("Trace the route again and again: per hop the probes sent and answered, "
                       "the loss and the round trips"));
    Label_RouteInterval = label(Bevel1, "Label_RouteInterval", QStringLiteral("every"));
    SpinBox_RouteInterval = named(new QDoubleSpinBox(Bevel1), "SpinBox_RouteInterval");
    SpinBox_RouteInterval->setDecimals(1);
    SpinBox_RouteInterval->setSingleStep(0.5);
    SpinBox_RouteInterval->setSuffix(QStringLiteral(" s"));
    SpinBox_RouteInterval->setAccessibleName(QStringLiteral("Seconds between rounds"));
    Label_RouteInterval->setBuddy(SpinBox_RouteInterval);
    grid->setColumnMinimumWidth(6, 18);
    grid->addWidget(CheckBox_TraceRepeat, 0, 7);
    grid->setColumnMinimumWidth(8, 8);
    grid->addWidget(Label_RouteInterval, 0, 9);
    grid->setColumnMinimumWidth(10, 4);
    grid->addWidget(SpinBox_RouteInterval, 0, 11);
    grid->setColumnStretch(12, 1);
    page->addWidget(Bevel1);

    Stack_Trace = named(new QStackedWidget(this), "Stack_Trace");
    ListView_Trace = named(new QTableView(Stack_Trace), "ListView_Trace");
    ListView_Trace->setAccessibleName(QStringLiteral("Trace route"));
    HostListView::setUpReportView(ListView_Trace);
    TraceColumns = new ColumnLayout(ListView_Trace);
    Stack_Trace->addWidget(ListView_Trace);
    Splitter_Route = named(new QSplitter(Qt::Vertical, Stack_Trace), "Splitter_Route");
    ListView_Route = named(new QTableView(Splitter_Route), "ListView_Route");
    ListView_Route->setAccessibleName(QStringLiteral("Watched route"));
    HostListView::setUpReportView(ListView_Route);
    ListView_Route->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView_Route->setSelectionMode(QAbstractItemView::SingleSelection);
    ChartView_Route = new HistoryChart(Splitter_Route);
    ChartView_Route->setObjectName(QStringLiteral("ChartView_Route"));
    ChartView_Route->setAccessibleName(QStringLiteral("Graph of the selected hop"));
    ChartView_Route->setMinimumHeight(120);
    Splitter_Route->addWidget(ListView_Route);
    Splitter_Route->addWidget(ChartView_Route);
    Splitter_Route->setStretchFactor(0, 1);
    Splitter_Route->setStretchFactor(1, 1);
    Stack_Trace->addWidget(Splitter_Route);
    page->addWidget(Stack_Trace, 1);

    StatusBar_Trace = panelBar(this, "StatusBar_Trace", QStringLiteral("Trace status"));
    StatusBar_Trace->addPanel(70, Qt::AlignLeft, PanelBar::Bevel::None,
                              QStringLiteral("Last result"));
    StatusBar_Trace->addPanel(0, Qt::AlignLeft, PanelBar::Bevel::Lowered);
    page->addWidget(StatusBar_Trace);

    // The new controls after the rows, so that the keys move as they always did.
    chainTabOrder({Edit_Trace, Button_Trace, Button_TraceCancel, ListView_Trace, ListView_Route,
                   CheckBox_TraceRepeat, SpinBox_RouteInterval});
}
