// The main window: start values and the commands that belong to the window itself.
#include "app/TForm_Main.h"

#include "app/MainWindowSettings.h"
#include "app/ShellOpener.h"
#include "app/TForm_About.h"
#include "app/TVlaknoExecute.h"
#include "common/Pump.h"
#include "common/ui/ColumnLayout.h"
#include "documents/DocumentDialogs.h"
#include "documents/DocumentNames.h"
#include "documents/ListDocument.h"
#include "documents/ui/DocumentController.h"
#include "generator/ui/GeneratorController.h"
#include "iplist/HostTableModel.h"
#include "iplist/ui/HostListView.h"
#include "iplist/ui/ListToInputController.h"
#include "lookup/DnsWalk.h"
#include "lookup/SystemResolverBackend.h"
#include "lookup/ui/DnsController.h"
#include "ping/IcmpAccess.h"
#include "ping/LinuxIcmpEcho.h"
#include "ping/PingRun.h"
#include "ping/ui/PingController.h"
#include "trace/TraceEngine.h"
#include "trace/ui/TraceController.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <sys/utsname.h>

TForm_Main::TForm_Main(const QString &programDir, QWidget *parent)
    : QMainWindow(parent),
      m_programDir(programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir)
{
    setObjectName(QStringLiteral("Form_Main"));
    buildImageLists();
    buildToolBar();
    buildPageControl();
    buildPopupMenu();
    connectHandlers();
    resize(792, 573);
    // The frame adds to these, so the whole window stays at least 500 x 300.
    setMinimumSize(500, 300);
    // The engines exist before the start values are given, so that the create handler can
    // hand them theirs.
    wireSubsystems();
    // After the wiring, so that the captions measured are those of the trace's model.
    TraceColumns->setColumns(HostListView::fittedToCaptions(ListView_Trace, designColumnsTrace()));
    FormCreate();
    FormStorage = std::make_unique<MainWindowSettings>(*this);
}

TForm_Main::~TForm_Main()
{
    // A run whose close requests could not write the file (or that was never closed) gets one
    // more try, while the controls still stand.
    if (FormStorage && !FormStorage->anyWriteSucceeded())
        FormStorage->SaveSettings(SettingsStore::Moment::Destruction);
}

void TForm_Main::wireSubsystems()
{
    // Each subsystem's controller is created here and given the controls it works on (the
    // public members). Controllers connect to their controls' signals themselves; a
    // controller that takes over a command replaces its empty slot.
    Hosts = new HostTableModel(this);
    // The view draws the row pictures by index from its own small or big list.
    Hosts->setImages({0, 1, 2, 3});
    ListView->setModel(Hosts);
    // The view owns the column set; the model, which draws the captions and the alignment,
    // follows every set the view is given (the settings file's included).
    ListView->columnLayout()->setModelColumns(
        [hosts = Hosts](const ColumnSet &columns) { hosts->setColumns(columns); });
    ListView->setColumns(
        HostListView::fittedToCaptions(ListView->tableView(), designColumnsPing()));
    Ping = new PingRun(*Hosts, systemEchoOpener(), this);
    m_pingController = new PingController(
        *Ping,
        PingWidgets{CheckBox_Ping, Button_1Ping, StatusBar_Ping, RxSpinEdit_Bytes,
                    RxSpinEdit_TimeOut, RxSpinEdit_Per, RxSpinEdit_PerBad, RxSlider_Status,
                    RxSpinEdit_Threads, RxSpinEdit_Wait, CheckBox_Nonstop},
        this);
    m_trace = new TraceController(
        {Edit_Trace, Button_Trace, Button_TraceCancel, Labels, ListView_Trace, StatusBar_Trace,
         RichEdit_Output2, PageControl, TabSheet_Trace, ListView, TracebyIPName1, TracebyIPNumber1,
         ImageListSmall, [this] { return PopupIPName; }, [this] { return PopupIPNumber; }},
        new TraceEngine(std::make_shared<SystemResolverBackend>(), systemEchoOpener(),
                        [ping = Ping] { return ping->params(); }),
        this);
    // As for the Ping view: the trace's column layout owns the set, its row model follows.
    TraceColumns->setModelColumns([rows = m_trace->engine()->rows()](const ColumnSet &columns) {
        rows->setColumns(columns);
    });
    m_generator = new GeneratorController(
        {RxSpinEdit1, RxSpinEdit2, RxSpinEdit3, RxSpinEdit4, RxSpinEdit5, RxSpinEdit6,
         ComboBox_Mask, Button_Mask, Button1, Button2, Button3, Button4, Button7, RichEdit_Gen,
         StatusBar_Gen, RichEdit_Input},
        [this] { PageControl->setCurrentWidget(TabSheet_Input); }, this);
    m_listToInput = new ListToInputController(
        *Hosts, Button_PingToInput, RichEdit_Input,
        [this] { PageControl->setCurrentWidget(TabSheet_Input); }, this);
    Dns = new DnsWalk(*Hosts, this);
    new DnsController(
        *Dns, {Button_DNS, Button_RevDNS, Button_CancelDNS, RichEdit_Output, ListView}, this);
    m_documentController =
        new DocumentController(*Ping,
                               DocumentWidgets{this, Edit_File, RichEdit_Input, StatusBar_Input,
                                               PageControl, TabSheet_Input, TabSheet_Ping,
                                               ToolButton1, ToolButton2, ToolButton3, Button5},
                               this);
    Documents = &m_documentController->document();
    // The reload and Open end a running DNS or RevDNS walk before they replace the list.
    Documents->setCancelLookups([dns = Dns] { dns->Button_CancelDNSClick(); });
}

