// The DNS, RevDNS and Cancel DNS buttons of the real main window, over a scripted resolver:
// what the buttons, the Ping view and the main Output pane show, and the error box.
#include "app/OutputTab.h"
#include "app/TForm_Main.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "iplist/ui/HostListView.h"
#include "lookup/DnsWalk.h"
#include "lookup/QStringPrinter.h"
#include "lookup/ScriptedResolverBackend.h"
#include "lookup/ui/DnsController.h"
#include "ping/ui/PingTab.h"
#include "session/Session.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using Script = ScriptedResolverBackend;
using Timing = ScriptedResolverBackend::Timing;

namespace {

class DnsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        form = std::make_unique<TForm_Main>(folder.path());
        form->session().lookups().setResolverBackend(backend);
        auto *controller = form->findChild<DnsController *>();
        ASSERT_NE(controller, nullptr);
        controller->setErrorReport([this](const QString &text) { errors.append(text); });
        form->TabSheet_Output->RichEdit_Output->clear();
    }

    void TearDown() override
    {
        EXPECT_TRUE(TestSupport::waitForWorkers());
        form.reset();
    }

    void setList(const QStringList &lines) { ParseInput(lines, form->session().hosts()); }

    void showPingTab()
    {
        form->PageControl->setCurrentWidget(form->TabSheet_Ping);
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    QStringList outputLines() const
    {
        const QString text = form->TabSheet_Output->RichEdit_Output->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }

    // The state of the three buttons, DNS RevDNS Cancel, as 1 (enabled) or 0.
    QString buttons() const
    {
        return QStringLiteral("%1%2%3")
            .arg(int(form->TabSheet_Ping->Button_DNS->isEnabled()))
            .arg(int(form->TabSheet_Ping->Button_RevDNS->isEnabled()))
            .arg(int(form->TabSheet_Ping->Button_CancelDNS->isEnabled()));
    }

    QStringList listText() const
    {
        QStringList lines;
        IPListToInput(form->session().hosts(),
                      [&lines](const QString &line) { lines.append(line); });
        return lines;
    }

    QTemporaryDir folder;
    std::unique_ptr<TForm_Main> form;
    std::shared_ptr<ScriptedResolverBackend> backend = std::make_shared<ScriptedResolverBackend>();
    QStringList errors;
};

TEST_F(DnsWindowTest, ButtonsStartIdle)
{
    EXPECT_EQ(buttons(), "110");
    EXPECT_FALSE(form->session().lookups().isRunning());
}

// A walk shown on the window: the buttons while it runs, the row of the host being looked up
// (never the first one), the lines in the Output pane, the new numbers in the rows, and the
// list text that ">> Input  " would write.
TEST_F(DnsWindowTest, ForwardWalkShowsEachStepOnTheWindow)
{
    showPingTab();
    setList({"; routers", "10.0.0.1 ; gateway", "far", ";", "near = 192.168.1.1"});
    backend->forward("far", Script::found({"172.16.0.1", "172.16.0.2"}, Timing::Held));
    backend->forward("near", Script::failing(DnsError::TryAgain, Timing::Held));

    form->TabSheet_Ping->Button_DNS->click();
    // The dotted first host was answered inside the click.
    EXPECT_EQ(buttons(), "001");
    EXPECT_TRUE(form->TabSheet_Ping->ListView->hasFocus());
    EXPECT_EQ(form->TabSheet_Ping->ListView->selectedRow(), 2);
    EXPECT_EQ(outputLines(), QStringList{"10.0.0.1"});
    ASSERT_EQ(backend->heldCount(), 1);

    backend->release();
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return backend->heldCount() == 1; }));
    EXPECT_EQ(form->TabSheet_Ping->ListView->selectedRow(), 4);
    EXPECT_EQ(form->TabSheet_Ping->Hosts->rowText(2, HostTableModel::IPNumberColumn), "172.16.0.1");

    backend->release();
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return !form->session().lookups().isRunning(); }));
    EXPECT_EQ(buttons(), "110");
    EXPECT_EQ(form->TabSheet_Ping->ListView->selectedRow(), -1);
    EXPECT_EQ(outputLines(),
              (QStringList{"10.0.0.1", "172.16.0.1", "172.16.0.2", "NOT FOUND, ERROR #11002"}));
    EXPECT_EQ(listText(), (QStringList{"; routers", "10.0.0.1 = 10.0.0.1 ;  gateway",
                                       "far = 172.16.0.1", ";", "near = 192.168.1.1"}));
}

TEST_F(DnsWindowTest, CancelButtonEndsTheWalk)
{
    setList({"a = 10.0.0.1", "b = 10.0.0.2", "c = 10.0.0.3"});
    backend->otherwise(Script::found({"a.test"}, Timing::Held));
    form->TabSheet_Ping->Button_RevDNS->click();
    ASSERT_EQ(backend->heldCount(), 1);
    backend->release();
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return backend->heldCount() == 1; }));
    EXPECT_EQ(form->TabSheet_Ping->ListView->selectedRow(), 1);

    form->TabSheet_Ping->Button_CancelDNS->click();
    EXPECT_EQ(buttons(), "110");
    EXPECT_EQ(form->TabSheet_Ping->ListView->selectedRow(), -1);
    EXPECT_EQ(outputLines(), (QStringList{"a.test", "NOT FOUND, ERROR #10004"}));
    EXPECT_EQ(form->TabSheet_Ping->Hosts->rowText(0, HostTableModel::IPNameColumn), "a.test");
    EXPECT_EQ(form->TabSheet_Ping->Hosts->rowText(1, HostTableModel::IPNameColumn), "b");
    EXPECT_TRUE(errors.isEmpty());
}

// The refusal reaches the error box; the buttons stay as in a walk until Cancel DNS.
TEST_F(DnsWindowTest, RefusedStartShowsTheErrorBoxAndWaitsForCancel)
{
    setList({"a = " + QString(257, u'9'), "b"});
    form->TabSheet_Ping->Button_RevDNS->click();
    EXPECT_EQ(errors, QStringList{"ReverseDnsLookup: Invalid host name."});
    EXPECT_EQ(buttons(), "001");
    EXPECT_TRUE(outputLines().isEmpty());

    form->TabSheet_Ping->Button_CancelDNS->click();
    EXPECT_EQ(buttons(), "110");
    EXPECT_TRUE(outputLines().isEmpty());
    EXPECT_EQ(errors.size(), 1);
}

} // namespace
