// The main window: the tool bar, the tabs over the session's engine, the start values, the
// window's own commands, the first activation and the close.
#include "app/TForm_Main.h"

#include "app/EventsPage.h"
#include "app/MainWindowSettings.h"
#include "app/OutputTab.h"
#include "app/PingStateColumns.h"
#include "app/PingViewExport.h"
#include "app/ProgramFiles.h"
#include "app/ShellOpener.h"
#include "app/TForm_About.h"
#include "app/TVlaknoExecute.h"
#include "app/ToolBarShortcuts.h"
#include "app/TrayBinding.h"
#include "app/VexmarCommandLine.h"
#include "common/IniFile.h"
#include "common/Pump.h"
#include "common/ui/Layout.h"
#include "common/ui/Pictures.h"
#include "common/ui/ToolSeparator.h"
#include "documents/DocumentDialogs.h"
#include "documents/DocumentNames.h"
#include "documents/ListDocument.h"
#include "documents/ui/InputTab.h"
#include "events/ui/TrayStatus.h"
#include "generator/ui/GeneratorController.h"
#include "generator/ui/GeneratorTab.h"
#include "history/History.h"
#include "history/ui/HistoryPane.h"
#include "iplist/HostTableModel.h"
#include "iplist/ui/HostListView.h"
#include "lookup/DnsWalk.h"
#include "lookup/SystemResolverBackend.h"
#include "lookup/ui/LookupLines.h"
#include "ping/IcmpAccess.h"
#include "ping/LinuxIcmpEcho.h"
#include "ping/RunController.h"
#include "ping/ui/PingController.h"
#include "ping/ui/PingTab.h"
#include "ping/ui/SetupTab.h"
#include "session/Session.h"
#include "trace/RouteSettings.h"
#include "trace/RouteWatch.h"
#include "trace/TraceEngine.h"
#include "trace/ui/TraceRowModel.h"
#include "trace/ui/TraceTab.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <sys/utsname.h>

TForm_Main::TForm_Main(const QString &programDir, QWidget *parent)
    : QMainWindow(parent),
      m_programDir(programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir)
{
    setObjectName(QStringLiteral("Form_Main"));
    // The engine exists before the tabs, which are built over it, and before the start
    // values, which the create handler hands it.
    m_session = new Session(systemEchoOpener(), std::make_shared<SystemResolverBackend>(), this);
    ImageList_Menu = Pictures::menuImages();
    setWindowIcon(QIcon(Pictures::rowImage(Pictures::Good, 32)));
    buildToolBar();
    buildTabs();
    wireTabs();
    ToolBarShortcuts::give(this, {{ToolButton1, QKeySequence::New},
                                  {ToolButton2, QKeySequence::Open},
                                  {ToolButton3, QKeySequence::Save},
                                  {ToolButton13, QKeySequence::HelpContents}});
    ToolBarShortcuts::addQuit(this);
    resize(792, 573);
    // The frame adds to these, so the whole window stays at least 500 x 300.
    setMinimumSize(500, 300);
    FormCreate();
    // Before the first visit, which opens the file.
    m_session->keepHistory(History::pathFor(IniFileName, IniLocation.isPortable()));
    FormStorage = std::make_unique<MainWindowSettings>(*this);
    FormStorage->addSection({QLatin1String(HistorySettings::Section),
                             [this](const IniFile &ini, const QString &section) {
                                 const HistorySettings settings =
                                     HistorySettings::read(ini, section);
                                 Panel_History->applySettings(settings);
                                 TabSheet_Ping->setLowerPaneHeight(settings.paneHeight);
                             },
                             [this](IniFile &ini, const QString &section) {
                                 HistorySettings settings = Panel_History->settings();
                                 settings.paneHeight = TabSheet_Ping->lowerPaneHeight();
                                 settings.write(ini, section);
                             }});
    FormStorage->addSection(
        {QLatin1String(RouteSettings::Section),
         [this](const IniFile &ini, const QString &section) {
             const RouteSettings settings = RouteSettings::read(ini, section);
             TraceEngine &trace = m_session->trace();
             trace.setRepeat(settings.repeat);
             trace.setRouteInterval(settings.intervalMs);
         },
         [this](IniFile &ini, const QString &section) {
             const TraceEngine &trace = m_session->trace();
             RouteSettings{trace.repeat(), trace.routeInterval()}.write(ini, section);
         }});
    // After the layout's six tabs and their settings: the events are kept in the history's
    // file and have a section of their own in the settings file.
    m_tray = new TrayBinding(*this);
    m_eventsPage = new EventsPage(*this, m_tray->tray()->isAvailable());
    m_eventsPage->showEarlierEvents();
    m_eventsPage->addSettingsSection(*FormStorage);
    m_stateColumns = new PingStateColumns(*this);
    m_viewExport = new PingViewExport(*this);
}