QString TForm_Main::homePage()
{
    return QStringLiteral("http://") + QLatin1String(WebHost) + QStringLiteral("/");
}

QString TForm_Main::versionCheckAddress()
{
    return QStringLiteral("http://") + QLatin1String(WebHost) +
           QStringLiteral("/check/vexmar.php3?version=0.97");
}

QString TForm_Main::appDirOf(const QString &programDir)
{
    if (programDir.endsWith(QLatin1Char('/')))
        return programDir;
    return programDir + QLatin1Char('/');
}

QStringList TForm_Main::SocketInfoLines()
{
    // The BSD socket interface serves what version 1.1 asked for; the kernel stands for
    // the socket library, and the status line says how ICMP can be sent here.
    QString library = QStringLiteral("BSD sockets");
    utsname system{};
    if (uname(&system) == 0)
        library = QString::fromLocal8Bit(system.sysname) + QLatin1Char(' ') +
                  QString::fromLocal8Bit(system.release);
    return {QStringLiteral("Winsock version 1.1"), library, icmpAccessText(probeIcmpAccess())};
}

void TForm_Main::FormCreate()
{
    m_generator->setGenMask(Generator::DefaultGenMask);
    for (const QString &line : SocketInfoLines())
        RichEdit_Output->appendPlainText(line);
    setWindowTitle(QLatin1String(CaptionPrefix));
    // The wait countdown starts at 0 (the ping run control sets it).
    PageControl->setCurrentWidget(TabSheet_Input);
    // No ping worker is counted yet, and the ping parameters start at Bytes 32, TimeOut
    // 1000, Per 4, PerBad 1, Threads 4, StatusLimit 70, Wait 0, with no stop at the list's
    // end (the ping engine sets them).
    AppDir = appDirOf(m_programDir);
    IniFileName = AppDir + QStringLiteral("Vexmar.INI");
    Documents->setAppDir(AppDir);
}

void TForm_Main::ToolButton5Click()
{
    const bool on = ToolButton5->isChecked();
    ListView->setGridLines(on);
    ListView_Trace->setShowGrid(on);
}

void TForm_Main::ToolButton6Click()
{
    ListView->setViewStyle(HostListView::ViewStyle::Icon);
}

void TForm_Main::ToolButton7Click()
{
    ListView->setViewStyle(HostListView::ViewStyle::SmallIcon);
}

void TForm_Main::ToolButton8Click()
{
    ListView->setViewStyle(HostListView::ViewStyle::List);
}

void TForm_Main::ToolButton9Click()
{
    ListView->setViewStyle(HostListView::ViewStyle::Report);
}

void TForm_Main::ToolButton11Click()
{
    OpenThroughShellInBackground(homePage());
}

void TForm_Main::ToolButton13Click()
{
    OpenThroughShellInBackground(AppDir + QStringLiteral("Vexmar.chm"));
}

void TForm_Main::Button_NewVersionClick()
{
    OpenThroughShellInBackground(versionCheckAddress());
}

void TForm_Main::ToolButton12Click()
{
    if (Form_About)
        Form_About->exec();
}

void TForm_Main::PopupMenuPopup()
{
    const int row = ListView->selectedRow();
    if (row < 0)
        return;
    const QAbstractItemModel *hosts = ListView->model();
    const QString name = hosts->index(row, 0).data().toString();
    const QString number = hosts->index(row, 1).data().toString();
    const QString trace = QStringLiteral("Trace    ");
    const QString share = QStringLiteral("Open   \\\\");
    const QString web = QStringLiteral("http://");
    TracebyIPName1->setText(trace + name);
    TracebyIPNumber1->setText(trace + number);
    OpenIPName1->setText(share + name);
    OpenIPNumber1->setText(share + number);
    OpenhttpIPName1->setText(web + name);
    OpenhttpIPNumber1->setText(web + number);
    PopupIPName = name;
    PopupIPNumber = number;
}

void TForm_Main::OpenIPName1Click()
{
    openOnDesktop(QStringLiteral("\\\\") + PopupIPName);
}

void TForm_Main::OpenIPNumber1Click()
{
    openOnDesktop(QStringLiteral("\\\\") + PopupIPNumber);
}

void TForm_Main::OpenhttpIPName1Click()
{
    openOnDesktop(QStringLiteral("http://") + PopupIPName);
}

void TForm_Main::OpenhttpIPNumber1Click()
{
    openOnDesktop(QStringLiteral("http://") + PopupIPNumber);
}

