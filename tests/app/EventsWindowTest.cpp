// The window's part in host changes: the hosts up and down on the Ping status bar, the Events
// tab (newest first, filtered by host), the state columns of the view's menu, the settings
// section, and the tray's words.
#include "MainWindowFixture.h"
#include "app/EventsPage.h"
#include "app/MainWindowSettings.h"
#include "app/PingStateColumns.h"
#include "common/IniFile.h"
#include "common/ui/PanelBar.h"
#include "events/EventTableModel.h"
#include "events/HistoryEventLog.h"
#include "events/HostWatch.h"
#include "events/ui/EventsTab.h"
#include "events/ui/TrayStatus.h"
#include "history/History.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "iplist/ui/HostListView.h"
#include "ping/ui/PingTab.h"
#include "session/Session.h"
#include "support/RowName.h"
#include "support/StartedWindow.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>

namespace {

class EventsWindow : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(TestSupport::showStarted(*form, form->TabSheet_Ping));
        ParseInput({QStringLiteral("lo1 = 127.0.0.1"), QStringLiteral("lo2 = 127.0.0.2"),
                    QStringLiteral("lo3 = 127.0.0.3")},
                   form->session().hosts());
    }
    // One visit of every host: 'g' good, 'b' bad, '-' none.
    void pass(const char *verdicts)
    {
        for (int i = 0; verdicts[i]; ++i) {
            if (verdicts[i] == '-')
                continue;
            HostVisit v;
            v.requests = 1;
            v.verdict = verdicts[i] == 'g' ? HostVisit::Verdict::Good : HostVisit::Verdict::Bad;
            v.whenMs = ++now;
            form->session().hosts().publishVisit(i + 1, v);
        }
        QCoreApplication::processEvents();
    }
    QString upDown() const { return form->stateColumns().upDownPanel()->text(); }
    EventsTab &tab() const { return *form->eventsPage().tab(); }
    qint64 now = 1700000000000;
};

TEST_F(EventsWindow, TheStatusBarCountsHostsUpAndDownAfterTheLayoutsPanels)
{
    PanelBar *bar = form->TabSheet_Ping->StatusBar_Ping;
    ASSERT_EQ(bar->panelCount(), 8);
    EXPECT_EQ(bar->panel(7), form->stateColumns().upDownPanel());
    EXPECT_EQ(upDown(), QStringLiteral("Up 0  Down 0"));
    pass("ggb");
    pass("ggb");
    EXPECT_EQ(upDown(), QStringLiteral("Up 2  Down 1"));
    // The run message keeps the room between the counters and the new panel.
    EXPECT_GT(bar->panel(6)->width(), 100);
    EXPECT_EQ(bar->panel(7)->geometry().right(), bar->contentsRect().right());
}

TEST_F(EventsWindow, TheEventsTabListsChangesNewestFirstAndFiltersByHost)
{
    pass("ggb");
    pass("ggb");
    EXPECT_EQ(tab().Events->rowCount(), 0) << "the first states are no changes";
    pass("bgg");
    pass("bgg");
    pass("ggg");
    pass("ggg");
    ASSERT_EQ(tab().Events->rowCount(), 3);
    EXPECT_EQ(tab().Events->index(0, EventTableModel::HostColumn).data().toString(), "lo1");
    EXPECT_EQ(tab().Events->index(0, EventTableModel::ChangeColumn).data().toString(),
              QStringLiteral("Down \u2192 Up"));
    EXPECT_EQ(tab().Events->index(2, EventTableModel::ChangeColumn).data().toString(),
              QStringLiteral("Up \u2192 Down"));
    tab().Edit_HostFilter->setText(QStringLiteral("127.0.0.3"));
    ASSERT_EQ(tab().shownEvents()->rowCount(), 1);
    EXPECT_EQ(tab().shownEvents()->index(0, EventTableModel::HostColumn).data().toString(), "lo3");
    tab().Edit_HostFilter->setText(QStringLiteral("LO1"));
    EXPECT_EQ(tab().shownEvents()->rowCount(), 2);
}

// After the first pass the tab has each host's first state beside the status bar's counts,
// as the state it starts in: no change, so neither an event nor kept in the log.
TEST_F(EventsWindow, TheTabShowsEachHostsFirstStateBesideTheCounts)
{
    const auto firstStates = [this] { return tab().FirstStates; };
    pass("ggb");
    EXPECT_EQ(firstStates()->rowCount(), 0) << "no state is known after one visit";
    pass("ggb");
    EXPECT_EQ(upDown(), QStringLiteral("Up 2  Down 1"));
    TestSupport::pumpUntil([&] { return firstStates()->rowCount() == 3; });
    ASSERT_EQ(firstStates()->rowCount(), 3);
    EXPECT_EQ(tab().Events->rowCount(), 0);
    EXPECT_TRUE(tab().View_FirstStates->isVisibleTo(&tab()));
    QMap<QString, QString> started;
    for (int row = 0; row < 3; ++row)
        started.insert(firstStates()->index(row, EventTableModel::HostColumn).data().toString(),
                       firstStates()->index(row, EventTableModel::ChangeColumn).data().toString());
    EXPECT_EQ(started, (QMap<QString, QString>{{QStringLiteral("lo1"), QStringLiteral("Up")},
                                               {QStringLiteral("lo2"), QStringLiteral("Up")},
                                               {QStringLiteral("lo3"), QStringLiteral("Down")}}));
    tab().Edit_HostFilter->setText(QStringLiteral("127.0.0.3"));
    EXPECT_EQ(tab().shownFirstStates()->rowCount(), 1);

    pass("bgg");
    pass("bgg");
    TestSupport::pumpUntil([&] { return tab().Events->rowCount() == 2; });
    EXPECT_EQ(tab().Events->rowCount(), 2);
    EXPECT_EQ(firstStates()->rowCount(), 3) << "a change is no first state";
}

