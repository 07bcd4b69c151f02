// The Trace tab of the real main window, its engine given a scripted resolver and a scripted
// echo facility: what the widgets show, the error box, the history in the drop-down, the
// popup items, and the columns the settings will keep.
#include "app/OutputTab.h"
#include "app/TForm_Main.h"
#include "common/WorkerThread.h"
#include "common/ui/ColumnLayout.h"
#include "common/ui/PanelBar.h"
#include "common/ui/Pictures.h"
#include "common/ui/RxSpinEdit.h"
#include "iplist/ListText.h"
#include "iplist/ui/HostListView.h"
#include "lookup/QStringPrinter.h"
#include "lookup/ScriptedResolverBackend.h"
#include "ping/ui/PingTab.h"
#include "ping/ui/SetupTab.h"
#include "session/Session.h"
#include "support/ScriptedEcho.h"
#include "support/StartedWindow.h"
#include "support/TestSupport.h"
#include "support/ToolTips.h"
#include "trace/TraceEngine.h"
#include "trace/ui/TraceController.h"
#include "trace/ui/TraceRowModel.h"
#include "trace/ui/TraceTab.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Script = ScriptedResolverBackend;

const QString Router1 = QStringLiteral("198.18.1.1");
const QString Far = QStringLiteral("198.18.3.10");

class TraceWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        form = std::make_unique<TForm_Main>(folder.path());
        TraceController *controller = form->TabSheet_Trace->controller();
        ASSERT_NE(controller, nullptr);
        engine = controller->engine();
        engine->setResolverBackend(backend);
        engine->setEchoOpener(echo.opener());
        controller->setErrorReport([this](const QString &text) {
            // The box is shown while the attempt is still under way.
            EXPECT_FALSE(form->TabSheet_Trace->Button_Trace->isEnabled());
            EXPECT_EQ(status(), QStringLiteral("Searching ..."));
            errors.append(text);
        });
    }

    void TearDown() override
    {
        echo.openGate();
        EXPECT_TRUE(TestSupport::waitForWorkers());
        form.reset();
    }

    void showTraceTab() { ASSERT_TRUE(TestSupport::showStarted(*form, form->TabSheet_Trace)); }
    bool finished()
    {
        return TestSupport::pumpUntil([this] {
            return form->TabSheet_Trace->Button_Trace->isEnabled() &&
                   WorkerThread::liveThreads() == 0;
        });
    }
    QString status() const { return form->TabSheet_Trace->StatusBar_Trace->panelText(1); }
    QStringList outputLines() const
    {
        const QString text = form->TabSheet_Output->RichEdit_Output2->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    QStringList dropDownItems() const
    {
        QStringList items;
        for (int i = 0; i < form->TabSheet_Trace->Edit_Trace->count(); ++i)
            items.append(form->TabSheet_Trace->Edit_Trace->itemText(i));
        return items;
    }
    QAbstractItemModel *rows() const { return form->TabSheet_Trace->ListView_Trace->model(); }

    QTemporaryDir folder;
    std::unique_ptr<TForm_Main> form;
    TraceEngine *engine = nullptr;
    std::shared_ptr<ScriptedResolverBackend> backend = std::make_shared<ScriptedResolverBackend>();
    ScriptedNetwork echo;
    QStringList errors;
};

TEST_F(TraceWindow, EmptyDestinationShowsTheErrorBoxThenFailsWith10022)
{
    form->TabSheet_Trace->Edit_Trace->setEditText(QString());
    form->TabSheet_Trace->Button_Trace->click();
    EXPECT_EQ(errors, QStringList{QStringLiteral("DNS lookup: invalid host name.")});
    EXPECT_EQ(status(), QStringLiteral("  not found, error #10022"));
    EXPECT_EQ(outputLines(), QStringList{QStringLiteral("NOT FOUND, ERROR #10022")});
    EXPECT_TRUE(form->TabSheet_Trace->Button_Trace->isEnabled());
    EXPECT_FALSE(form->TabSheet_Trace->Button_TraceCancel->isEnabled());
    EXPECT_EQ(form->TabSheet_Trace->Edit_Trace->count(), 0) << "no history item for the empty text";
    EXPECT_EQ(form->TabSheet_Trace->Labels->text(), QString());
}

