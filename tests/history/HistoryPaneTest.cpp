// The History pane on its real widgets: it follows the selection of the Ping view, draws each
// selected host's round trips and losses, tells the values under the pointer, lets a removed
// host go, exports a host's history, keeps its settings, tells a file damaged under its
// writer, and shows the visits a pause could not keep as a gap.
#include "history/ui/HistoryPane.h"
#include "HistoryProbe.h"
#include "common/IniFile.h"
#include "history/History.h"
#include "history/ui/HistoryChart.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "support/RowName.h"

#include <QAbstractSeries>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QValueAxis>
#include <gtest/gtest.h>

namespace {

class HistoryPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ParseInput(list, hosts);
        model = std::make_unique<HostTableModel>(hosts);
        selection = std::make_unique<QItemSelectionModel>(model.get());
        HistoryStore::Options options;
        options.flushMs = 50;
        restart(options);
        // The good host answers in 10..30 ms; the lossy one every other time, in 50..90 ms.
        for (int i = 0; i < 20; ++i) {
            visit(1, now - (20 - i) * 5000, 4, 10, 30);
            visit(2, now - (20 - i) * 5000, i % 2 ? 4 : 0, 50, 90);
        }
        ASSERT_TRUE(waitWritten(history->store()));
    }
    void TearDown() override { pane.reset(); }

    // The history and its pane made anew over the same file, as the next run of the program
    // makes them.
    void restart(const HistoryStore::Options &options)
    {
        pane.reset();
        history.reset();
        history = std::make_unique<History>(hosts, options);
        history->setPath(path());
        pane = std::make_unique<HistoryPane>(*history, selection.get());
        pane->resize(800, 300);
        pane->show();
    }
    QString path() const { return folder.filePath(QStringLiteral("history.db")); }

    void visit(int index, qint64 atMs, int good, int minMs, int maxMs)
    {
        HostVisit visit;
        visit.requests = 4;
        visit.good = good;
        visit.bad = 4 - good;
        // Without a reply there is no round trip, which -1 marks; 0 could be taken for a measured
        // time.
        visit.minMs = good > 0 ? minMs : -1;
        visit.maxMs = good > 0 ? maxMs : -1;
        // The sum puts the average midway between the two ends: 4 * (10 + 30) / 2 = 80 ms over 4
        // replies is 20 ms, and 4 * (50 + 90) / 2 = 280 ms is 70 ms.
        visit.sumMs = good > 0 ? good * (minMs + maxMs) / 2 : 0;
        visit.whenMs = atMs;
        hosts.publishVisit(index, visit);
    }
    // Rows count from 0 but the list's entries from 1: row 0 is the host that visit() and entry()
    // know as 1.
    void select(std::initializer_list<int> rows)
    {
        QItemSelection chosen;
        for (int row : rows)
            chosen.select(model->index(row, 0), model->index(row, 0));
        selection->select(chosen, QItemSelectionModel::ClearAndSelect);
    }
    // Waits for the next graph drawn from the file.
    bool drawn()
    {
        // The spy sees only signals sent after it is made. That works because the graph is drawn
        // later, from the event loop, so call this right after the change that causes the drawing.
        QSignalSpy spy(pane.get(), &HistoryPane::drawn);
        return spy.wait(5000);
    }

    const QStringList list{QStringLiteral("good = 198.18.1.10"),
                           QStringLiteral("lossy = 198.18.1.11"),
                           QStringLiteral("quiet = 198.18.1.12")};
    // Taken once per test, so that SetUp and the test body mean the same visit by the same offset.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Members are destroyed from the last to the first, so the history closes its file before the
    // list goes and before the folder is deleted.
    QTemporaryDir folder;
    HostList hosts;
    std::unique_ptr<History> history;
    std::unique_ptr<HostTableModel> model;
    std::unique_ptr<QItemSelectionModel> selection;
    std::unique_ptr<HistoryPane> pane;
};

