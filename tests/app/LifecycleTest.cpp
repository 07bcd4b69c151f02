// The main window's life on the real widgets: the first activation that loads the remembered
// list and resumes pinging, and the close that saves, stops, asks and waits.
#include "app/MainWindowSettings.h"
#include "app/TForm_Main.h"
#include "common/IniFile.h"
#include "common/TempFileTest.h"
#include "common/ui/PanelBar.h"
#include "documents/DocumentNames.h"
#include "documents/ListDocument.h"
#include "documents/ScriptedDialogs.h"
#include "documents/ui/InputTab.h"
#include "generator/LocalAddresses.h"
#include "generator/ui/GeneratorController.h"
#include "generator/ui/GeneratorTab.h"
#include "iplist/HostTableModel.h"
#include "lookup/ScriptedResolverBackend.h"
#include "ping/RunController.h"
#include "ping/ui/PingTab.h"
#include "ping/ui/SetupTab.h"
#include "session/Session.h"
#include "support/ScriptedEcho.h"
#include "support/TestSupport.h"
#include "trace/TraceEngine.h"
#include "trace/ui/TraceController.h"
#include "trace/ui/TraceRowModel.h"
#include "trace/ui/TraceTab.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

const QString Prefix = QString::fromLatin1(TForm_Main::CaptionPrefix);

class Lifecycle : public TempFileTest
{
protected:
    void TearDown() override
    {
        // A window left open ends its workers before it goes.
        for (auto &form : forms) {
            if (form && form->isVisible()) {
                dialogs.answers = {DocumentDialogs::Answer::No};
                form->close();
            }
        }
        EXPECT_TRUE(TestSupport::waitForWorkers());
        forms.clear();
    }

    QString iniPath() const { return path(QStringLiteral("Vexmar.INI")); }
    QString listPath() const { return path(QStringLiteral("hosts.IP")); }

    void writeIni(const QString &lines)
    {
        put(iniPath(), (QStringLiteral("[TForm_Main]\nFormVersion=54\n") + lines).toUtf8());
    }

    // Loopback hosts, enough for a pool of workers.
    void writeList(const QString &name = QStringLiteral("hosts.IP"))
    {
        put(path(name), "; loopback\r\n127.0.0.1\r\n127.0.0.2\r\n127.0.0.3\r\n127.0.0.4\r\n");
    }

    QString storedValue(const char *key) const
    {
        IniFile ini;
        EXPECT_TRUE(ini.load(iniPath()));
        return ini.readString(u"TForm_Main", QString::fromLatin1(key), QStringLiteral("-"));
    }

    // A window over the test's folder (or programDir) whose pings, lookups, dialogs and own
    // addresses are the test's; not shown yet.
    TForm_Main &newForm(const QString &programDir = QString())
    {
        forms.push_back(
            std::make_unique<TForm_Main>(programDir.isEmpty() ? m_dir.path() : programDir));
        TForm_Main &form = *forms.back();
        form.FormStorage->setFailureReport([this](const QString &text) { failures << text; });
        form.session().ping().setEchoOpener(network.opener());
        form.TabSheet_Input->document().setDialogs(dialogs);
        form.TabSheet_Trace->controller()->engine()->setResolverBackend(resolver);
        form.TabSheet_Trace->controller()->engine()->setEchoOpener(network.opener());
        form.TabSheet_Gen->generator()->setLocalAddressSource([this] {
            if (!hostNameError.empty())
                throw Generator::LocalAddressError(hostNameError);
            return QStringList{QStringLiteral("127.0.0.1")};
        });
        return form;
    }

    // Shown and, as the first activation runs, active.
    TForm_Main &shownForm() { return shown(newForm()); }
    static TForm_Main &shown(TForm_Main &form)
    {
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        EXPECT_TRUE(form.activated());
        return form;
    }

    static QStringList names(const TForm_Main &form)
    {
        QStringList list;
        for (int row = 0; row < form.TabSheet_Ping->Hosts->rowCount(); ++row)
            list << form.TabSheet_Ping->Hosts->index(row, 0).data().toString();
        return list;
    }

    ScriptedNetwork network;
    std::shared_ptr<ScriptedResolverBackend> resolver = std::make_shared<ScriptedResolverBackend>();
    ScriptedDialogs dialogs;
    std::string hostNameError;
    QStringList failures;
    std::vector<std::unique_ptr<TForm_Main>> forms;
};

