// The Trace tab's watched route in the real main window over a scripted echo facility and
// resolver: Repeat and its interval, the hops' view, its sorting, the selected hop's graph,
// the route's change in the Events tab, the settings section and the close.
#include "app/EventsPage.h"
#include "app/MainWindowSettings.h"
#include "app/TForm_Main.h"
#include "common/IniFile.h"
#include "common/WorkerThread.h"
#include "common/ui/PanelBar.h"
#include "events/EventTableModel.h"
#include "events/ui/EventsTab.h"
#include "history/ui/HistoryChart.h"
#include "lookup/ScriptedResolverBackend.h"
#include "support/ScriptedEcho.h"
#include "support/StartedWindow.h"
#include "support/TestSupport.h"
#include "trace/RouteWatch.h"
#include "trace/TraceEngine.h"
#include "trace/ui/RouteController.h"
#include "trace/ui/RouteRowModel.h"
#include "trace/ui/TraceController.h"
#include "trace/ui/TraceTab.h"

#include <QAbstractSeries>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString Router1 = QStringLiteral("198.18.1.1");
const QString RouterA = QStringLiteral("198.18.2.2");
const QString RouterB = QStringLiteral("198.18.9.2");
const QString Far = QStringLiteral("198.18.3.10");
using Steps = QList<EchoStep>;

Steps roundThrough(const QString &second)
{
    return {reply(1, Router1), second.isEmpty() ? lost() : reply(2, second), reply(4, Far)};
}

class RouteWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        form = makeForm();
        ASSERT_TRUE(TestSupport::showStarted(*form, form->TabSheet_Trace));
    }

    std::unique_ptr<TForm_Main> makeForm()
    {
        auto made = std::make_unique<TForm_Main>(folder.path());
        TraceEngine *trace = made->TabSheet_Trace->controller()->engine();
        trace->setResolverBackend(backend);
        trace->setEchoOpener(echo.opener());
        return made;
    }

    void TearDown() override
    {
        echo.openGate();
        EXPECT_TRUE(TestSupport::waitForWorkers());
        form.reset();
    }

    TraceTab &tab() const { return *form->TabSheet_Trace; }
    TraceEngine &engine() const { return *tab().controller()->engine(); }
    QString status() const { return tab().StatusBar_Trace->panelText(1); }
    QString cell(int row, int column) const
    {
        return tab().ListView_Route->model()->index(row, column).data().toString();
    }
    bool finished()
    {
        return TestSupport::pumpUntil(
            [this] { return tab().Button_Trace->isEnabled() && WorkerThread::liveThreads() == 0; });
    }
    // Repeat on, rounds 100 ms apart, the given rounds to the far host.
    void watch(const Steps &steps, int rounds)
    {
        tab().CheckBox_TraceRepeat->click();
        tab().SpinBox_RouteInterval->setValue(0.1);
        engine().setRouteRounds(rounds);
        echo.script(Far, steps);
        tab().Edit_Trace->setEditText(Far);
        tab().Button_Trace->click();
    }

    QTemporaryDir folder;
    std::unique_ptr<TForm_Main> form;
    std::shared_ptr<ScriptedResolverBackend> backend = std::make_shared<ScriptedResolverBackend>();
    ScriptedNetwork echo;
};

