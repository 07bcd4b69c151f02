// What an accessibility client (a screen reader, an outside test tool) reads of the window,
// through Qt's accessibility interfaces: the status bars' texts as they change, each row's
// picture in words, the traced address, the Destination field's name and the tool bar.
#include "MainWindowFixture.h"
#include "app/TForm_Main.h"
#include "common/ui/PanelBar.h"
#include "documents/ui/InputTab.h"
#include "generator/ui/GeneratorTab.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "iplist/ui/HostListView.h"
#include "ping/RunController.h"
#include "ping/ui/PingTab.h"
#include "session/Session.h"
#include "support/ScriptedEcho.h"
#include "support/StartedWindow.h"
#include "trace/TraceEngine.h"
#include "trace/ui/TraceController.h"
#include "trace/ui/TraceRowModel.h"
#include "trace/ui/TraceTab.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QAccessibleInterface *accessible(QObject *object)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(face, nullptr);
    return face;
}

QString nameOf(QObject *object)
{
    QAccessibleInterface *face = accessible(object);
    return face ? face->text(QAccessible::Name) : QString();
}

// The description of the first cell of row, as the view's table interface gives it.
QString pictureOf(QAbstractItemView *view, int row)
{
    QAccessibleInterface *face = accessible(view);
    if (!face || !face->tableInterface())
        return QStringLiteral("(no table)");
    QAccessibleInterface *cell = face->tableInterface()->cellAt(row, 0);
    return cell ? cell->text(QAccessible::Description) : QStringLiteral("(no cell)");
}

using AccessibleWindow = MainWindowFixture;