TEST_F(Lifecycle, AFirstRunLoadsTheExampleBesideTheProgramWithPingingOff)
{
    writeList(DocumentNames::exampleFileName());
    TForm_Main &form = shownForm();
    EXPECT_EQ(form.TabSheet_Setup->Edit_File->text(), path(DocumentNames::exampleFileName()));
    EXPECT_EQ(form.windowTitle(), Prefix + QStringLiteral("Example.IP"));
    EXPECT_EQ(names(form), QStringList({QStringLiteral(" loopback"), QStringLiteral("127.0.0.1"),
                                        QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3"),
                                        QStringLiteral("127.0.0.4")}));
    EXPECT_FALSE(form.TabSheet_Ping->CheckBox_Ping->isChecked());
    EXPECT_FALSE(form.session().ping().passRunning());
    EXPECT_EQ(form.PageControl->currentWidget(), form.TabSheet_Ping);
    EXPECT_FALSE(form.TabSheet_Input->document().inputModified());
    EXPECT_EQ(form.TabSheet_Input->StatusBar_Input->panelText(1), QString());
    // Local IP ran into the generator's pane.
    EXPECT_TRUE(
        form.TabSheet_Gen->RichEdit_Gen->toPlainText().startsWith(QStringLiteral(";\n127.0.0.1")));
}

// The remembered list is gone: an empty list, no message, and no pinging of what is left.
TEST_F(Lifecycle, AMissingListGivesNonameWithPingingOffAndNoMessage)
{
    writeIni(QStringLiteral("CheckBox_Ping_Checked=True\nEdit_File_Text=") +
             path(QStringLiteral("deleted.IP")) + QLatin1Char('\n'));
    TForm_Main &form = shownForm();
    EXPECT_EQ(form.TabSheet_Setup->Edit_File->text(), QStringLiteral("noname.IP"));
    EXPECT_EQ(form.windowTitle(), Prefix + QStringLiteral("noname.IP"));
    EXPECT_EQ(names(form), QStringList({QStringLiteral("localhost"), QStringLiteral("localhost")}));
    EXPECT_FALSE(form.TabSheet_Ping->CheckBox_Ping->isChecked());
    EXPECT_FALSE(form.session().ping().passRunning());
    EXPECT_EQ(form.TabSheet_Ping->StatusBar_Ping->panelText(6), QString());
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_EQ(network.requests(), 0);
}

// A list named on the command line (a double click in a file manager) is opened instead of
// the remembered one, and is the one the next start remembers.
TEST_F(Lifecycle, AListFromTheCommandLineIsOpenedInsteadOfTheRememberedOne)
{
    writeList();
    writeIni(QStringLiteral("Edit_File_Text=") + listPath() + QLatin1Char('\n'));
    const QString given = path(QStringLiteral("given.IP"));
    put(given, "127.0.0.8\r\n127.0.0.9\r\n");
    TForm_Main &form = newForm();
    form.StartupListFile = given;
    shown(form);
    EXPECT_EQ(form.TabSheet_Setup->Edit_File->text(), given);
    EXPECT_EQ(form.windowTitle(), Prefix + QStringLiteral("given.IP"));
    EXPECT_EQ(names(form), QStringList({QStringLiteral("127.0.0.8"), QStringLiteral("127.0.0.9")}));
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_TRUE(form.close());
    EXPECT_EQ(storedValue("Edit_File_Text"), given);
}

// One that cannot be read is told, with the reason; the start goes on as without a list.
TEST_F(Lifecycle, AListFromTheCommandLineThatCannotBeReadIsTold)
{
    writeIni(QStringLiteral("CheckBox_Ping_Checked=True\n"));
    TForm_Main &form = newForm();
    form.StartupListFile = path(QStringLiteral("missing.IP"));
    shown(form);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(path(QStringLiteral("missing.IP"))))
        << dialogs.errors[0].toStdString();
    EXPECT_EQ(form.TabSheet_Setup->Edit_File->text(), QStringLiteral("noname.IP"));
    EXPECT_FALSE(form.TabSheet_Ping->CheckBox_Ping->isChecked());
    EXPECT_EQ(network.requests(), 0);
}