TEST_F(HistoryPaneTest, TheGraphFollowsTheSelectionAndShowsRoundTripsAndLosses)
{
    // The index is the enum's value, so the box must list the ranges in the enum's order. Ten
    // minutes hold all 100 s of visits.
    pane->ComboBox_HistoryRange->setCurrentIndex(int(HistoryGraph::Range::TenMinutes));
    select({0});
    ASSERT_TRUE(drawn());
    EXPECT_EQ(pane->shownHosts(), QList<quint64>{hosts.entry(1).Id});
    // The good host's line, its band, and its loss marks.
    EXPECT_EQ(pane->Chart->chart()->series().size(), 3);
    // The time of the visit with i = 10, one of the good host's twenty equal ones.
    const QString good = pane->Chart->pointText(now - 10 * 5000);
    EXPECT_TRUE(good.startsWith(QStringLiteral("good\n"))) << good.toStdString();
    EXPECT_TRUE(good.contains(QStringLiteral("Round trip: min 10 ms, avg 20 ms, max 30 ms")))
        << good.toStdString();
    EXPECT_TRUE(good.contains(QStringLiteral("Loss: 0 %"))) << good.toStdString();
    // Whole milliseconds under each of the round trip's labels, above the longest one.
    const QValueAxis *roundTrip = nullptr;
    for (QAbstractAxis *axis : pane->Chart->chart()->axes(Qt::Vertical)) {
        if (axis->titleText().startsWith(QStringLiteral("Round trip")))
            roundTrip = qobject_cast<QValueAxis *>(axis);
    }
    ASSERT_NE(roundTrip, nullptr);
    EXPECT_EQ(roundTrip->min(), 0);
    EXPECT_EQ(roundTrip->max(), 36);
    // Five ticks from 0 to 36 leave four steps of 9 ms: 0, 9, 18, 27 and 36, with the longest
    // round trip, 30 ms, below the top.
    EXPECT_EQ(roundTrip->tickCount(), 5);

    select({0, 1});
    ASSERT_TRUE(drawn());
    EXPECT_EQ(pane->shownHosts(), (QList<quint64>{hosts.entry(1).Id, hosts.entry(2).Id}));
    // A visit without any reply breaks the lossy host's line into one piece per answered one.
    EXPECT_GT(pane->Chart->chart()->series().size(), 10);
    // The oldest visit, i = 0, which the lossy host left without a reply.
    const QString lost = pane->Chart->pointText(now - 20 * 5000);
    EXPECT_TRUE(lost.contains(QStringLiteral("lossy\n"))) << lost.toStdString();
    EXPECT_TRUE(lost.contains(QStringLiteral("Round trip: no reply from the host")))
        << lost.toStdString();
    EXPECT_TRUE(lost.contains(QStringLiteral("Loss: 100 % (4 of 4 requests)")))
        << lost.toStdString();

    // A host without a visit has nothing to show.
    select({2});
    // The signal comes for an empty graph too, so the wait also works here.
    ASSERT_TRUE(drawn());
    EXPECT_TRUE(pane->Chart->pointText(now - 10 * 5000).isEmpty());
}

TEST_F(HistoryPaneTest, ThePointerShowsTheValuesUnderIt)
{
    pane->ComboBox_HistoryRange->setCurrentIndex(int(HistoryGraph::Range::TenMinutes));
    select({0});
    ASSERT_TRUE(drawn());
    // A tenth of the width in from the right is 60 s of the 600 s shown, well among the visits.
    // The point is in the chart's coordinates and goes through the scene to the viewport's.
    const QRectF plot = pane->Chart->chart()->plotArea();
    // The right end of the graph is now; the visits fill its last 100 s.
    const QPoint at = pane->Chart->mapFromScene(pane->Chart->chart()->mapToScene(
        QPointF(plot.right() - plot.width() * 0.1, plot.center().y())));
    // The event goes straight to the viewport, where a graphics view takes its mouse input, and is
    // handled before sendEvent returns, so the label can be read at once.
    QMouseEvent move(QEvent::MouseMove, at, pane->Chart->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane->Chart->viewport(), &move);
    EXPECT_TRUE(pane->Label_HistoryPoint->text().contains(QStringLiteral("avg 20 ms")))
        << pane->Label_HistoryPoint->text().toStdString();
}