TEST_F(TraceWindow, ControlsFollowTheTraceFromSearchToTheEnd)
{
    backend->forward(QStringLiteral("far.test"), Script::found({Far}, Script::Timing::Held));
    backend->reverse(Router1, Script::found({QStringLiteral("router1.test")}));
    backend->reverse(Far, Script::found({QStringLiteral("far.test")}));
    echo.script(Far, {reply(7, Router1), reply(9, Far)});
    echo.closeGate();
    form->TabSheet_Trace->Edit_Trace->setEditText(QStringLiteral("far.test"));
    form->TabSheet_Trace->Button_Trace->click();
    EXPECT_FALSE(form->TabSheet_Trace->Button_Trace->isEnabled());
    EXPECT_FALSE(form->TabSheet_Trace->Button_TraceCancel->isEnabled());
    EXPECT_EQ(status(), QStringLiteral("Searching ..."));

    backend->release();
    ASSERT_TRUE(TestSupport::pumpUntil(
        [this] { return form->TabSheet_Trace->Button_TraceCancel->isEnabled(); }));
    EXPECT_EQ(form->TabSheet_Trace->Labels->text(), Far);
    EXPECT_EQ(status(), QStringLiteral("Starting Trace ..."));

    echo.release(2);
    ASSERT_TRUE(finished());
    ASSERT_TRUE(TestSupport::pumpUntil([this] {
        return rows()->rowCount() == 2 &&
               rows()->index(1, 0).data(TraceRowModel::ImageIndexRole).toInt() == 4;
    }));
    const QStringList first{"1", "router1.test", Router1, "7", "No error"};
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(rows()->index(0, column).data().toString(), first[column]) << column;
    const QIcon shown = rows()->index(0, 0).data(Qt::DecorationRole).value<QIcon>();
    EXPECT_EQ(shown.pixmap(16).toImage(), Pictures::rowImage(Pictures::NameFound, 16).toImage());
    EXPECT_EQ(status(), QStringLiteral("No error"));
    EXPECT_FALSE(form->TabSheet_Trace->Button_TraceCancel->isEnabled());
    EXPECT_TRUE(outputLines().contains(QStringLiteral("router1.test")));
    EXPECT_EQ(dropDownItems(), QStringList{QStringLiteral("far.test")});
    EXPECT_EQ(form->TabSheet_Trace->Edit_Trace->currentText(), QStringLiteral("far.test"));
}

TEST_F(TraceWindow, EchoesTakeTheSizeAndTimeoutOfTheSetupTab)
{
    form->TabSheet_Setup->RxSpinEdit_Bytes->setValue(40);
    form->TabSheet_Setup->RxSpinEdit_TimeOut->setValue(300);
    echo.script(Far, {reply(1, Far)});
    form->TabSheet_Trace->Edit_Trace->setEditText(Far);
    form->TabSheet_Trace->Button_Trace->click();
    ASSERT_TRUE(finished());
    EXPECT_EQ(echo.requests(Far), 1);
    EXPECT_EQ(echo.lastDataSize(), 40);
    EXPECT_EQ(echo.lastTimeoutMs(), 300);
}

TEST_F(TraceWindow, CancelButtonStopsAfterTheAttemptUnderWay)
{
    echo.script(Far, {reply(1, Router1), reply(1, Far)});
    echo.closeGate();
    form->TabSheet_Trace->Edit_Trace->setEditText(Far);
    form->TabSheet_Trace->Button_Trace->click();
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return echo.waiting() == 1; }));
    form->TabSheet_Trace->Button_TraceCancel->click();
    EXPECT_EQ(status(), QStringLiteral("Trace Cancelled"));
    EXPECT_FALSE(form->TabSheet_Trace->Button_TraceCancel->isEnabled());
    EXPECT_FALSE(form->TabSheet_Trace->Button_Trace->isEnabled());
    echo.release();
    ASSERT_TRUE(finished());
    EXPECT_EQ(rows()->rowCount(), 1);
    EXPECT_EQ(status(), QStringLiteral("Trace Cancelled"));
}

TEST_F(TraceWindow, HistoryKeepsWhatWasTypedLetterCaseIncluded)
{
    showTraceTab();
    QLineEdit *typing = form->TabSheet_Trace->Edit_Trace->lineEdit();
    typing->setFocus();
    // Each text is typed and sent with Enter; the lookups fail at once (nothing scripted).
    const char *const typed[] = {"host", "Host", "host", "Host"};
    for (const char *text : typed) {
        typing->clear();
        QTest::keyClicks(typing, QLatin1String(text));
        ASSERT_EQ(form->TabSheet_Trace->Edit_Trace->currentText(), QLatin1String(text))
            << "nothing completed";
        QTest::keyClick(typing, Qt::Key_Return);
        ASSERT_TRUE(finished());
        EXPECT_EQ(status(),
                  QString::fromLatin1(text) + QStringLiteral("  not found, error #11001"));
        EXPECT_EQ(form->TabSheet_Trace->Edit_Trace->currentText(), QString::fromLatin1(text));
    }
    EXPECT_EQ(dropDownItems(), (QStringList{"host", "Host"}));
    EXPECT_EQ(engine->traceHistory(), dropDownItems());
}

