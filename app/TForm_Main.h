// The main window: the tool bar, the six tabs and the commands of the window itself; it
// assembles the tabs over the session's engine and wires them to each other.
#pragma once

#include "app/SettingsLocation.h"
#include "common/ColumnInfo.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

class EventsPage;
class GeneratorTab;
class History;
class HistoryPane;
class InputTab;
class MainWindowSettings;
class OutputTab;
class PingStateColumns;
class PingTab;
class PingViewExport;
class QButtonGroup;
class QTabWidget;
class QToolBar;
class QToolButton;
class Session;
class SetupTab;
class TForm_About;
class TraceTab;
class TrayBinding;

// The tool bar, the tab control and the tabs are public members named as the controls of the
// window's layout; each tab owns its own controls (TabSheet_Ping->CheckBox_Ping, ...).
class TForm_Main : public QMainWindow
{
    Q_OBJECT
public:
    // programDir is the folder of the program file; empty means the running program's.
    // Tests pass a temporary folder so that nothing touches real settings.
    explicit TForm_Main(const QString &programDir = QString(), QWidget *parent = nullptr);
    ~TForm_Main() override;

    static constexpr const char *CaptionPrefix = "OSTRAN Vexmar  v0.97  -  ";
    static constexpr const char *WebHost = "www.vexmar.invalid";
    static QString homePage();
    static QString versionCheckAddress();
    // A folder with exactly one "/" at its end ("/" itself stays "/").
    static QString appDirOf(const QString &programDir);
    // The three lines about the sockets shown in the Output tab at start.
    static QStringList SocketInfoLines();
    // The report columns as the window is designed.
    static ColumnSet designColumnsPing();
    static ColumnSet designColumnsTrace();

    // Tool bar
    QToolBar *ToolBar = nullptr;
    QToolButton *ToolButton1 = nullptr, *ToolButton2 = nullptr, *ToolButton3 = nullptr;
    QToolButton *ToolButton4 = nullptr; // separator with a stored down flag (checked)
    QToolButton *ToolButton5 = nullptr, *ToolButton6 = nullptr, *ToolButton7 = nullptr;
    QToolButton *ToolButton8 = nullptr, *ToolButton9 = nullptr;
    QToolButton *ToolButton10 = nullptr; // separator
    QToolButton *ToolButton11 = nullptr, *ToolButton12 = nullptr, *ToolButton13 = nullptr;

    QTabWidget *PageControl = nullptr;
    PingTab *TabSheet_Ping = nullptr;
    InputTab *TabSheet_Input = nullptr;
    OutputTab *TabSheet_Output = nullptr;
    GeneratorTab *TabSheet_Gen = nullptr;
    SetupTab *TabSheet_Setup = nullptr;
    TraceTab *TabSheet_Trace = nullptr;
    // The history of the hosts, under the Ping view.
    HistoryPane *Panel_History = nullptr;

    // Pictures by index: the tool bar's, the tabs' and the context menu's (16 x 16).
    QList<QIcon> ImageList_Menu;

    QString AppDir;      // the program's folder, ending in "/"
    QString IniFileName; // the settings file written: AppDir + "Vexmar.INI", or the user's own
    SettingsLocation IniLocation; // where it is written, and read from at the first showing
    // A list file named on the command line: the first activation opens it instead of the
    // remembered one.
    QString StartupListFile;

    // The engine of this run: the hosts, the ping run, the lookups, the trace, the gate.
    Session &session() const { return *m_session; }
    // The visits kept across runs: beside the settings file when that one is portable, else in
    // the user's data folder.
    History &history() const;
    // The parts of the window that show the hosts' states and their events (the session
    // watches them): the Events tab with the notifications, the tray icon, the Ping view's
    // Up/Down panel and state columns; and the Ping view's export.
    EventsPage &eventsPage() const { return *m_eventsPage; }
    TrayBinding &tray() const { return *m_tray; }
    PingStateColumns &stateColumns() const { return *m_stateColumns; }
    PingViewExport &viewExport() const { return *m_viewExport; }

    // Shown by the About command; created beside the main window by the program entry.
    TForm_About *Form_About = nullptr;

    // The settings file: applied at the first showing, written at each close request and,
    // when no write has succeeded, once more at the window's destruction.
    std::unique_ptr<MainWindowSettings> FormStorage;
    void RestoreSettings();
    bool SaveSettings();

    // The first activation: loads the remembered list, shows it and resumes pinging as it was
    // left. Runs once; later activations (back from a box, a dialog or another program) do
    // nothing.
    void FormActivate();
    bool activated() const { return m_activated; }
    // The close after the settings are written: stops the workers, ends the lookups, asks
    // about unsaved edits and waits, pumping, until every worker has ended. False when the
    // close was given up (Cancel at the prompt, or the list file could not be written).
    bool FormClose();
    // The run message shown while the close waits for the workers.
    static constexpr const char *ShuttingProgram = "Shutting program ... ";

public Q_SLOTS:
    void FormCreate();
    void ToolButton5Click();
    void ToolButton6Click();
    void ToolButton7Click();
    void ToolButton8Click();
    void ToolButton9Click();
    void ToolButton11Click();
    void ToolButton12Click();
    void ToolButton13Click();
    void Button_NewVersionClick();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildToolBar();
    void buildTabs();
    // Connects the tabs to each other and to the window's commands.
    void wireTabs();
    void showTab(QWidget *tab);
    // Hands target to the desktop; the request logs its own start and end.
    void openOnDesktop(const QString &target);

    QString m_programDir;
    Session *m_session = nullptr;
    TrayBinding *m_tray = nullptr;
    EventsPage *m_eventsPage = nullptr;
    PingStateColumns *m_stateColumns = nullptr;
    PingViewExport *m_viewExport = nullptr;
    QButtonGroup *m_viewStyles = nullptr;
    bool m_activated = false;
    // A close that had to wait for a command to end, made again once it has.
    QMetaObject::Connection m_deferredClose;
};
