// The context menu's items that hand a host to the desktop, each request on a worker of its
// own that logs its start and its end in the Output tab. A scripted opener plays the desktop.
#include "MainWindowFixture.h"
#include "app/TForm_Main.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "iplist/ui/HostListView.h"

#include <QAction>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

class OpenHost : public MainWindowFixture
{
protected:
    // The Ping view shows these list lines; the menu is opened on row.
    void openMenuOn(const QStringList &lines, int row)
    {
        ParseInput(lines, *form->HostEntries);
        form->ListView->selectRow(row);
        form->PopupMenuPopup();
    }

    QStringList log() const
    {
        const QString text = form->RichEdit_Output1->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
};

struct ItemCase
{
    QAction *TForm_Main::*item;
    const char *target;
};

class OpenHostItem : public OpenHost, public ::testing::WithParamInterface<ItemCase>
{};

TEST_P(OpenHostItem, LogsTheStartAndTheEndWithTheDesktopsCode)
{
    openerCode = 31;
    openMenuOn({QStringLiteral("localhost = 127.0.0.1")}, 0);
    (form.get()->*GetParam().item)->trigger();
    ASSERT_TRUE(TestSupport::waitForWorkers());
    const QString target = QString::fromUtf8(GetParam().target);
    EXPECT_EQ(openedTargets(), QStringList{target});
    EXPECT_EQ(log(),
              (QStringList{QStringLiteral("Start ... ") + target,
                           QStringLiteral("Stop  ... ") + target + QStringLiteral(" code: 31")}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenHostItem,
    ::testing::Values(ItemCase{&TForm_Main::OpenIPName1, "\\\\localhost"},
                      ItemCase{&TForm_Main::OpenIPNumber1, "\\\\127.0.0.1"},
                      ItemCase{&TForm_Main::OpenhttpIPName1, "http://localhost"},
                      ItemCase{&TForm_Main::OpenhttpIPNumber1, "http://127.0.0.1"}));

TEST_F(OpenHost, ACommentRowHandsThePrefixAloneForItsNumber)
{
    openMenuOn({QStringLiteral("; printers")}, 0);
    form->OpenIPNumber1->trigger();
    ASSERT_TRUE(TestSupport::waitForWorkers());
    form->OpenhttpIPNumber1->trigger();
    ASSERT_TRUE(TestSupport::waitForWorkers());
    EXPECT_EQ(openedTargets(), (QStringList{QStringLiteral("\\\\"), QStringLiteral("http://")}));
    EXPECT_EQ(log(), (QStringList{"Start ... \\\\", "Stop  ... \\\\ code: 42", "Start ... http://",
                                  "Stop  ... http:// code: 42"}));
}

TEST_F(OpenHost, TwoClicksStartTwoRequestsWithAPairOfLinesEach)
{
    openMenuOn({QStringLiteral("localhost")}, 0);
    form->OpenhttpIPName1->trigger();
    form->OpenhttpIPName1->trigger();
    ASSERT_TRUE(TestSupport::waitForWorkers());
    EXPECT_EQ(openedTargets().size(), 2);
    const QStringList lines = log();
    EXPECT_EQ(lines.count(QStringLiteral("Start ... http://localhost")), 2);
    EXPECT_EQ(lines.count(QStringLiteral("Stop  ... http://localhost code: 42")), 2);
    EXPECT_EQ(lines.size(), 4);
}

TEST_F(OpenHost, WithNoRowSelectedTheItemsDoNothing)
{
    openMenuOn({QStringLiteral("localhost")}, 0);
    form->ListView->clearSelection();
    for (QAction *item :
         {form->OpenIPName1, form->OpenIPNumber1, form->OpenhttpIPName1, form->OpenhttpIPNumber1})
        item->trigger();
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
    ASSERT_EQ(form->PopupIPName, host);
    form->OpenhttpIPName1->trigger();
    form->OpenIPName1->trigger();
    ASSERT_TRUE(TestSupport::waitForWorkers());
    QStringList targets = openedTargets();
    targets.sort();
    EXPECT_EQ(targets,
              (QStringList{QStringLiteral("\\\\") + host, QStringLiteral("http://") + host}));
}

} // namespace
