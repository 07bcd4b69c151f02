// The history of a real run in the lab: the window pings a host that answers and the lab's
// lossy host (it drops every other request) nonstop; the graph under the Ping view then shows
// the answering host without loss and the lossy one with part of its requests lost, read back
// from the history's file. With VEXMAR_SCREENSHOTS set to a folder, the run lasts longer and
// the pane is saved there as history-pane.png. Run inside the lab's client namespaces.
#include "app/TForm_Main.h"
#include "common/ui/RxSpinEdit.h"
#include "history/History.h"
#include "history/ui/HistoryChart.h"
#include "history/ui/HistoryPane.h"
#include "iplist/ListText.h"
#include "iplist/ui/HostListView.h"
#include "netlab/NetLab.h"
#include "ping/RunController.h"
#include "ping/ui/PingTab.h"
#include "ping/ui/SetupTab.h"
#include "session/Session.h"
#include "support/StartedWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(HistoryLab, TheGraphShowsALossyHostsLossesAndNoneForAnAnsweringOne)
{
    VEXMAR_REQUIRE_LAB();
    const QByteArray shots = qgetenv("VEXMAR_SCREENSHOTS");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto form = std::make_unique<TForm_Main>(folder.path());
    form->TabSheet_Setup->RxSpinEdit_TimeOut->setValue(300);
    form->TabSheet_Setup->RxSpinEdit_Per->setValue(4);
    // About half of the lossy host's requests answer: its graph has both a round trip and a
    // loss in every interval.
    ASSERT_TRUE(TestSupport::showStarted(*form, form->TabSheet_Ping));
    ParseInput({QStringLiteral("target = ") + NetLab::value("TARGET"),
                QStringLiteral("lossy = ") + NetLab::value("LOSSY")},
               form->session().hosts());
    const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
    QTest::mouseClick(form->TabSheet_Setup->CheckBox_Nonstop, Qt::LeftButton);
    QTest::mouseClick(form->TabSheet_Ping->CheckBox_Ping, Qt::LeftButton);
    const int runMs = shots.isEmpty() ? 6000 : 90000;
    TestSupport::pumpUntil([] { return false; }, runMs);
    QTest::mouseClick(form->TabSheet_Ping->CheckBox_Ping, Qt::LeftButton);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return form->session().ping().isIdle(); }, 20000));
    const qint64 endMs = QDateTime::currentMSecsSinceEpoch();
    HistoryStore &store = form->history().store();
    const quint64 queued = store.lastQueued();
    ASSERT_GT(queued, 0u);
    store.flushSoon();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return store.lastWritten() >= queued; }, 20000));

    HistoryPane *pane = form->Panel_History;
    pane->ComboBox_HistoryRange->setCurrentIndex(int(HistoryGraph::Range::TenMinutes));
    auto *view = qobject_cast<QTableView *>(form->TabSheet_Ping->ListView->currentView());
    ASSERT_NE(view, nullptr);
    QSignalSpy drawn(pane, &HistoryPane::drawn);
    view->selectionModel()->select(
        QItemSelection(view->model()->index(0, 0), view->model()->index(1, 0)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_TRUE(drawn.wait(10000));
    ASSERT_EQ(pane->shownHosts().size(), 2);

    // Every interval of the run that holds visits of both: the answering host lost nothing,
    // the lossy one part of its requests.
    int seen = 0;
    for (qint64 at = startMs + 1000; at < endMs - 1000; at += 500) {
        const QString text = pane->Chart->pointText(at);
        if (!text.contains(QStringLiteral("target\n")) || !text.contains(QStringLiteral("lossy\n")))
            continue;
        ++seen;
        const QStringList hosts = text.split(QStringLiteral("\n\n"));
        ASSERT_EQ(hosts.size(), 2) << text.toStdString();
        EXPECT_TRUE(hosts[0].contains(QStringLiteral("Loss: 0 %"))) << text.toStdString();
        // Some requests of each visit lost, not all (a visit may end early at "Max bad pings").
        EXPECT_TRUE(hosts[1].contains(QStringLiteral("Loss: ")) &&
                    !hosts[1].contains(QStringLiteral("Loss: 0 %")) &&
                    !hosts[1].contains(QStringLiteral("Loss: 100 %")))
            << text.toStdString();
        EXPECT_TRUE(hosts[1].contains(QStringLiteral("Round trip: min "))) << text.toStdString();
    }
    EXPECT_GT(seen, 0) << "no interval of the run holds both hosts";

    if (!shots.isEmpty()) {
        form->resize(1000, 760);
        pane->setMinimumHeight(380);
        QTest::qWait(100);
        form->TabSheet_Ping->grab().save(QString::fromLocal8Bit(shots) +
                                         QStringLiteral("/history-pane.png"));
    }
    form->session().ping().StopPingThreads();
    EXPECT_TRUE(TestSupport::waitForWorkers());
}

} // namespace