TEST_F(TraceWindow, PopupItemsPutTheHostThereWithoutStarting)
{
    ParseInput({QStringLiteral("printer = 127.0.0.9"), QStringLiteral("other")},
               form->session().hosts());
    const QString before = form->TabSheet_Trace->Edit_Trace->currentText();

    form->TabSheet_Ping->TracebyIPName1->trigger();
    EXPECT_EQ(form->TabSheet_Trace->Edit_Trace->currentText(), before) << "no row selected";
    EXPECT_NE(form->PageControl->currentWidget(), form->TabSheet_Trace);

    form->TabSheet_Ping->ListView->selectRow(0);
    form->TabSheet_Ping->PopupMenuPopup();
    form->TabSheet_Ping->TracebyIPName1->trigger();
    EXPECT_EQ(form->TabSheet_Trace->Edit_Trace->currentText(), QStringLiteral("printer"));
    EXPECT_EQ(engine->destination(), QStringLiteral("printer"));
    EXPECT_EQ(form->PageControl->currentWidget(), form->TabSheet_Trace);
    form->TabSheet_Ping->TracebyIPNumber1->trigger();
    EXPECT_EQ(form->TabSheet_Trace->Edit_Trace->currentText(), QStringLiteral("127.0.0.9"));
    EXPECT_TRUE(form->TabSheet_Trace->Button_Trace->isEnabled());
    EXPECT_TRUE(backend->requests.isEmpty()) << "the user starts the trace";
}

// The trace view keeps its column widths; a hop's long name cut by its column shows whole as
// the cell's tooltip, and a cell whose text fits shows none.
TEST_F(TraceWindow, ACutHopNameShowsWholeAsTheCellsTooltip)
{
    const QString longName = QStringLiteral("ae-12-1234.core-router-one.frankfurt.example.test");
    backend->reverse(Far, Script::found({longName}));
    echo.script(Far, {reply(1, Far)});
    showTraceTab();
    form->TabSheet_Trace->Edit_Trace->setEditText(Far);
    form->TabSheet_Trace->Button_Trace->click();
    ASSERT_TRUE(finished());
    ASSERT_TRUE(TestSupport::pumpUntil(
        [this] { return rows()->index(0, 0).data(TraceRowModel::ImageIndexRole).toInt() == 4; }));
    QTableView *view = form->TabSheet_Trace->ListView_Trace;
    EXPECT_EQ(TestSupport::toolTipOf(view, rows()->index(0, 0)), QString()) << "the hop number";
    EXPECT_EQ(TestSupport::toolTipOf(view, rows()->index(0, 1)), longName);
    EXPECT_EQ(TestSupport::toolTipOf(view, rows()->index(0, 2)), QString()) << "the address";
    EXPECT_EQ(view->horizontalHeader()->sectionSize(1),
              form->TabSheet_Trace->TraceColumns->columns()[1].Width);
}

TEST_F(TraceWindow, ColumnsOfTheModelAndTheViewAgree)
{
    TraceRowModel *model = form->TabSheet_Trace->controller()->rows();
    QHeaderView *header = form->TabSheet_Trace->ListView_Trace->horizontalHeader();
    ASSERT_EQ(model->columns().size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(model->columns()[i].Caption, TraceRowModel::designColumns()[i].Caption);
        EXPECT_EQ(header->sectionSize(i), model->columns()[i].Width) << i;
    }
    EXPECT_EQ(model->columns()[3].Alignment, ColumnInfo::Align::Right);

    // The window's column layout owns the set (the settings file reads and writes it there);
    // the row model follows it.
    header->resizeSection(2, 150); // by the user
    EXPECT_EQ(form->TabSheet_Trace->TraceColumns->columns()[2].Width, 150);

    ColumnSet restored = form->TabSheet_Trace->TraceColumns->columns();
    restored[0].Width = 70;
    restored[4].Caption = QStringLiteral("Outcome");
    restored.append(ColumnInfo());
    form->TabSheet_Trace->TraceColumns->setColumns(restored);
    ASSERT_EQ(header->count(), 6);
    EXPECT_EQ(header->sectionSize(0), 70);
    EXPECT_EQ(header->sectionSize(2), 150);
    EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Outcome"));
    EXPECT_EQ(model->columns().size(), 6);
    EXPECT_EQ(form->TabSheet_Trace->TraceColumns->columns()[4].Caption, QStringLiteral("Outcome"));
}

} // namespace