TEST_F(HistoryPaneTest, AHostRemovedFromTheListLeavesTheGraphButKeepsItsRows)
{
    select({1});
    ASSERT_TRUE(drawn());
    const HostKey lossy = history->recorder().keyOf(hosts.entry(2).Id);
    ParseInput({list[0], list[2]}, hosts);
    EXPECT_TRUE(pane->shownHosts().isEmpty());
    pane->refresh();
    EXPECT_TRUE(pane->Chart->chart()->series().isEmpty());
    HistoryProbe probe(path());
    EXPECT_EQ(probe.samples(lossy).size(), 20);
}

TEST_F(HistoryPaneTest, TheExportWritesTheSelectedHostsRowsOrSaysWhyNot)
{
    select({1});
    ASSERT_TRUE(pane->Button_HistoryExport->isEnabled());
    const QString file = folder.filePath(QStringLiteral("lossy.csv"));
    QString suggested;
    // The chooser stands in for the file dialog and receives the name the pane proposes.
    pane->setFileChooser([&](const QString &name) {
        suggested = name;
        return file;
    });
    // Made before the click so that no signal is missed, and kept for both exports: at(0) is the
    // first, at(1) the second. Argument 0 is the error text, argument 1 the number of rows.
    QSignalSpy exported(pane.get(), &HistoryPane::exported);
    pane->Button_HistoryExport->click();
    ASSERT_TRUE(exported.wait(5000));
    EXPECT_EQ(suggested, QStringLiteral("lossy-history.csv"));
    EXPECT_EQ(exported.at(0).at(1).toInt(), 20);
    QFile csv(file);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    ASSERT_EQ(lines.size(), 22); // the header, 20 rows and the end of the last line
    EXPECT_TRUE(lines[0].startsWith("Time,Interval,Visits,Requests,Good,Bad,"));
    // The oldest visit, i = 0: four requests, none good, four bad, and empty fields where the
    // round trips would be.
    EXPECT_TRUE(lines[1].contains(",visit,1,4,0,4,,,,")) << lines[1].toStdString();
    // The visit with i = 1: the average of 70 is 280 ms over 4 replies.
    EXPECT_TRUE(lines[2].contains(",visit,1,4,4,0,50,70,90,")) << lines[2].toStdString();

    // A folder that is not there: the old file stays, and the pane says why.
    pane->setFileChooser([&](const QString &) { return folder.filePath("missing/lossy.csv"); });
    pane->Button_HistoryExport->click();
    ASSERT_TRUE(exported.wait(5000));
    EXPECT_FALSE(exported.at(1).at(0).toString().isEmpty());
    EXPECT_TRUE(
        pane->Label_HistoryStatus->text().contains(QStringLiteral("could not be exported")));
}

TEST_F(HistoryPaneTest, TheSettingsGoToTheControlsAndTheEngineAndBack)
{
    HistorySettings settings;
    settings.keep = false;
    settings.range = HistoryGraph::Range::Week;
    settings.limitMb = 64;
    pane->applySettings(settings);
    EXPECT_FALSE(pane->CheckBox_History->isChecked());
    EXPECT_FALSE(history->recorder().isEnabled());
    EXPECT_EQ(pane->ComboBox_HistoryRange->currentText(), QStringLiteral("Week"));
    // The setting counts megabytes and the store bytes: 64 << 20 is 67108864.
    EXPECT_EQ(history->store().limitBytes(), qint64(64) << 20);
    EXPECT_EQ(pane->settings(), settings);

    // Switched on by the user: the engine follows the control.
    pane->CheckBox_History->click();
    EXPECT_TRUE(history->recorder().isEnabled());
}