TForm_Main::~TForm_Main()
{
    // A run whose close requests could not write the file (or that was never closed) gets one
    // more try, while the controls still stand.
    if (FormStorage && !FormStorage->anyWriteSucceeded())
        FormStorage->SaveSettings(SettingsStore::Moment::Destruction);
    // The parts that show the events go while the window still stands; the session writes the
    // events' last ones into the history before it closes its file.
    delete std::exchange(m_viewExport, nullptr);
    delete std::exchange(m_stateColumns, nullptr);
    delete std::exchange(m_eventsPage, nullptr);
    delete std::exchange(m_tray, nullptr);
}

void TForm_Main::buildToolBar()
{
    ToolBar = Layout::named(new QToolBar(this), "ToolBar");
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar->setMinimumHeight(29);
    ToolBar->setStyleSheet(QStringLiteral("QToolBar { spacing: 0px; }"));
    // The bar is always there: no menu to hide it.
    ToolBar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar);

    struct Design
    {
        QToolButton **member;
        const char *name;
        const char *hint;
        int image; // -1: a separator
        bool check;
        void (TForm_Main::*handler)();
    };
    const Design buttons[] = {
        {&ToolButton1, "ToolButton1", "New IP address list", 0, false, nullptr},
        {&ToolButton2, "ToolButton2", "Open IP address list ...", 1, false, nullptr},
        {&ToolButton3, "ToolButton3", "Save IP address list in Input table ...", 2, false, nullptr},
        {&ToolButton4, "ToolButton4", "", -1, false, nullptr},
        {&ToolButton5, "ToolButton5", "Grid lines", 3, true, &TForm_Main::ToolButton5Click},
        {&ToolButton6, "ToolButton6", "Big icon", 4, true, &TForm_Main::ToolButton6Click},
        {&ToolButton7, "ToolButton7", "Small icon", 5, true, &TForm_Main::ToolButton7Click},
        {&ToolButton8, "ToolButton8", "List", 6, true, &TForm_Main::ToolButton8Click},
        {&ToolButton9, "ToolButton9", "Detail", 7, true, &TForm_Main::ToolButton9Click},
        {&ToolButton10, "ToolButton10", "", -1, false, nullptr},
        {&ToolButton11, "ToolButton11", "WWW Home Page ...", 8, false,
         &TForm_Main::ToolButton11Click},
        {&ToolButton13, "ToolButton13", "Help ...", 15, false, &TForm_Main::ToolButton13Click},
        {&ToolButton12, "ToolButton12", "About ...", 9, false, &TForm_Main::ToolButton12Click},
    };
    for (const Design &design : buttons) {
        QToolButton *tool = nullptr;
        if (design.image < 0) {
            tool = new ToolSeparator(ToolBar);
        } else {
            tool = new QToolButton(ToolBar);
            tool->setIcon(ImageList_Menu.value(design.image));
            tool->setToolTip(QLatin1String(design.hint));
            tool->setAccessibleName(QLatin1String(design.hint));
            tool->setCheckable(design.check);
            tool->setAutoRaise(true);
            tool->setMinimumSize(23, 22);
            tool->setFocusPolicy(Qt::NoFocus);
        }
        tool->setObjectName(QLatin1String(design.name));
        ToolBar->addWidget(tool);
        if (design.handler)
            connect(tool, &QToolButton::clicked, this, design.handler);
        *design.member = tool;
    }

    // Exactly one style is down; an exclusive group does not let the down one rise.
    m_viewStyles = new QButtonGroup(this);
    m_viewStyles->setExclusive(true);
    for (QToolButton *style : {ToolButton6, ToolButton7, ToolButton8, ToolButton9})
        m_viewStyles->addButton(style);
    ToolButton9->setChecked(true);
}

