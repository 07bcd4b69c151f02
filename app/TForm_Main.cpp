// The main window: start values and the commands that belong to the window itself.
#include "app/TForm_Main.h"

#include "app/ShellOpener.h"
#include "app/TForm_About.h"
#include "documents/ListDocument.h"
#include "documents/ui/DocumentController.h"
#include "iplist/HostTableModel.h"
#include "iplist/ui/HostListView.h"
#include "ping/IcmpAccess.h"
#include "ping/LinuxIcmpEcho.h"
#include "ping/PingRun.h"
#include "ping/ui/PingController.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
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
    // After the wiring: a view that got its model there has lost the widths a model
    // change resets (the Ping view keeps its own).
    HostListView::applyColumnWidths(
        ListView_Trace, HostListView::fittedToCaptions(ListView_Trace, designColumnsTrace()));
    FormCreate();
}

TForm_Main::~TForm_Main() = default;

void TForm_Main::wireSubsystems()
{
    // Each subsystem's controller is created here and given the controls it works on (the
    // public members). Controllers connect to their controls' signals themselves; a
    // controller that takes over a command replaces its empty slot.
    Hosts = new HostTableModel(this);
    // The view draws the row pictures by index from its own small or big list.
    Hosts->setImages({0, 1, 2, 3});
    ListView->setModel(Hosts);
    ListView->setColumns(
        HostListView::fittedToCaptions(ListView->tableView(), designColumnsPing()));
    Ping = new PingRun(*Hosts, systemEchoOpener(), this);
    m_pingController = new PingController(
        *Ping, PingWidgets{CheckBox_Ping, Button_1Ping, StatusBar_Ping, RxSpinEdit_Bytes,
                           RxSpinEdit_TimeOut, RxSpinEdit_Per, RxSpinEdit_PerBad, RxSlider_Status,
                           RxSpinEdit_Threads, RxSpinEdit_Wait, CheckBox_Nonstop},
        this);
    m_documentController =
        new DocumentController(*Ping,
                               DocumentWidgets{this, Edit_File, RichEdit_Input, StatusBar_Input,
                                               PageControl, TabSheet_Input, TabSheet_Ping,
                                               ToolButton1, ToolButton2, ToolButton3, Button5},
                               this);
    Documents = &m_documentController->document();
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
    // The generator's mask starts at 255.255.255.0 (the generator sets it).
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