TEST_F(EventsWindow, TheEventsOfEarlierRunsShowAfterARestart)
{
    pass("ggb");
    pass("ggb");
    pass("bgg");
    pass("bgg");
    ASSERT_EQ(tab().Events->rowCount(), 2);
    const QDir kept = QFileInfo(form->history().path()).dir();
    form.reset();
    EXPECT_FALSE(kept.exists(QLatin1String(HistoryEventLog::OwnFileName)))
        << "kept in the history's file";

    form = std::make_unique<TForm_Main>(folder.path());
    ASSERT_TRUE(TestSupport::showStarted(*form));
    ASSERT_EQ(tab().Events->rowCount(), 2);
    EXPECT_EQ(tab().Events->index(0, EventTableModel::HostColumn).data().toString(), "lo3");
    EXPECT_EQ(tab().Events->index(0, EventTableModel::ChangeColumn).data().toString(),
              QStringLiteral("Down \u2192 Up"));
    EXPECT_EQ(tab().Events->index(1, EventTableModel::HostColumn).data().toString(), "lo1");
}

TEST_F(EventsWindow, TheStateColumnsAreOfferedHiddenAndKeptInTheSettingsFile)
{
    HostListView *view = form->TabSheet_Ping->ListView;
    EXPECT_EQ(view->columns().size(), 5) << "the layout's five columns stay the default";
    QMenu *menu = form->TabSheet_Ping->ViewMenu;
    Q_EMIT menu->aboutToShow();
    QAction *since = menu->actions().value(1);
    ASSERT_TRUE(since && since->isCheckable());
    EXPECT_EQ(since->text(), QStringLiteral("Up/down since"));
    EXPECT_FALSE(since->isChecked());
    since->trigger();
    ASSERT_EQ(view->columns().size(), 6);
    EXPECT_EQ(view->columns()[5].Tag, PingStateColumns::StateSinceTag);
    pass("ggb");
    pass("ggb");
    const QAbstractItemModel *rows = view->model();
    EXPECT_TRUE(rows->index(0, 5).data().toString().startsWith(QStringLiteral("Up since ")));
    EXPECT_TRUE(rows->index(2, 5).data().toString().startsWith(QStringLiteral("Down since ")));

    ASSERT_TRUE(form->SaveSettings());
    form.reset();
    form = std::make_unique<TForm_Main>(folder.path());
    ASSERT_TRUE(TestSupport::showStarted(*form));
    ASSERT_EQ(form->TabSheet_Ping->ListView->columns().size(), 6);
    EXPECT_EQ(form->TabSheet_Ping->ListView->columns()[5].Caption, QStringLiteral("Up/down since"));
    Q_EMIT form->TabSheet_Ping->ViewMenu->aboutToShow();
    EXPECT_TRUE(form->TabSheet_Ping->ViewMenu->actions().value(1)->isChecked());
    form->TabSheet_Ping->ViewMenu->actions().value(1)->trigger();
    EXPECT_EQ(form->TabSheet_Ping->ListView->columns().size(), 5);
}

TEST_F(EventsWindow, TheSettingsHaveASectionOfTheirOwn)
{
    tab().SpinBox_Damping->setValue(3);
    tab().CheckBox_Notify->setChecked(false);
    tab().Edit_Command->setText(QStringLiteral("/usr/bin/logger -t \"vexmar event\""));
    Q_EMIT tab().Edit_Command->editingFinished();
    EXPECT_EQ(form->session().events().states().damping(), 3);
    EXPECT_EQ(form->session().events().command().arguments(),
              (QStringList{QStringLiteral("-t"), QStringLiteral("vexmar event")}));
    ASSERT_TRUE(form->SaveSettings());

    IniFile ini;
    ASSERT_TRUE(ini.load(form->IniFileName));
    EXPECT_EQ(ini.readString(u"Events", u"Damping", {}), QStringLiteral("3"));
    EXPECT_EQ(ini.readString(u"Events", u"Notify", {}), QStringLiteral("0"));
    EXPECT_EQ(ini.readString(u"Events", u"CloseToTray", {}), QStringLiteral("0"));

    form.reset();
    form = std::make_unique<TForm_Main>(folder.path());
    ASSERT_TRUE(TestSupport::showStarted(*form));
    EXPECT_EQ(form->session().events().settings().damping, 3);
    EXPECT_FALSE(form->session().events().settings().notify);
    EXPECT_EQ(form->eventsPage().tab()->Edit_Command->text(),
              QStringLiteral("/usr/bin/logger -t \"vexmar event\""));
}

struct TrayRow
{
    std::string name;
    int up;
    int down;
    QString toolTip;
};

class TrayWords : public ::testing::TestWithParam<TrayRow>
{};

TEST_P(TrayWords, TellWhetherEveryHostIsUp)
{
    EXPECT_EQ(TrayStatus::toolTipFor(GetParam().up, GetParam().down).toStdString(),
              GetParam().toolTip.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Counts, TrayWords,
    ::testing::Values(TrayRow{"none known yet", 0, 0, "Vexmar: no host checked yet"},
                      TrayRow{"one host up", 1, 0, "Vexmar: the host is up"},
                      TrayRow{"every host up", 12, 0, "Vexmar: all 12 hosts up"},
                      TrayRow{"some down", 9, 3, "Vexmar: 3 of 12 hosts down"}),
    TestSupport::NamedRow());

} // namespace