void TForm_Main::buildTabs()
{
    PageControl = Layout::named(new QTabWidget(this), "PageControl");
    PageControl->setUsesScrollButtons(true);
    PageControl->setIconSize(QSize(16, 16));
    setCentralWidget(PageControl);

    Session &engine = *m_session;
    // The Input tab first: the Ping and IP Generator tabs write lists into its editor.
    TabSheet_Input = new InputTab(engine.ping(), PageControl);
    InputWriter &input = TabSheet_Input->writer();
    TabSheet_Ping = new PingTab(engine.hosts(), engine.ping(), engine.lookups(), input,
                                ImageList_Menu, PageControl);
    Panel_History = new HistoryPane(engine.history(), TabSheet_Ping->ListView->selectionModel());
    TabSheet_Ping->addLowerPane(Panel_History);
    TabSheet_Output = new OutputTab(PageControl);
    TabSheet_Gen = new GeneratorTab(engine.gate(), input, PageControl);
    TabSheet_Setup = new SetupTab(engine.ping(), PageControl);
    TabSheet_Trace = new TraceTab(engine.trace(), PageControl);

    const std::pair<QWidget *, std::pair<const char *, int>> tabs[] = {
        {TabSheet_Ping, {"Ping", 11}},     {TabSheet_Input, {"Input", 12}},
        {TabSheet_Output, {"Output", 12}}, {TabSheet_Gen, {"IP Generator", 14}},
        {TabSheet_Setup, {"Setup", 13}},   {TabSheet_Trace, {"Trace", 16}},
    };
    for (const auto &[tab, design] : tabs)
        PageControl->addTab(tab, ImageList_Menu.value(design.second), QLatin1String(design.first));
}

void TForm_Main::wireTabs()
{
    Session &engine = *m_session;
    ListDocument &document = TabSheet_Input->document();
    connect(ToolButton1, &QToolButton::clicked, &document, &ListDocument::ToolButton1Click);
    connect(ToolButton2, &QToolButton::clicked, &document, &ListDocument::ToolButton2Click);
    connect(ToolButton3, &QToolButton::clicked, &document, &ListDocument::ToolButton3Click);
    connect(&document, &ListDocument::captionChanged, this, &QWidget::setWindowTitle);
    connect(&document, &ListDocument::pageRequested, this, [this](ListDocument::Page page) {
        showTab(page == ListDocument::Page::Input ? static_cast<QWidget *>(TabSheet_Input)
                                                  : TabSheet_Ping);
    });
    // The Setup tab keeps the list file's name in its hidden field, as the layout has it.
    TabSheet_Setup->setListFileName(document.fileName());
    connect(&document, &ListDocument::fileNameChanged, TabSheet_Setup, &SetupTab::setListFileName);
    // The reload and Open end a running DNS or RevDNS walk before they replace the list.
    document.setCancelLookups([dns = &engine.lookups()] { dns->Button_CancelDNSClick(); });

    connect(TabSheet_Ping, &PingTab::inputTabRequested, this, [this] { showTab(TabSheet_Input); });
    connect(TabSheet_Gen, &GeneratorTab::inputTabRequested, this,
            [this] { showTab(TabSheet_Input); });
    connect(TabSheet_Ping, &PingTab::traceRequested, this, [this](const QString &host) {
        TabSheet_Trace->traceBy(host);
        showTab(TabSheet_Trace);
    });
    connect(TabSheet_Ping, &PingTab::openRequested, this, &TForm_Main::openOnDesktop);
    connect(&engine.lookups(), &DnsWalk::answersTaken, TabSheet_Output,
            [output = TabSheet_Output](const LookupResults &results) {
                output->appendOutputLines(LookupLines::of(results));
            });
    connect(&engine.trace(), &TraceEngine::lookupDone, TabSheet_Output,
            [output = TabSheet_Output](const LookupResult &result) {
                for (const QString &line : LookupLines::of(result))
                    output->appendTraceLine(line);
            });
    // The Setup tab's "Prefer IPv6" and the session's preference follow each other (the
    // settings file sets the session's).
    QCheckBox *preferIPv6 = TabSheet_Setup->CheckBox_PreferIPv6;
    preferIPv6->setChecked(engine.preferIPv6());
    connect(preferIPv6, &QCheckBox::toggled, &engine, &Session::setPreferIPv6);
    connect(&engine, &Session::preferIPv6Changed, preferIPv6, &QCheckBox::setChecked);
    connect(TabSheet_Setup, &SetupTab::Button_NewVersionClick, this,
            &TForm_Main::Button_NewVersionClick);
}