TEST_F(RouteWindow, RepeatShowsEachHopsFiguresRoundAfterRound)
{
    EXPECT_EQ(tab().Stack_Trace->currentWidget(), tab().ListView_Trace) << "off at the start";
    echo.closeGate();
    watch(roundThrough(RouterA) + roundThrough(RouterB) + roundThrough({}) + roundThrough(RouterA),
          4);
    EXPECT_EQ(tab().Stack_Trace->currentWidget(), tab().Splitter_Route);
    EXPECT_EQ(engine().routeInterval(), 100);
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return echo.waiting() == 1; }));
    EXPECT_FALSE(tab().CheckBox_TraceRepeat->isEnabled()) << "fixed while the watch runs";
    EXPECT_FALSE(tab().SpinBox_RouteInterval->isEnabled());
    EXPECT_TRUE(tab().Button_TraceCancel->isEnabled());
    echo.openGate();
    ASSERT_TRUE(finished());
    EXPECT_TRUE(tab().CheckBox_TraceRepeat->isEnabled());
    EXPECT_EQ(status(), QStringLiteral("Round 4, destination at hop 3"));

    QAbstractItemModel *rows = tab().ListView_Route->model();
    ASSERT_EQ(rows->rowCount(), 3);
    const QStringList captions{"Hop",  "IP Number", "IP Name", "Sent",  "Recv", "Loss %",
                               "Last", "Best",      "Avg",     "Worst", "StDev"};
    for (int column = 0; column < captions.size(); ++column)
        EXPECT_EQ(rows->headerData(column, Qt::Horizontal).toString(), captions[column]);
    const QStringList second{"2",
                             "198.18.2.2 (2), 198.18.9.2 (1)",
                             "198.18.2.2, 198.18.9.2",
                             "4",
                             "3",
                             "25.0",
                             "2.0",
                             "2.0",
                             "2.0",
                             "2.0",
                             "0.0"};
    for (int column = 0; column < second.size(); ++column)
        EXPECT_EQ(cell(1, column), second[column]) << column;
    EXPECT_EQ(cell(2, RouteRowModel::NumberColumn), Far);
    EXPECT_EQ(cell(2, RouteRowModel::LossColumn), QStringLiteral("0.0"));
    EXPECT_EQ(cell(2, RouteRowModel::AverageColumn), QStringLiteral("4.0"));
    const auto alignment = [rows](int column) {
        return rows->index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    };
    EXPECT_TRUE(alignment(RouteRowModel::SentColumn) & Qt::AlignRight);
    EXPECT_TRUE(alignment(RouteRowModel::StdDevColumn) & Qt::AlignRight);
    EXPECT_TRUE(alignment(RouteRowModel::NameColumn) & Qt::AlignLeft);
    EXPECT_TRUE(rows->index(1, RouteRowModel::NumberColumn)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("198.18.9.2: 1 of 3")));

    // The graph shows the destination until a hop is chosen.
    QChart *chart = tab().ChartView_Route->chart();
    const auto seriesNames = [chart] {
        QStringList names;
        for (QAbstractSeries *series : chart->series())
            names << series->name();
        return names;
    };
    EXPECT_TRUE(seriesNames().contains(QStringLiteral("Hop 3 (198.18.3.10)")))
        << seriesNames().join(',').toStdString();
    tab().ListView_Route->selectRow(1);
    EXPECT_TRUE(seriesNames().contains(QStringLiteral("Hop 2 (198.18.2.2)")));
    EXPECT_TRUE(seriesNames().contains(QStringLiteral("Hop 2 (198.18.2.2) loss")));

    // Sorted by the loss as numbers: 25.0 before 0.0 going down.
    tab().ListView_Route->sortByColumn(RouteRowModel::LossColumn, Qt::DescendingOrder);
    EXPECT_EQ(cell(0, RouteRowModel::HopColumn), QStringLiteral("2"));
    EXPECT_TRUE(tab().ListView_Trace->isHidden() || !tab().ListView_Trace->isVisible());

    // Off again: the trace's rows are back, as they were.
    tab().CheckBox_TraceRepeat->click();
    EXPECT_EQ(tab().Stack_Trace->currentWidget(), tab().ListView_Trace);
    EXPECT_FALSE(engine().repeat());
}

TEST_F(RouteWindow, AHopsNewAddressIsAnEventInTheEventsTab)
{
    watch(roundThrough(RouterA) + roundThrough(RouterB) + roundThrough(RouterB), 3);
    ASSERT_TRUE(finished());
    EventTableModel *events = form->eventsPage().tab()->Events;
    ASSERT_TRUE(TestSupport::pumpUntil([events] { return events->rowCount() == 1; }));
    const auto column = [events](int c) { return events->index(0, c).data().toString(); };
    EXPECT_EQ(column(EventTableModel::HostColumn), Far);
    EXPECT_EQ(column(EventTableModel::NumberColumn), Far);
    EXPECT_EQ(column(EventTableModel::ChangeColumn),
              QStringLiteral("Hop 2: 198.18.2.2 \u2192 198.18.9.2"));
    EXPECT_EQ(column(EventTableModel::StatusColumn), QStringLiteral("Route changed"));
}

TEST_F(RouteWindow, RepeatAndItsIntervalKeepASectionOfTheirOwnWhenNotAtTheirDefaults)
{
    const auto saved = [this] {
        EXPECT_TRUE(form->SaveSettings());
        IniFile ini;
        EXPECT_TRUE(ini.load(form->IniFileName));
        return ini;
    };
    EXPECT_FALSE(saved().sections().contains(QStringLiteral("Route")));
    tab().CheckBox_TraceRepeat->click();
    tab().SpinBox_RouteInterval->setValue(2.5);
    const IniFile ini = saved();
    EXPECT_EQ(ini.keys(u"Route"), (QStringList{"Repeat", "IntervalMs"}));
    EXPECT_EQ(ini.readString(u"Route", u"Repeat", {}), QStringLiteral("True"));
    EXPECT_EQ(ini.readString(u"Route", u"IntervalMs", {}), QStringLiteral("2500"));
    form.reset();

    form = makeForm();
    ASSERT_TRUE(TestSupport::showStarted(*form, form->TabSheet_Trace));
    EXPECT_TRUE(tab().CheckBox_TraceRepeat->isChecked());
    EXPECT_DOUBLE_EQ(tab().SpinBox_RouteInterval->value(), 2.5);
    EXPECT_EQ(engine().routeInterval(), 2500);
    EXPECT_EQ(tab().Stack_Trace->currentWidget(), tab().Splitter_Route);
}

TEST_F(RouteWindow, TheCloseEndsAWatchThatHasNoEndOfItsOwn)
{
    Steps steps;
    for (int i = 0; i < 1000; ++i)
        steps << roundThrough(RouterA);
    watch(steps, 0);
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return engine().route().stats().rounds() >= 2; }));
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(engine().isTraceIdle());
    EXPECT_FALSE(engine().route().isRunning());
}

} // namespace