// A file cut short in place while the history writes it (as `truncate -s 0` or a tool that
// rewrites it would): the pane tells it at once, the file is kept aside as it was left, and
// the graph goes on from the new file.
TEST_F(HistoryPaneTest, AFileCutShortWhileWrittenIsToldAtOnceAndTheGraphGoesOnFromANewOne)
{
    pane->ComboBox_HistoryRange->setCurrentIndex(int(HistoryGraph::Range::TenMinutes));
    select({0});
    ASSERT_TRUE(drawn());
    ASSERT_FALSE(pane->Chart->pointText(now - 10 * 5000).isEmpty());
    ASSERT_TRUE(HistoryProbe(path()).checkpoint());

    ASSERT_TRUE(cutTo(path(), 0));
    visit(1, now, 4, 40, 60);
    const QString told = QStringLiteral("The history file was damaged; it was kept as "
                                        "history.db.damaged-");
    ASSERT_TRUE(TestSupport::pumpUntil([&] {
        return pane->Label_HistoryStatus->text().startsWith(told);
    })) << pane->Label_HistoryStatus->text().toStdString();
    EXPECT_FALSE(pane->Label_HistoryStatus->styleSheet().isEmpty()) << "told as a warning";
    // So long a line does not widen the pane, and with it the window: the tooltip holds it.
    const QLabel *line = pane->Label_HistoryStatus;
    EXPECT_LT(pane->minimumSizeHint().width(), line->fontMetrics().horizontalAdvance(line->text()));
    EXPECT_EQ(line->toolTip(), line->text());
    const QString keptAs = history->store().status().keptAs;
    EXPECT_TRUE(pane->Label_HistoryStatus->text().contains(QFileInfo(keptAs).fileName()));
    EXPECT_TRUE(QFileInfo(keptAs).isFile());
    EXPECT_EQ(QFileInfo(keptAs).size(), 0);

    // The new file has the visit that waited and those after it, and the graph shows them.
    visit(1, now + 5000, 4, 40, 60);
    ASSERT_TRUE(waitWritten(history->store()));
    const HostKey good = history->recorder().keyOf(hosts.entry(1).Id);
    EXPECT_EQ(HistoryProbe(path()).samples(good).size(), 2);
    pane->refresh();
    ASSERT_TRUE(drawn());
    EXPECT_TRUE(pane->Chart->pointText(now).contains(QStringLiteral("avg 50 ms")))
        << pane->Chart->pointText(now).toStdString();
    EXPECT_TRUE(pane->Chart->pointText(now - 10 * 5000).isEmpty()) << "kept with the old file";
}

// A pause longer than the queue's room (here another program holds the file's lock): the
// visits dropped are told with their span in the pane's status, during the pause and after
// it, and the graph breaks its line there, also after a restart, which reads the gap from the
// file.
TEST_F(HistoryPaneTest, VisitsAPauseCouldNotKeepAreToldAndTheGraphBreaksThereAlsoAfterARestart)
{
    HistoryStore::Options options;
    options.flushMs = 50;
    options.retryMs = 200;
    options.maxPending = 8;
    restart(options);
    // A day's graph: points of two minutes, so that four minutes without visits are no gap by
    // the spacing of the points alone.
    pane->ComboBox_HistoryRange->setCurrentIndex(int(HistoryGraph::Range::Day));
    const qint64 start = now - 60 * 60000;
    const auto at = [start](int k) { return start + k * 20000; };
    // Visits k of [from, to), a few at a time, each written before the next come.
    const auto kept = [&](int from, int to) {
        for (int k = from; k < to; ++k) {
            visit(1, at(k), 4, 10, 30);
            if (k % 4 == 3 || k + 1 == to) {
                ASSERT_TRUE(waitWritten(history->store()));
            }
        }
    };
    kept(0, 20);
    ASSERT_TRUE(history->store().status().lost.isEmpty());

    HistoryGap lost;
    {
        LockHolder other(path());
        ASSERT_TRUE(other.holds());
        for (int k = 20; k < 40; ++k)
            visit(1, at(k), 4, 10, 30);
        history->store().flushSoon();
        ASSERT_TRUE(TestSupport::pumpUntil([&] {
            const HistoryStatus status = history->store().status();
            return status.state == HistoryStatus::State::Paused &&
                   pane->Label_HistoryStatus->text().contains(HistoryGraph::lostText(status.lost));
        })) << pane->Label_HistoryStatus->text().toStdString();
        lost = history->store().status().lost;
        EXPECT_GE(lost.visits, 20 - 8);
        EXPECT_EQ(lost.fromMs, at(20));
        EXPECT_EQ(lost.toMs, at(20 + int(lost.visits) - 1));
        EXPECT_TRUE(pane->Label_HistoryStatus->text().contains(
            QStringLiteral("%1 visits from %2 were not kept.")
                .arg(lost.visits)
                .arg(HistoryGraph::spanText(lost.fromMs, lost.toMs))))
            << pane->Label_HistoryStatus->text().toStdString();
    }
    ASSERT_TRUE(waitWritten(history->store(), 15000));
    EXPECT_EQ(history->store().status().state, HistoryStatus::State::Recording);
    kept(40, 60);
    EXPECT_EQ(history->store().status().lost, lost);
    // After the pause: the path, and still the visits it lost.
    EXPECT_TRUE(pane->Label_HistoryStatus->text().startsWith(QStringLiteral("History: ")));
    EXPECT_TRUE(pane->Label_HistoryStatus->text().contains(HistoryGraph::lostText(lost)))
        << pane->Label_HistoryStatus->text().toStdString();

    // No line of the host reaches across the gap; there are lines on both sides, a shade
    // over it, and the pointer there tells it.
    const auto expectBrokenAtTheGap = [&] {
        bool before = false, after = false, shaded = false;
        for (QAbstractSeries *series : pane->Chart->chart()->series()) {
            shaded = shaded || series->name() == QStringLiteral("Not kept");
            auto *line = qobject_cast<QLineSeries *>(series);
            if (!line || line->name() != QStringLiteral("good") || line->count() < 2)
                continue;
            const QList<QPointF> points = line->points();
            EXPECT_TRUE(points.last().x() < double(lost.fromMs) ||
                        points.first().x() > double(lost.toMs))
                << "a line from " << qint64(points.first().x()) << " to "
                << qint64(points.last().x()) << " across the gap";
            before = before || points.last().x() < double(lost.fromMs);
            after = after || points.first().x() > double(lost.toMs);
        }
        EXPECT_TRUE(before && after && shaded);
        const QString there = pane->Chart->pointText((lost.fromMs + lost.toMs) / 2);
        EXPECT_TRUE(there.contains(HistoryGraph::lostText(lost))) << there.toStdString();
    };
    select({0});
    ASSERT_TRUE(drawn());
    expectBrokenAtTheGap();

    restart(options);
    pane->ComboBox_HistoryRange->setCurrentIndex(int(HistoryGraph::Range::Day));
    selection->clearSelection();
    select({0});
    ASSERT_TRUE(drawn());
    expectBrokenAtTheGap();
}