History &TForm_Main::history() const
{
    return m_session->history();
}

void TForm_Main::showTab(QWidget *tab)
{
    PageControl->setCurrentWidget(tab);
}

ColumnSet TForm_Main::designColumnsPing()
{
    return HostTableModel::defaultColumns();
}

ColumnSet TForm_Main::designColumnsTrace()
{
    return TraceRowModel::designColumns();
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
    return {QStringLiteral("Winsock version 1.1"), library,
            icmpAccessLine(probeIcmpAccess(), probeIcmp6Access())};
}

void TForm_Main::FormCreate()
{
    TabSheet_Gen->generator()->setGenMask(Generator::DefaultGenMask);
    for (const QString &line : SocketInfoLines())
        TabSheet_Output->appendOutputLine(line);
    setWindowTitle(QLatin1String(CaptionPrefix));
    // The wait countdown starts at 0 (the ping run control sets it).
    showTab(TabSheet_Input);
    // No ping worker is counted yet, and the ping parameters start at Bytes 32, TimeOut
    // 1000, Per 4, PerBad 1, Threads 4, StatusLimit 70, Wait 0, with no stop at the list's
    // end (the ping engine sets them).
    AppDir = appDirOf(m_programDir);
    IniLocation = SettingsLocation::find(AppDir);
    IniFileName = IniLocation.writePath();
    TabSheet_Input->document().setAppDir(AppDir);
    TabSheet_Input->document().setExamplePath(ProgramFiles::examplePath(AppDir));
}

void TForm_Main::ToolButton5Click()
{
    const bool on = ToolButton5->isChecked();
    TabSheet_Ping->setGridLines(on);
    TabSheet_Trace->setGridLines(on);
}

void TForm_Main::ToolButton6Click()
{
    TabSheet_Ping->ListView->setViewStyle(HostListView::ViewStyle::Icon);
}

void TForm_Main::ToolButton7Click()
{
    TabSheet_Ping->ListView->setViewStyle(HostListView::ViewStyle::SmallIcon);
}

void TForm_Main::ToolButton8Click()
{
    TabSheet_Ping->ListView->setViewStyle(HostListView::ViewStyle::List);
}

void TForm_Main::ToolButton9Click()
{
    TabSheet_Ping->ListView->setViewStyle(HostListView::ViewStyle::Report);
}

void TForm_Main::ToolButton11Click()
{
    OpenThroughShellInBackground(homePage());
}