// An installed program finds the example in its data folder, loads it at the first start and
// never writes it; its settings go to the user's own folder, none into its tree.
TEST_F(Lifecycle, AnInstalledProgramLoadsTheExampleFromItsDataFolderAndNeverWritesIt)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("bin"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("share/vexmar"))));
    const QString example = path(QStringLiteral("share/vexmar/Example.IP"));
    put(example, "; installed\r\n127.0.0.1\r\n127.0.0.2\r\n");
    const QByteArray bytes = get(example);
    const TestSupport::ScopedEnvironment configHome("XDG_CONFIG_HOME",
                                                    path(QStringLiteral("config")).toLocal8Bit());

    TForm_Main &form = shown(newForm(path(QStringLiteral("bin"))));
    EXPECT_EQ(form.TabSheet_Setup->Edit_File->text(), example);
    EXPECT_EQ(names(form), QStringList({QStringLiteral(" installed"), QStringLiteral("127.0.0.1"),
                                        QStringLiteral("127.0.0.2")}));
    EXPECT_TRUE(form.TabSheet_Input->document().isReservedExample());
    form.TabSheet_Input->RichEdit_Input->appendPlainText(QStringLiteral("127.0.0.3"));
    form.TabSheet_Input->document().ToolButton3Click();
    EXPECT_EQ(dialogs.told.value(0),
              QStringLiteral("\"Example.IP\" is reserved name for showing example."));

    dialogs.answers = {DocumentDialogs::Answer::No};
    EXPECT_TRUE(form.close());
    EXPECT_EQ(get(example), bytes);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("config/vexmar/Vexmar.INI"))));
    EXPECT_EQ(QDir(path(QStringLiteral("bin"))).entryList(QDir::Files), QStringList());
}

TEST_F(Lifecycle, ALaterActivationNeitherReloadsNorRestarts)
{
    writeList();
    writeIni(QStringLiteral("Edit_File_Text=") + listPath() + QLatin1Char('\n'));
    TForm_Main &form = shownForm();
    ASSERT_EQ(form.TabSheet_Ping->Hosts->rowCount(), 5);
    put(listPath(), "127.0.0.9\r\n");

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.FormActivate();

    EXPECT_EQ(form.TabSheet_Ping->Hosts->rowCount(), 5);
    EXPECT_EQ(form.TabSheet_Gen->RichEdit_Gen->toPlainText().count(QStringLiteral(";")), 1);
    EXPECT_FALSE(form.TabSheet_Ping->CheckBox_Ping->isChecked());
}

TEST_F(Lifecycle, AFailedLocalIpIsShownAndEndsTheActivation)
{
    writeList();
    writeIni(QStringLiteral("CheckBox_Ping_Checked=True\nEdit_File_Text=") + listPath() +
             QLatin1Char('\n'));
    hostNameError = "Unable to obtain the host name: test";
    QString shown;
    TForm_Main &form = newForm();
    // The error box is modal inside the activation; it is answered as it comes.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&shown] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    answer.start(10);
    form.show();
    ASSERT_TRUE(TestSupport::pumpUntil([&form] { return form.activated(); }));
    ASSERT_TRUE(TestSupport::pumpUntil([&shown] { return !shown.isEmpty(); }));
    answer.stop();

    EXPECT_EQ(shown, QStringLiteral("Unable to obtain the host name: test"));
    EXPECT_EQ(form.windowTitle(), Prefix);
    EXPECT_EQ(form.TabSheet_Ping->Hosts->rowCount(), 0);
    EXPECT_EQ(form.TabSheet_Input->RichEdit_Input->toPlainText(), QString());
    EXPECT_EQ(form.PageControl->currentWidget(), form.TabSheet_Input);
    EXPECT_EQ(network.requests(), 0);
}

TEST_F(Lifecycle, PingingOnAtTheCloseResumesAtTheNextStart)
{
    writeList();
    writeIni(QStringLiteral("Edit_File_Text=") + listPath() + QLatin1Char('\n'));
    {
        TForm_Main &form = shownForm();
        form.TabSheet_Ping->CheckBox_Ping->click();
        ASSERT_TRUE(form.TabSheet_Ping->CheckBox_Ping->isChecked());
        EXPECT_TRUE(form.close());
        EXPECT_EQ(storedValue("CheckBox_Ping_Checked"), QStringLiteral("True"));
    }
    const int before = network.requests();
    TForm_Main &form = shownForm();
    EXPECT_TRUE(form.TabSheet_Ping->CheckBox_Ping->isChecked());
    EXPECT_EQ(form.TabSheet_Ping->Hosts->rowCount(), 5);
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return network.requests() > before; }));
}