struct SettingsRow
{
    const char *name;
    QStringList lines; // the section's lines
    HistorySettings expected;
};

// GoogleTest finds this by the type's namespace and prints the case's name instead of its bytes.
void PrintTo(const SettingsRow &row, std::ostream *out)
{
    *out << row.name;
}

class HistorySettingsRead : public ::testing::TestWithParam<SettingsRow>
{};

TEST_P(HistorySettingsRead, ValuesOutOfRangeReadAsTheDefaults)
{
    IniFile ini;
    // The heading is added here, so the case without lines is a section that exists but holds no
    // keys.
    ini.parse((QStringList{QStringLiteral("[History]")} + GetParam().lines).join(u'\n'));
    EXPECT_EQ(HistorySettings::read(ini, QStringLiteral("History")), GetParam().expected);
    // Written and read back, the same.
    IniFile again;
    GetParam().expected.write(again, QStringLiteral("History"));
    EXPECT_EQ(HistorySettings::read(again, QStringLiteral("History")), GetParam().expected);
}

HistorySettings make(bool keep, HistoryGraph::Range range, int limitMb, int paneHeight)
{
    HistorySettings settings;
    settings.keep = keep;
    settings.range = range;
    settings.limitMb = limitMb;
    settings.paneHeight = paneHeight;
    return settings;
}

// In the last case each of the four values is wrong in its own way, and each falls back to its
// default: a limit of 2 is not raised to the nearest allowed one.
INSTANTIATE_TEST_SUITE_P(
    Sections, HistorySettingsRead,
    ::testing::Values(SettingsRow{"missing", {}, HistorySettings()},
                      SettingsRow{"all set",
                                  {"Keep=False", "Range=month", "LimitMB=1024", "PaneHeight=240"},
                                  make(false, HistoryGraph::Range::Month, 1024, 240)},
                      SettingsRow{"out of range",
                                  {"Keep=maybe", "Range=year", "LimitMB=2", "PaneHeight=-5"},
                                  HistorySettings()}),
    TestSupport::NamedRow());

} // namespace
