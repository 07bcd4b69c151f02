// The Ping view sorted by a column and filtered by a text: every command that acts on a row
// still acts on the list's own entry, and those that act on the list keep its order.
#include "MainWindowFixture.h"
#include "app/PingViewExport.h"
#include "documents/ListDocument.h"
#include "documents/ui/InputTab.h"
#include "history/ui/HistoryPane.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "iplist/ui/HostListView.h"
#include "iplist/ui/ListToInputController.h"
#include "lookup/DnsWalk.h"
#include "ping/ui/PingTab.h"
#include "session/Session.h"
#include "support/RowName.h"
#include "support/StartedWindow.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>

namespace {

// In list order; sorted by IP Number downwards and filtered by "web", the view shows
// web10 (entry 4), web9 (entry 2), web2 (entry 1).
const QStringList List = {QStringLiteral("web2 = 198.18.1.2 ;shop"),
                          QStringLiteral("web9 = 198.18.1.9"), QStringLiteral("; comment"),
                          QStringLiteral("web10 = 198.18.1.10"),
                          QStringLiteral("db = 198.18.1.3 ;database")};

class SortedFiltered : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(TestSupport::showStarted(*form, form->TabSheet_Ping));
        form->TabSheet_Input->RichEdit_Input->setPlainText(List.join(u'\n'));
        ParseInput(List, form->session().hosts());
        sortAndFilter();
    }
    PingTab &ping() const { return *form->TabSheet_Ping; }
    void sortAndFilter()
    {
        // A click on the caption sorts up, a second one down.
        QHeaderView *header = ping().ListView->tableView()->horizontalHeader();
        const int x = header->sectionViewportPosition(HostTableModel::IPNumberColumn) + 5;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
        QTest::keyClicks(ping().Edit_Filter, QStringLiteral("WEB"));
    }

