// The context menu's items that hand a host to the desktop, each request on a worker of its
// own that logs its start and its end in the Output tab. A scripted opener plays the desktop.
#include "MainWindowFixture.h"
#include "app/OutputTab.h"
#include "app/TForm_Main.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "iplist/ui/HostListView.h"
#include "ping/ui/PingTab.h"
#include "session/Session.h"
#include "support/RowName.h"

#include <QAction>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

// Each test takes a host from the list to the recorder and to the log. openMenuOn fills the
// session's host list, selects a row and prepares the menu; the test then triggers an action,
// waits for the workers and compares the recorded targets with the Output tab's lines. The wait
// has to come before both checks, because the opener is called and the end line is logged by the
// worker. The code set in openerCode comes back at the end of the "Stop" line.
class OpenHost : public MainWindowFixture
{
protected:
    // The Ping view shows these list lines; the menu is opened on row.
    void openMenuOn(const QStringList &lines, int row)
    {
        // The list has to hold the row before it can be selected, and the popup handler runs last
        // so that it works on that selection.
        ParseInput(lines, form->session().hosts());
        form->TabSheet_Ping->ListView->selectRow(row);
        form->TabSheet_Ping->PopupMenuPopup();
    }

    QStringList log() const
    {
        const QString text = form->TabSheet_Output->RichEdit_Output1->toPlainText();
        // Splitting an empty text would give a list with one empty string, so an empty log is
        // answered with an empty list; the isEmpty() check below depends on it.
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
};

struct ItemCase
{
    // A pointer to member, because no window exists yet when the table is built; the test applies
    // it to its own form's tab.
    QAction *PingTab::*item;
    const char *target;
    const char *name;
};

// GoogleTest finds this by argument-dependent lookup and prints the short name instead of the
// bytes of the struct.
void PrintTo(const ItemCase &c, std::ostream *os)
{
    *os << c.name;
}

class OpenHostItem : public OpenHost, public ::testing::WithParamInterface<ItemCase>
{};

TEST_P(OpenHostItem, LogsTheStartAndTheEndWithTheDesktopsCode)
{
    // 31 differs from the recorder's usual 42, so the code in the end line must have come from
    // this call.
    openerCode = 31;
    openMenuOn({QStringLiteral("localhost = 127.0.0.1")}, 0);
    (form->TabSheet_Ping->*GetParam().item)->trigger();
    ASSERT_TRUE(TestSupport::waitForWorkers());
    const QString target = QString::fromUtf8(GetParam().target);
    EXPECT_EQ(openedTargets(), QStringList{target});
    EXPECT_EQ(log(),
              (QStringList{QStringLiteral("Start ... ") + target,
                           QStringLiteral("Stop  ... ") + target + QStringLiteral(" code: 31")}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenHostItem,
    ::testing::Values(ItemCase{&PingTab::OpenIPName1, "\\\\localhost", "share_by_name"},
                      ItemCase{&PingTab::OpenIPNumber1, "\\\\127.0.0.1", "share_by_number"},
                      ItemCase{&PingTab::OpenhttpIPName1, "http://localhost", "web_by_name"},
                      ItemCase{&PingTab::OpenhttpIPNumber1, "http://127.0.0.1", "web_by_number"}),
    TestSupport::NamedRow());

TEST_F(OpenHost, ACommentRowHandsThePrefixAloneForItsNumber)
{
    // A comment line has no host number, so the target is the prefix with nothing after it.
    openMenuOn({QStringLiteral("; printers")}, 0);
    form->TabSheet_Ping->OpenIPNumber1->trigger();
    // The first request has to end before the second starts; otherwise the two workers could mix
    // their lines, and the exact order checked below would not hold.
    ASSERT_TRUE(TestSupport::waitForWorkers());
    form->TabSheet_Ping->OpenhttpIPNumber1->trigger();
    ASSERT_TRUE(TestSupport::waitForWorkers());
    EXPECT_EQ(openedTargets(), (QStringList{QStringLiteral("\\\\"), QStringLiteral("http://")}));
    EXPECT_EQ(log(), (QStringList{"Start ... \\\\", "Stop  ... \\\\ code: 42", "Start ... http://",
                                  "Stop  ... http:// code: 42"}));
}

TEST_F(OpenHost, TwoClicksStartTwoRequestsWithAPairOfLinesEach)
{
    openMenuOn({QStringLiteral("localhost")}, 0);
    form->TabSheet_Ping->OpenhttpIPName1->trigger();
    form->TabSheet_Ping->OpenhttpIPName1->trigger();
    ASSERT_TRUE(TestSupport::waitForWorkers());
    EXPECT_EQ(openedTargets().size(), 2);
    // The two requests may overlap, so the lines are counted, 2 starts + 2 ends = 4, and their
    // order is left open.
    const QStringList lines = log();
    EXPECT_EQ(lines.count(QStringLiteral("Start ... http://localhost")), 2);
    EXPECT_EQ(lines.count(QStringLiteral("Stop  ... http://localhost code: 42")), 2);
    EXPECT_EQ(lines.size(), 4);
}

TEST_F(OpenHost, WithNoRowSelectedTheItemsDoNothing)
{
    openMenuOn({QStringLiteral("localhost")}, 0);
    // The selection is dropped after the menu was prepared, which covers a row that is lost while
    // the menu is open.
    form->TabSheet_Ping->ListView->clearSelection();
    for (QAction *item :
         {form->TabSheet_Ping->OpenIPName1, form->TabSheet_Ping->OpenIPNumber1,
          form->TabSheet_Ping->OpenhttpIPName1, form->TabSheet_Ping->OpenhttpIPNumber1})
        item->trigger();
    // Waiting first gives a request started by mistake the time to show up in the lists that must
    // be empty.
    EXPECT_TRUE(TestSupport::waitForWorkers());
    EXPECT_TRUE(openedTargets().isEmpty());
    EXPECT_TRUE(log().isEmpty());
}

// A list file is anybody's text: whatever a host holds reaches the opener unchanged as the
// one target (the opener hands it over as one argument with no shell between).
TEST_F(OpenHost, AHostWithShellCharactersReachesTheOpenerUnchanged)
{
    const QString host = QStringLiteral("x&&y|z$(id)`id`'\"*?<w>\\v");
    openMenuOn({host + QStringLiteral(" = 127.0.0.1")}, 0);
    // Checked before the triggers, so that a name changed while the list was read stops the test
    // here.
    ASSERT_EQ(form->TabSheet_Ping->PopupIPName, host);
    form->TabSheet_Ping->OpenhttpIPName1->trigger();
    form->TabSheet_Ping->OpenIPName1->trigger();
    ASSERT_TRUE(TestSupport::waitForWorkers());
    QStringList targets = openedTargets();
    // Either worker may reach the opener first. Sorted, the backslashes come before the "h" of
    // http, whatever the order was.
    targets.sort();
    EXPECT_EQ(targets,
              (QStringList{QStringLiteral("\\\\") + host, QStringLiteral("http://") + host}));
}

} // namespace
