// The main window: builds the layout, holds the commands of the window itself, and hands each
// subsystem's controller the controls it works on.
#pragma once

#include "app/SettingsLocation.h"
#include "common/ColumnInfo.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

class ColumnLayout;
class DocumentController;
class GeneratorController;
class DnsWalk;
class HostListView;
class HostTableModel;
class ListDocument;
class MainWindowSettings;
class ListToInputController;
class PingController;
class PingRun;
class PanelBar;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QToolBar;
class QToolButton;
class RxSlider;
class RxSpinEdit;
class TForm_About;
class TraceController;

// The controls are public members named as the controls themselves, so that the controllers
// created in wireSubsystems() and the tests reach them directly; the window owns them all.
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
    QWidget *TabSheet_Ping = nullptr, *TabSheet_Input = nullptr, *TabSheet_Output = nullptr;
    QWidget *TabSheet_Gen = nullptr, *TabSheet_Setup = nullptr, *TabSheet_Trace = nullptr;

    // Ping tab
    HostListView *ListView = nullptr;
    QFrame *Panel3 = nullptr;
    QCheckBox *CheckBox_Ping = nullptr;
    QPushButton *Button_1Ping = nullptr, *Button_PingToInput = nullptr, *Button_DNS = nullptr;
    QPushButton *Button_RevDNS = nullptr, *Button_CancelDNS = nullptr;
    PanelBar *StatusBar_Ping = nullptr;

    // Input tab
    QPlainTextEdit *RichEdit_Input = nullptr;
    QFrame *Panel1 = nullptr;
    QPushButton *Button5 = nullptr;
    QLabel *Label8 = nullptr;
    PanelBar *StatusBar_Input = nullptr;

    // Output tab
    QPlainTextEdit *RichEdit_Output = nullptr, *RichEdit_Output1 = nullptr,
                   *RichEdit_Output2 = nullptr;
    QFrame *Panel2 = nullptr;
    QPushButton *Button6 = nullptr;

    // IP Generator tab
    QFrame *Bevel2 = nullptr;
    RxSpinEdit *RxSpinEdit1 = nullptr, *RxSpinEdit2 = nullptr, *RxSpinEdit3 = nullptr;
    RxSpinEdit *RxSpinEdit4 = nullptr, *RxSpinEdit5 = nullptr, *RxSpinEdit6 = nullptr;
    QComboBox *ComboBox_Mask = nullptr;
    QPushButton *Button_Mask = nullptr, *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr;
    QPushButton *Button4 = nullptr, *Button7 = nullptr;
    QPlainTextEdit *RichEdit_Gen = nullptr;
    PanelBar *StatusBar_Gen = nullptr;

    // Setup tab
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr;
    QLabel *Image1 = nullptr, *Image2 = nullptr;
    RxSpinEdit *RxSpinEdit_Bytes = nullptr, *RxSpinEdit_TimeOut = nullptr,
               *RxSpinEdit_Per = nullptr;
    RxSpinEdit *RxSpinEdit_PerBad = nullptr, *RxSpinEdit_Threads = nullptr,
               *RxSpinEdit_Wait = nullptr;
    RxSlider *RxSlider_Status = nullptr;
    QCheckBox *CheckBox_Nonstop = nullptr;
    QPushButton *Button_NewVersion = nullptr;
    QLineEdit *Edit_File = nullptr;

    // Trace tab
    QFrame *Bevel1 = nullptr;
    QLabel *Label11 = nullptr, *Labels = nullptr;
    QComboBox *Edit_Trace = nullptr;
    QPushButton *Button_Trace = nullptr, *Button_TraceCancel = nullptr;
    QTableView *ListView_Trace = nullptr;
    // The one owner of the trace view's column set, which the settings file keeps. The trace's
    // model follows it once handed over: TraceColumns->setModelColumns(its setColumns).
    ColumnLayout *TraceColumns = nullptr;
    PanelBar *StatusBar_Trace = nullptr;

    // Context menu of the Ping view
    QMenu *PopupMenu = nullptr;
    QAction *TracebyIPName1 = nullptr, *TracebyIPNumber1 = nullptr, *N1 = nullptr;
    QAction *OpenIPName1 = nullptr, *OpenIPNumber1 = nullptr, *N2 = nullptr;
    QAction *OpenhttpIPName1 = nullptr, *OpenhttpIPNumber1 = nullptr;

    // Pictures by index: menu 19 (16 x 16), row images 5 small, 4 big (32 x 32).
    QList<QIcon> ImageList_Menu, ImageListSmall, ImageListBig;

    // The host of the row on which the context menu was last opened.
    QString PopupIPName, PopupIPNumber;
    QString AppDir;      // the program's folder, ending in "/"
    QString IniFileName; // the settings file written: AppDir + "Vexmar.INI", or the user's own
    SettingsLocation IniLocation; // where it is written, and read from at the first showing
    // A list file named on the command line: the first activation opens it instead of the
    // remembered one.
    QString StartupListFile;

    // The host table behind the Ping view and the run control of the ping workers.
    HostTableModel *Hosts = nullptr;
    PingRun *Ping = nullptr;
    // DNS and RevDNS over the list; the reload, Open and the close end it through its
    // Button_CancelDNSClick.
    DnsWalk *Dns = nullptr;
    // The list files: New, Open, Save, the reload, the modified mark and the caption.
    ListDocument *Documents = nullptr;

    // Shown by the About command; created beside the main window by the program entry.
    TForm_About *Form_About = nullptr;

    // The Trace tab and its engine (the close waits for its trace).
    TraceController *traceController() const { return m_trace; }
    // The settings file: applied at the first showing, written at each close request and,
    // when no write has succeeded, once more at the window's destruction.
    std::unique_ptr<MainWindowSettings> FormStorage;
    void RestoreSettings();
    bool SaveSettings();

    // The IP Generator tab's commands (Local IP is also run by the first activation).
    GeneratorController *generator() const { return m_generator; }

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
    void PopupMenuPopup();
    void Button6Click();
    void RichEdit_OutputChange() {}

    // The context menu's items that hand the host to the desktop.
    void OpenIPName1Click();
    void OpenIPNumber1Click();
    void OpenhttpIPName1Click();
    void OpenhttpIPNumber1Click();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Layout, one piece per part of the window (TForm_MainLayout.cpp).
    void buildImageLists();
    void buildToolBar();
    void buildPageControl();
    void buildPingTab();
    void buildInputTab();
    void buildOutputTab();
    void buildGenTab();
    void buildSetupTab();
    void buildTraceTab();
    void buildPopupMenu();
    void connectHandlers();
    // Creates the subsystems' controllers and hands them their controls.
    void wireSubsystems();

    bool pressDefaultButton();
    bool pressCancelButton();
    void openOnDesktop(const QString &target);

    QString m_programDir;
    QButtonGroup *m_viewStyles = nullptr;
    PingController *m_pingController = nullptr;
    ListToInputController *m_listToInput = nullptr;
    DocumentController *m_documentController = nullptr;
    QStandardItemModel *m_tracePlaceholder = nullptr;
    TraceController *m_trace = nullptr;
    GeneratorController *m_generator = nullptr;
    bool m_activated = false;
    bool m_closing = false;       // a close is waiting for the workers
    bool m_closeDeferred = false; // a close waits for a pass to finish creating its workers
};