void TForm_Main::openOnDesktop(const QString &target)
{
    if (ListView->selectedRow() < 0)
        return;
    // Nobody waits for or stops the request: it logs its own start and end.
    (new TVlaknoExecute(target, RichEdit_Output1))->start();
}

void TForm_Main::RestoreSettings()
{
    FormStorage->RestoreSettings();
}

bool TForm_Main::SaveSettings()
{
    return FormStorage->SaveSettings();
}

void TForm_Main::showEvent(QShowEvent *event)
{
    // Before the first drawing, so that the window appears at its remembered place with its
    // remembered values; later showings (back from minimized) change nothing.
    if (!event->spontaneous() && !FormStorage->restored())
        RestoreSettings();
    QMainWindow::showEvent(event);
    // Without a window manager nobody activates a new window, and the program would not start
    // (the list loaded, pinging resumed) before the user's first click into it.
    if (!m_activated && !testAttribute(Qt::WA_ShowWithoutActivating))
        activateWindow();
}

bool TForm_Main::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && !m_activated) {
        const bool handled = QMainWindow::event(event);
        FormActivate();
        return handled;
    }
    return QMainWindow::event(event);
}

void TForm_Main::FormActivate()
{
    if (m_activated)
        return;
    m_activated = true;
    // The trace's history starts empty with its engine.
    Documents->setInputModified(false);
    // A failure has been shown; the user loads a list with Open.
    if (!m_generator->Button2Click())
        return;
    // The example is meant as the one beside the program, not one in the current folder.
    if (Documents->fileName() == DocumentNames::exampleFileName())
        Documents->setFileName(DocumentNames::reservedExamplePath(AppDir));
    if (!Documents->loadStartupList()) {
        // No message: a list that moved away is no reason to hold up the start.
        Ping->setPingChecked(false);
        Documents->setFileName(DocumentNames::noNameFileName());
    }
    Documents->UpdateCaption();
    Documents->showInputList();
    PageControl->setCurrentWidget(TabSheet_Ping);
    // The load's change event marked the text modified.
    Documents->setInputModified(false);
    // The loaded rows are drawn before the first pass keeps the window busy.
    repaint();
    Ping->CheckBox_PingClick();
    repaint();
}

void TForm_Main::closeEvent(QCloseEvent *event)
{
    // A second request while the first one waits for the workers changes nothing: the first
    // ends the program once they have ended.
    if (m_closing) {
        event->ignore();
        return;
    }
    // A pass that is still creating its workers pumps between the creations; a close waiting
    // inside that loop could never see the pass end. A list command (Open, ">> Ping  ", ...)
    // or a long text going into the editor serves the window while it works; a close in
    // there would offer to save a text that is half written, and the command would go on
    // after it. The request comes again once they are done.
    if (Ping->isStartingPass() || Documents->isBusy() || RichEdit_Input->isReadOnly()) {
        event->ignore();
        if (!m_closeDeferred) {
            m_closeDeferred = true;
            QTimer::singleShot(Pump::FrameMs, this, [this] {
                m_closeDeferred = false;
                close();
            });
        }
        return;
    }
    // The settings first, as the user left them, before the close stops anything.
    SaveSettings();
    m_closing = true;
    const bool closes = FormClose();
    m_closing = false;
    if (!closes) {
        m_trace->engine()->resumeHopNames();
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool TForm_Main::FormClose()
{
    Ping->StopPingThreads();
    Dns->Button_CancelDNSClick();
    // A trace that runs is not stopped: the wait below lets it reach its end.
    m_trace->engine()->CancelPendingLookup();
    try {
        if (!Documents->AskSaveModified())
            return false;
    } catch (const DocumentError &error) {
        Documents->dialogs().showError(error.text());
        return false;
    }
    PageControl->setCurrentWidget(TabSheet_Ping);
    Ping->setRunMessage(QLatin1String(ShuttingProgram));
    Ping->setWaitCountdown(0);
    // The workers' last hand-overs, the tick that closes the pass and the trace's steps all
    // run inside this pumping.
    Pump::waitUntil([this] { return Ping->isIdle() && m_trace->engine()->isTraceIdle(); });
    return true;
}

void TForm_Main::Button6Click()
{
    RichEdit_Output->clear();
    RichEdit_Output1->clear();
    RichEdit_Output2->clear();
}

void TForm_Main::keyPressEvent(QKeyEvent *event)
{
    // Keys the focused control left unused arrive here: Enter and Esc press the default and
    // the cancel button of the tab that is shown.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter) && pressDefaultButton())
        return;
    if (plain && key == Qt::Key_Escape && pressCancelButton())
        return;
    QMainWindow::keyPressEvent(event);
}

bool TForm_Main::pressDefaultButton()
{
    if (!TabSheet_Trace->isVisible())
        return false;
    // A focused button takes Enter itself, as the default button gives way to it.
    auto *focused = qobject_cast<QPushButton *>(focusWidget());
    QPushButton *button = focused ? focused : Button_Trace;
    if (!button->isEnabled())
        return false;
    button->click();
    return true;
}

bool TForm_Main::pressCancelButton()
{
    for (QPushButton *button : {Button_TraceCancel, Button7}) {
        if (button->isVisible() && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    return false;
}