public:
    // A file in the test's folder.
    QString filePath(const char *name) const { return folder.filePath(QLatin1String(name)); }
    // The names the view shows, top to bottom.
    QStringList shownNames() const
    {
        QStringList names;
        const QAbstractItemModel *shown = ping().ListView->viewModel();
        for (int row = 0; row < shown->rowCount(); ++row)
            names << shown->index(row, 0).data().toString();
        return names;
    }
    // Selects the view's row as a click would.
    void clickShownRow(int shownRow)
    {
        QTableView *table = ping().ListView->tableView();
        const QRect cell = table->visualRect(table->model()->index(shownRow, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

TEST_F(SortedFiltered, TheViewShowsTheFilteredRowsInTheClickedOrder)
{
    EXPECT_EQ(shownNames(), (QStringList{"web10", "web9", "web2"}));
    EXPECT_EQ(ping().ListView->rowsInViewOrder(), (QList<int>{3, 1, 0}));
    // A third click gives the list's order back; an empty filter every row.
    QHeaderView *header = ping().ListView->tableView()->horizontalHeader();
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(HostTableModel::IPNumberColumn) + 5, 5));
    ping().Edit_Filter->clear();
    EXPECT_EQ(shownNames(), (QStringList{"web2", "web9", " comment", "web10", "db"}));
}

struct Command
{
    std::string name;
    std::function<void(SortedFiltered &test, PingTab &ping, TForm_Main &form)> check;
};

class Commands : public SortedFiltered, public ::testing::WithParamInterface<Command>
{};

TEST_P(Commands, ActOnTheListsOwnEntry)
{
    GetParam().check(*this, ping(), *form);
}

INSTANTIATE_TEST_SUITE_P(
    OnASortedFilteredView, Commands,
    ::testing::Values(
        Command{"the context menu names the clicked row's host",
                [](SortedFiltered &t, PingTab &ping, TForm_Main &) {
                    t.clickShownRow(1); // web9, entry 2
                    EXPECT_EQ(ping.ListView->selectedRow(), 1);
                    Q_EMIT ping.PopupMenu->aboutToShow();
                    EXPECT_EQ(ping.PopupIPName, QStringLiteral("web9"));
                    EXPECT_EQ(ping.TracebyIPNumber1->text(), QStringLiteral("Trace    198.18.1.9"));
                }},
        Command{"the history's graph shows the clicked row's host",
                [](SortedFiltered &t, PingTab &, TForm_Main &form) {
                    t.clickShownRow(0); // web10, entry 4
                    EXPECT_EQ(form.Panel_History->shownHosts(),
                              QList<quint64>{form.session().hosts().entry(4).Id});
                    t.clickShownRow(2); // web2, entry 1
                    EXPECT_EQ(form.Panel_History->shownHosts(),
                              QList<quint64>{form.session().hosts().entry(1).Id});
                }},
        Command{"the context menu's trace traces the clicked row's host",
                [](SortedFiltered &t, PingTab &ping, TForm_Main &) {
                    QSignalSpy traces(&ping, &PingTab::traceRequested);
                    t.clickShownRow(0); // web10, entry 4
                    Q_EMIT ping.PopupMenu->aboutToShow();
                    ping.TracebyIPName1->trigger();
                    ASSERT_EQ(traces.size(), 1);
                    EXPECT_EQ(traces.at(0).at(0).toString(), QStringLiteral("web10"));
                }},
        Command{"the context menu's http opens the clicked row's number",
                [](SortedFiltered &t, PingTab &ping, TForm_Main &) {
                    QSignalSpy opens(&ping, &PingTab::openRequested);
                    t.clickShownRow(2); // web2, entry 1
                    Q_EMIT ping.PopupMenu->aboutToShow();
                    ping.OpenhttpIPNumber1->trigger();
                    ASSERT_EQ(opens.size(), 1);
                    EXPECT_EQ(opens.at(0).at(0).toString(), QStringLiteral("http://198.18.1.2"));
                }},
        Command{"Input writes every entry in list order",
                [](SortedFiltered &, PingTab &ping, TForm_Main &form) {
                    form.TabSheet_Input->RichEdit_Input->clear();
                    ping.listToInput()->IPListToInput();
                    EXPECT_TRUE(
                        TestSupport::pumpUntil([&] { return !ping.listToInput()->isWriting(); }));
                    EXPECT_EQ(
                        form.TabSheet_Input->RichEdit_Input->toPlainText().split(u'\n'),
                        (QStringList{"web2 = 198.18.1.2 ; shop", "web9 = 198.18.1.9", "; comment",
                                     "web10 = 198.18.1.10", "db = 198.18.1.3 ; database"}));
                }},
        Command{"the DNS walk's selection selects the list's row",
                [](SortedFiltered &, PingTab &ping, TForm_Main &form) {
                    Q_EMIT form.session().lookups().selectRowRequested(3); // web10
                    EXPECT_EQ(ping.ListView->selectedRow(), 3);
                    const QModelIndexList shown =
                        ping.ListView->selectionModel()->selectedRows(HostTableModel::IPNameColumn);
                    ASSERT_EQ(shown.size(), 1);
                    EXPECT_EQ(shown.first().data().toString(), QStringLiteral("web10"));
                    EXPECT_EQ(shown.first().row(), 0) << "web10 is shown on top";
                }},
        Command{"the DNS walk's selection of a hidden row selects nothing",
                [](SortedFiltered &, PingTab &ping, TForm_Main &form) {
                    Q_EMIT form.session().lookups().selectRowRequested(1);
                    Q_EMIT form.session().lookups().selectRowRequested(4); // db: filtered out
                    EXPECT_EQ(ping.ListView->selectedRow(), -1);
                    Q_EMIT form.session().lookups().selectRowRequested(1);
                    Q_EMIT form.session().lookups().clearSelectionRequested();
                    EXPECT_EQ(ping.ListView->selectedRow(), -1);
                }},
        Command{"a reload keeps the sorting and the filter over the new entries",
                [](SortedFiltered &t, PingTab &ping, TForm_Main &form) {
                    form.TabSheet_Input->RichEdit_Input->setPlainText(
                        QStringLiteral("web1 = 198.18.1.1\nweb3 = 198.18.1.30\nx = 198.18.1.5"));
                    form.TabSheet_Input->document().ReloadIPList();
                    EXPECT_EQ(t.shownNames(), (QStringList{"web3", "web1"}));
                    t.clickShownRow(0);
                    EXPECT_EQ(ping.ListView->selectedRow(), 1);
                    Q_EMIT ping.PopupMenu->aboutToShow();
                    EXPECT_EQ(ping.PopupIPName, QStringLiteral("web3"));
                }},
        Command{"the export writes the shown rows in the shown order",
                [](SortedFiltered &t, PingTab &, TForm_Main &form) {
                    const QString path = t.filePath("view.csv");
                    form.viewExport().setExportDialogs(
                        [path] { return path; },
                        [](const QString &error) { ADD_FAILURE() << error.toStdString(); });
                    form.viewExport().exportAction()->trigger();
                    QFile file(path);
                    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                    const QList<QByteArray> lines = file.readAll().split('\n');
                    ASSERT_EQ(lines.size(), 5); // the header, three rows, the end
                    EXPECT_TRUE(lines[1].startsWith("web10,198.18.1.10,"));
                    EXPECT_TRUE(lines[2].startsWith("web9,"));
                    EXPECT_TRUE(lines[3].startsWith("web2,198.18.1.2,,,shop,"));
                }}),
    TestSupport::NamedRow());

} // namespace
