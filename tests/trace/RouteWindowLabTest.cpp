// The Trace tab's watched route in the real main window, with the real echo facility and the
// system's resolver, over the lab's route whose second router loses 30 %. With
// VEXMAR_SCREENSHOTS set to a folder the watch lasts longer, at a round a second, and the tab
// is saved there as route-watch.png with the lossy hop's graph.
#include "app/TForm_Main.h"
#include "common/WorkerThread.h"
#include "common/ui/PanelBar.h"
#include "common/ui/RxSpinEdit.h"
#include "history/ui/HistoryChart.h"
#include "netlab/NetLab.h"
#include "ping/ui/SetupTab.h"
#include "support/StartedWindow.h"
#include "trace/RouteWatch.h"
#include "trace/TraceEngine.h"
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
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(RouteWindowLab, TheLossyHopAndTheHopsBehindItShowTheirLossInTheRouteView)
{
    VEXMAR_REQUIRE_LAB();
    const QByteArray shots = qgetenv("VEXMAR_SCREENSHOTS");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto form = std::make_unique<TForm_Main>(folder.path());
    TraceTab &tab = *form->TabSheet_Trace;
    TraceEngine &engine = *tab.controller()->engine();
    ASSERT_TRUE(TestSupport::showStarted(*form, &tab));
    if (!shots.isEmpty())
        form->resize(1000, 760);
    form->TabSheet_Setup->RxSpinEdit_TimeOut->setValue(shots.isEmpty() ? 50 : 300);
    tab.CheckBox_TraceRepeat->click();
    tab.SpinBox_RouteInterval->setValue(shots.isEmpty() ? 0.1 : 1.0);
    const int rounds = shots.isEmpty() ? 30 : 120;
    engine.setRouteRounds(rounds);
    tab.Edit_Trace->setEditText(NetLab::value("NAME_LOSS_FAR"));
    tab.Button_Trace->click();
    ASSERT_TRUE(TestSupport::pumpUntil(
        [&] {
            return tab.Button_Trace->isEnabled() && WorkerThread::liveThreads() == 0 &&
                   !engine.route().isNaming();
        },
        shots.isEmpty() ? 60000 : 300000));

    QAbstractItemModel *rows = tab.ListView_Route->model();
    ASSERT_EQ(rows->rowCount(), 4);
    const auto cell = [rows](int row, int column) {
        return rows->index(row, column).data().toString();
    };
    const char *names[] = {"NAME_ROUTER1", "NAME_ROUTER_A", "NAME_ROUTER_B", "NAME_LOSS_FAR"};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(cell(row, RouteRowModel::NameColumn), NetLab::value(names[row])) << row;
        EXPECT_EQ(cell(row, RouteRowModel::SentColumn), QString::number(rounds)) << row;
    }
    EXPECT_EQ(cell(0, RouteRowModel::LossColumn), QStringLiteral("0.0"));
    EXPECT_EQ(cell(1, RouteRowModel::NumberColumn), NetLab::value("ROUTER_A"));
    // Thirty rounds with 0.3 (and 0.51 behind) lose none at all with a chance below 1 in 40,000.
    for (int row = 1; row < 4; ++row)
        EXPECT_GT(
            rows->index(row, RouteRowModel::LossColumn).data(RouteRowModel::SortRole).toDouble(),
            0.0)
            << row;
    EXPECT_TRUE(tab.StatusBar_Trace->panelText(1).startsWith(
        QStringLiteral("Round %1, destination ").arg(rounds)))
        << tab.StatusBar_Trace->panelText(1).toStdString();

    tab.ListView_Route->selectRow(1);
    QStringList series;
    for (QAbstractSeries *one : tab.ChartView_Route->chart()->series())
        series << one->name();
    EXPECT_TRUE(series.contains(QStringLiteral("Hop 2 (%1) loss").arg(NetLab::value("ROUTER_A"))))
        << series.join(u',').toStdString();

    if (!shots.isEmpty()) {
        tab.Splitter_Route->setSizes({220, 420});
        QTest::qWait(200);
        form->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/route-watch.png"));
    }
    EXPECT_TRUE(TestSupport::waitForWorkers());
}

} // namespace