// The settings are written before the close stops anything, so an aborted close leaves
// Pinging on in the file while pinging is now stopped; the next close writes it off.
TEST_F(Lifecycle, AnAbortedCloseHasWrittenPingingOnAndLeavesPingingStopped)
{
    writeList();
    writeIni(QStringLiteral("Edit_File_Text=") + listPath() + QLatin1Char('\n'));
    TForm_Main &form = shownForm();
    form.TabSheet_Ping->CheckBox_Ping->click();
    ASSERT_TRUE(form.TabSheet_Ping->CheckBox_Ping->isChecked());
    form.TabSheet_Input->RichEdit_Input->appendPlainText(QStringLiteral("127.0.0.5"));
    ASSERT_TRUE(form.TabSheet_Input->document().inputModified());

    dialogs.answers = {DocumentDialogs::Answer::Cancel};
    EXPECT_FALSE(form.close());
    EXPECT_EQ(dialogs.questions,
              QStringList(QStringLiteral("Save modified [") + listPath() + QStringLiteral("] ?")));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(storedValue("CheckBox_Ping_Checked"), QStringLiteral("True"));
    EXPECT_FALSE(form.TabSheet_Ping->CheckBox_Ping->isChecked());
    ASSERT_TRUE(TestSupport::pumpUntil([&form] { return form.session().ping().isIdle(); }));

    dialogs.answers = {DocumentDialogs::Answer::No};
    EXPECT_TRUE(form.close());
    EXPECT_EQ(storedValue("CheckBox_Ping_Checked"), QStringLiteral("False"));
}

TEST_F(Lifecycle, TheCloseStopsWaitsAndShowsWhatItDoes)
{
    writeList();
    writeIni(QStringLiteral("CheckBox_Ping_Checked=True\nEdit_File_Text=") + listPath() +
             QLatin1Char('\n'));
    // Requests held at the gate keep the workers busy until the close lets them through.
    network.closeGate();
    TForm_Main &form = shownForm();
    ASSERT_TRUE(form.TabSheet_Ping->CheckBox_Ping->isChecked());
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return network.waiting() > 0; }));
    form.PageControl->setCurrentWidget(form.TabSheet_Setup);
    QStringList seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        seen << form.TabSheet_Ping->StatusBar_Ping->panelText(6);
        // Held until the close shows that it waits, so that the wait is seen.
        if (seen.last() == QLatin1String(TForm_Main::ShuttingProgram))
            network.openGate();
    });
    watch.start(60);

    EXPECT_TRUE(form.close());
    watch.stop();
    EXPECT_TRUE(seen.contains(QString::fromLatin1(TForm_Main::ShuttingProgram)));
    EXPECT_EQ(form.PageControl->currentWidget(), form.TabSheet_Ping);
    EXPECT_EQ(form.session().ping().liveWorkers(), 0);
    EXPECT_TRUE(form.session().ping().isIdle());
    EXPECT_EQ(storedValue("CheckBox_Ping_Checked"), QStringLiteral("True"));
}

// Yes at the prompt whose write fails: the failure is shown and the window stays open.
TEST_F(Lifecycle, AFailedListWriteAtTheCloseKeepsTheWindowOpen)
{
    TForm_Main &form = shownForm();
    form.TabSheet_Input->document().setFileName(path(QStringLiteral("no/such/folder/list.IP")));
    form.TabSheet_Input->RichEdit_Input->appendPlainText(QStringLiteral("127.0.0.7"));
    dialogs.answers = {DocumentDialogs::Answer::Yes};
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(form.TabSheet_Input->document().inputModified());
}