void TForm_Main::ToolButton13Click()
{
    // Where no browser is installed the desktop cannot open the manual; the user is told
    // where it is, rather than left with nothing but a line on stderr.
    const QString manual = ProgramFiles::helpPath(AppDir);
    OpenThroughShellInBackground(manual, [window = QPointer<TForm_Main>(this), manual](int) {
        if (!window)
            return;
        auto *box = new QMessageBox(
            QMessageBox::Information, QStringLiteral("Help"),
            QStringLiteral("No program on this computer could open the manual; a web browser "
                           "may not be installed. The manual is at:\n\n%1")
                .arg(QDir::toNativeSeparators(manual)),
            QMessageBox::Ok, window);
        box->setObjectName(QStringLiteral("ManualNotOpened"));
        box->setTextInteractionFlags(Qt::TextSelectableByMouse);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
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

void TForm_Main::openOnDesktop(const QString &target)
{
    // Nobody waits for or stops the request: it logs its own start and end.
    (new TVlaknoExecute(target, TabSheet_Output->RichEdit_Output1))->start();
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
    ListDocument &document = TabSheet_Input->document();
    RunController &ping = m_session->ping();
    // The trace's history starts empty with its engine.
    document.setInputModified(false);
    // A failure has been shown; the user loads a list with Open.
    if (!TabSheet_Gen->generator()->Button2Click())
        return;
    document.setFileName(
        VexmarCommandLine::firstList(StartupListFile, document.fileName(), document.examplePath()));
    QString error;
    if (!document.loadStartupList(&error)) {
        // No message for the remembered list: one that moved away is no reason to hold up the
        // start. A list the user has just asked for gets its reason.
        if (!StartupListFile.isEmpty())
            document.dialogs().showError(error);
        ping.setPingChecked(false);
        document.setFileName(DocumentNames::noNameFileName());
    }
    document.UpdateCaption();
    document.showInputList();
    showTab(TabSheet_Ping);
    // The load's change event marked the text modified.
    document.setInputModified(false);
    // The loaded rows are drawn before the first pass keeps the window busy.
    repaint();
    TabSheet_Ping->pingController()->CheckBox_PingClick();
    repaint();
}

void TForm_Main::closeEvent(QCloseEvent *event)
{
    if (m_tray->hideInTray(event))
        return;
    CommandGate &gate = m_session->gate();
    CommandGate::Ticket closing = gate.enter(CommandGate::Command::Close);
    if (!closing) {
        event->ignore();
        // A second request while the first one waits for the workers changes nothing: the
        // first ends the program once they have ended. A pass that is still creating its
        // workers serves the window between the creations, and a close waiting inside that
        // loop could never see the pass end; a list command (Open, ">> Ping  ", ...) or a long
        // text going into the editor serves the window while it works, and a close in there
        // would offer to save a text that is half written, with the command going on after
        // it. Such a request is made again once they are done, from the event loop.
        if (!gate.isRunning(CommandGate::Command::Close) && !m_deferredClose) {
            m_deferredClose = connect(&gate, &CommandGate::closeMayGoOn, this, [this] {
                disconnect(std::exchange(m_deferredClose, {}));
                QTimer::singleShot(0, this, &QWidget::close);
            });
        }
        return;
    }
    // The settings first, as the user left them, before the close stops anything.
    SaveSettings();
    const bool closes = FormClose();
    closing.release();
    if (!closes) {
        m_session->trace().resumeHopNames();
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool TForm_Main::FormClose()
{
    RunController &ping = m_session->ping();
    TraceEngine &trace = m_session->trace();
    ListDocument &document = TabSheet_Input->document();
    ping.StopPingThreads();
    m_session->lookups().Button_CancelDNSClick();
    // A trace that runs is not stopped: the wait below lets it reach its end.
    trace.CancelPendingLookup();
    try {
        if (!document.AskSaveModified())
            return false;
    } catch (const DocumentError &error) {
        document.dialogs().showError(error.text());
        return false;
    }
    // A watched route has no end of its own: it ends with its round under way, as by Cancel.
    if (trace.isWatching())
        trace.route().stop();
    showTab(TabSheet_Ping);
    ping.setRunMessage(QLatin1String(ShuttingProgram));
    ping.setWaitCountdown(0);
    // The workers' last hand-overs, the tick that closes the pass and the trace's steps all
    // run inside this pumping.
    Pump::waitUntil([&] { return ping.isIdle() && trace.isTraceIdle(); });
    return true;
}

void TForm_Main::keyPressEvent(QKeyEvent *event)
{
    // Keys the focused control left unused arrive here: Enter and Esc press the default and
    // the cancel button of the tab that is shown.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
        TabSheet_Trace->pressDefaultButton())
        return;
    if (plain && key == Qt::Key_Escape &&
        (TabSheet_Trace->pressCancelButton() || TabSheet_Gen->pressCancelButton()))
        return;
    QMainWindow::keyPressEvent(event);
}