TEST_F(AccessibleWindow, EveryStatusPanelIsReadByItsTextAsItChanges)
{
    for (PanelBar *bar :
         {form->TabSheet_Ping->StatusBar_Ping, form->TabSheet_Input->StatusBar_Input,
          form->TabSheet_Gen->StatusBar_Gen, form->TabSheet_Trace->StatusBar_Trace}) {
        SCOPED_TRACE(bar->objectName().toStdString());
        ASSERT_GT(bar->panelCount(), 0);
        for (int i = 0; i < bar->panelCount(); ++i)
            EXPECT_EQ(nameOf(bar->panel(i)), bar->panelText(i)) << i;
    }
    EXPECT_EQ(nameOf(form->TabSheet_Ping->StatusBar_Ping->panel(2)), QStringLiteral("Threads:"));

    ParseInput({QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"), QStringLiteral("; x")},
               form->session().hosts());
    form->session().ping().setRunMessage(QStringLiteral("Pinging 1x ... "));
    form->TabSheet_Input->RichEdit_Input->appendPlainText(QStringLiteral("127.0.0.3"));
    form->TabSheet_Trace->controller()->engine()->ShowEchoResult(EchoOutcome::TimedOut);
    EXPECT_EQ(nameOf(form->TabSheet_Ping->StatusBar_Ping->panel(1)), QStringLiteral("2"));
    EXPECT_EQ(nameOf(form->TabSheet_Ping->StatusBar_Ping->panel(6)),
              QStringLiteral("Pinging 1x ... "));
    EXPECT_EQ(nameOf(form->TabSheet_Input->StatusBar_Input->panel(1)), QStringLiteral("Modified"));
    EXPECT_EQ(nameOf(form->TabSheet_Trace->StatusBar_Trace->panel(1)),
              QStringLiteral("Request timed out"));
}

HostVisit verdict(HostVisit::Verdict verdict)
{
    HostVisit visit;
    visit.requests = 1;
    visit.verdict = verdict;
    return visit;
}

TEST_F(AccessibleWindow, EachPingRowsPictureIsDescribedInWordsInEveryStyle)
{
    ParseInput({QStringLiteral("; office"), QStringLiteral("127.0.0.1"),
                QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3"),
                QStringLiteral("127.0.0.4")},
               form->session().hosts());
    HostList &hosts = form->session().hosts();
    hosts.publishVisit(3, verdict(HostVisit::Verdict::Bad));
    hosts.publishVisit(4, verdict(HostVisit::Verdict::Good));
    hosts.publishVisit(5, verdict(HostVisit::Verdict::Good));
    hosts.setHeld(5, true);
    const char *const words[] = {"comment", "not visited", "bad", "good", "being pinged"};
    QAbstractItemView *views[] = {form->TabSheet_Ping->ListView->tableView(),
                                  form->TabSheet_Ping->ListView->listView()};
    for (QAbstractItemView *view : views) {
        SCOPED_TRACE(view->objectName().toStdString());
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(pictureOf(view, row), QLatin1String(words[row])) << row;
    }

    hosts.publishVisit(5, verdict(HostVisit::Verdict::Good));
    EXPECT_EQ(pictureOf(form->TabSheet_Ping->ListView->tableView(), 4), QStringLiteral("good"));
}

TEST_F(AccessibleWindow, EachTraceRowsPictureSaysWhetherItsNameWasFound)
{
    TraceRowModel *rows = form->TabSheet_Trace->controller()->rows();
    for (int i = 0; i < 3; ++i) {
        TraceHop hop;
        hop.ttl = i + 1;
        hop.address = IpAddress::fromText(QStringLiteral("198.18.0.%1").arg(i + 1));
        hop.roundTripMs = 1;
        rows->appendHop(hop);
    }
    rows->setNaming(1, TraceHop::Naming::Found);
    rows->setNaming(2, TraceHop::Naming::NotFound);
    EXPECT_EQ(pictureOf(form->TabSheet_Trace->ListView_Trace, 0),
              QStringLiteral("name not looked up yet"));
    EXPECT_EQ(pictureOf(form->TabSheet_Trace->ListView_Trace, 1), QStringLiteral("name found"));
    EXPECT_EQ(pictureOf(form->TabSheet_Trace->ListView_Trace, 2), QStringLiteral("name not found"));
}

TEST_F(AccessibleWindow, TheTracedAddressIsReadByItsText)
{
    ScriptedNetwork network;
    TraceEngine *engine = form->TabSheet_Trace->controller()->engine();
    engine->setEchoOpener(network.opener());
    engine->setDestination(QStringLiteral("127.0.0.1"));
    engine->Button_TraceClick(); // a dotted address: the label shows it at once
    ASSERT_EQ(form->TabSheet_Trace->Labels->text(), QStringLiteral("127.0.0.1"));
    QAccessibleInterface *label = accessible(form->TabSheet_Trace->Labels);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(QAccessible::Name), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(label->text(QAccessible::Description), QStringLiteral("Traced address"));
    EXPECT_TRUE(TestSupport::pumpUntil([engine] { return engine->isTraceIdle(); }, 15000));
}

TEST_F(AccessibleWindow, TheDropDownFieldsAreNamedAfterTheirLabelsAndHoldTheirTextAsValue)
{
    struct Case
    {
        const char *name;
        QComboBox *combo;
        const char *text;
        const char *accessibleName;
    };
    const Case cases[] = {
        {"Destination", form->TabSheet_Trace->Edit_Trace, "localhost", "Destination"},
        {"SubNet Mask", form->TabSheet_Gen->ComboBox_Mask, "255.255.255.0", "SubNet Mask"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.combo->setEditText(QLatin1String(c.text));
        QAccessibleInterface *face = accessible(c.combo);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::ComboBox);
        EXPECT_EQ(face->text(QAccessible::Name), QLatin1String(c.accessibleName));
        EXPECT_EQ(face->text(QAccessible::Value), QLatin1String(c.text));
        EXPECT_TRUE(face->state().editable);
        ASSERT_EQ(face->childCount(), 2);
        EXPECT_EQ(face->child(1)->object(), static_cast<QObject *>(c.combo->lineEdit()));
        EXPECT_EQ(face->indexOfChild(face->child(1)), 1);
    }

    // Without a name of its own the field takes its label's words.
    form->TabSheet_Trace->Edit_Trace->setAccessibleName(QString());
    EXPECT_EQ(nameOf(form->TabSheet_Trace->Edit_Trace), QStringLiteral("Destination"));
}

TEST_F(AccessibleWindow, TheToolBarShowsItsToolsAndLeavesItsGapsOut)
{
    ASSERT_TRUE(TestSupport::showStarted(*form));
    QAccessibleInterface *bar = accessible(form->ToolBar);
    ASSERT_NE(bar, nullptr);
    QStringList tools;
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface *child = bar->child(i);
        ASSERT_NE(child, nullptr);
        EXPECT_NE(child->role(), QAccessible::Separator);
        EXPECT_NE(child->object(), form->ToolButton4);
        EXPECT_NE(child->object(), form->ToolButton10);
        EXPECT_EQ(bar->indexOfChild(child), i);
        // The tool bar's own extension button is there too, hidden while all tools fit.
        if (!child->state().invisible)
            tools << child->text(QAccessible::Name);
    }
    EXPECT_EQ(tools, (QStringList{"New IP address list", "Open IP address list ...",
                                  "Save IP address list in Input table ...", "Grid lines",
                                  "Big icon", "Small icon", "List", "Detail", "WWW Home Page ...",
                                  "Help ...", "About ..."}));
    EXPECT_EQ(accessible(form->ToolButton4)->role(), QAccessible::Separator);
    EXPECT_EQ(accessible(form->ToolButton5)->role(), QAccessible::CheckBox)
        << "a tool that stays down";
}

} // namespace