// The close abandons the trace's pending hop name; Cancel at the prompt calls the close off,
// and the names go on: the abandoned row and the one after it are named.
TEST_F(Lifecycle, ACloseCalledOffLetsTheTraceNameItsHops)
{
    const QString router = QStringLiteral("127.0.0.8");
    const QString target = QStringLiteral("127.0.0.9");
    using Script = ScriptedResolverBackend;
    resolver->reverse(router, Script::found({QStringLiteral("router.test")}, Script::Timing::Held));
    resolver->reverse(target, Script::found({QStringLiteral("target.test")}));
    network.script(target, {reply(1, router), reply(1, target)});
    TForm_Main &form = shownForm();
    form.TabSheet_Trace->Edit_Trace->setEditText(target);
    form.TabSheet_Trace->Button_Trace->click();
    ASSERT_TRUE(
        TestSupport::pumpUntil([&] { return form.TabSheet_Trace->Button_Trace->isEnabled(); }));
    TraceRowModel *rows = form.TabSheet_Trace->controller()->rows();
    ASSERT_EQ(rows->rowCount(), 2);
    // The second row restarted the router's lookup; the first one's answer is dropped.
    while (resolver->heldCount() > 1)
        resolver->release();
    ASSERT_EQ(resolver->heldCount(), 1) << "the router's name is pending";

    form.TabSheet_Input->RichEdit_Input->appendPlainText(QStringLiteral("127.0.0.5"));
    dialogs.answers = {DocumentDialogs::Answer::Cancel};
    EXPECT_FALSE(form.close());
    EXPECT_EQ(rows->image(0), TraceRowModel::ImageNone) << "abandoned by the close";
    resolver->release(); // the abandoned answer, dropped

    ASSERT_TRUE(TestSupport::pumpUntil([&] { return resolver->heldCount() == 1; }))
        << "the router is looked up again";
    resolver->release();
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return rows->image(1) == 4; }));
    EXPECT_EQ(rows->subItem(0, TraceRowModel::SubIPName), QStringLiteral("router.test"));
    EXPECT_EQ(rows->image(0), 4);
    EXPECT_EQ(rows->subItem(1, TraceRowModel::SubIPName), QStringLiteral("target.test"));
}

TEST_F(Lifecycle, ACloseWaitsForARunningTrace)
{
    TForm_Main &form = shownForm();
    // The destination answers the first hop, once the gate lets the request through.
    network.closeGate();
    form.TabSheet_Trace->Edit_Trace->setEditText(QStringLiteral("127.0.0.9"));
    form.TabSheet_Trace->Button_Trace->click();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return network.waiting() > 0; }));
    ASSERT_FALSE(form.TabSheet_Trace->Button_Trace->isEnabled());
    QTimer::singleShot(100, [&] { network.openGate(); });

    EXPECT_TRUE(form.close());
    EXPECT_TRUE(form.TabSheet_Trace->Button_Trace->isEnabled()) << "the trace reached its end";
    EXPECT_EQ(network.waiting(), 0);
}

TEST_F(Lifecycle, ACloseEndsAPendingDestinationLookupWithoutWaiting)
{
    TForm_Main &form = shownForm();
    resolver->forward(QStringLiteral("far.example.invalid"),
                      ScriptedResolverBackend::found({QStringLiteral("127.0.0.9")},
                                                     ScriptedResolverBackend::Timing::Held));
    form.TabSheet_Trace->Edit_Trace->setEditText(QStringLiteral("far.example.invalid"));
    form.TabSheet_Trace->Button_Trace->click();
    ASSERT_EQ(resolver->heldCount(), 1);
    ASSERT_FALSE(form.TabSheet_Trace->Button_Trace->isEnabled());

    EXPECT_TRUE(form.close());
    EXPECT_TRUE(form.TabSheet_Trace->Button_Trace->isEnabled());
    EXPECT_EQ(network.requests(), 0);
}

// A close that comes while a pass is creating its workers waits until the creation is done,
// then runs as any close.
TEST_F(Lifecycle, ACloseDuringTheCreationOfAPassIsDeferredUntilItEnds)
{
    QByteArray list;
    for (int i = 1; i <= 200; ++i)
        list += "127.0.1." + QByteArray::number(i % 250 + 1) + "\r\n";
    put(listPath(), list);
    writeIni(QStringLiteral("RxSpinEdit_Threads_Value=128\nEdit_File_Text=") + listPath() +
             QLatin1Char('\n'));
    TForm_Main &form = shownForm();
    bool requested = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!requested && form.session().ping().isStartingPass()) {
            requested = true;
            EXPECT_FALSE(form.close()) << "not inside the creation";
        }
    });
    closer.start(0);
    form.TabSheet_Ping->CheckBox_Ping->click();
    closer.stop();
    ASSERT_TRUE(requested);
    ASSERT_TRUE(TestSupport::pumpUntil([&form] { return !form.isVisible(); }, 10000));
    EXPECT_EQ(form.session().ping().liveWorkers(), 0);
    EXPECT_EQ(storedValue("CheckBox_Ping_Checked"), QStringLiteral("True"));
}

} // namespace
