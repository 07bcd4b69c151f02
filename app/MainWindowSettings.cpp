// The main window's controls and place, bound to its settings file.
#include "app/MainWindowSettings.h"

#include "app/ScreenFit.h"
#include "app/TForm_Main.h"
#include "common/ui/ColumnLayout.h"
#include "common/ui/RxSlider.h"
#include "common/ui/RxSpinEdit.h"
#include "iplist/ui/HostListView.h"
#include "ping/PingRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTableView>
#include <QToolButton>

namespace {

QScreen *screenOf(const QWidget &window)
{
    QScreen *screen = window.screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

// The remembered place, kept whole on the screens there are now (see fitToScreens).
QRect onTheScreens(const QWidget &window, const QRect &rect)
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen == QGuiApplication::primaryScreen())
            screens.prepend(screen->availableGeometry());
        else
            screens.append(screen->availableGeometry());
    }
    const QRect outer = window.frameGeometry(), inner = window.geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    return fitToScreens(rect, screens, frame, window.minimumSize());
}

void showErrorBox(const QString &text)
{
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), text);
}

StoredProp::Boolean down(QToolButton *button)
{
    return {[button] { return button->isChecked(); },
            [button](bool value) { button->setChecked(value); }};
}

StoredProp::Boolean checked(QCheckBox *box)
{
    // Setting the state runs the box's handling, as the user's click would (toggled).
    return {[box] { return box->isChecked(); }, [box](bool value) { box->setChecked(value); }};
}

StoredProp::Number spinValue(RxSpinEdit *edit)
{
    // Setting a value that differs runs the field's change handling, as typing it would. The
    // range is read at the time of setting: the top of "Max bad pings" follows "Pings per IP",
    // which comes first.
    return {[edit] { return static_cast<double>(edit->intValue()); },
            [edit](double value) {
                edit->setValue(
                    SettingsValues::clampAndRound(value, edit->minimum(), edit->maximum()));
            }};
}

StoredProp::Columns columnsOf(ColumnLayout *layout)
{
    return {[layout] { return layout->columns(); },
            [layout](const ColumnSet &columns) { layout->setColumns(columns); }};
}

} // namespace

MainWindowSettings::MainWindowSettings(TForm_Main &form)
    : m_form(form), m_store(windowAccess(form), storedProps(form)), m_report(showErrorBox)
{}

MainWindowSettings::~MainWindowSettings() = default;

std::vector<StoredProp> MainWindowSettings::storedProps(TForm_Main &f)
{
    using P = StoredProp;
    HostListView *view = f.ListView;
    QTableView *trace = f.ListView_Trace;
    PingRun *ping = f.Ping;
    QLineEdit *file = f.Edit_File;
    RxSlider *slider = f.RxSlider_Status;
    const QStringList styles{QStringLiteral("vsIcon"), QStringLiteral("vsSmallIcon"),
                             QStringLiteral("vsList"), QStringLiteral("vsReport")};
    return {
        {QStringLiteral("ToolButton4.Down"), down(f.ToolButton4)},
        {QStringLiteral("ToolButton5.Down"), down(f.ToolButton5)},
        {QStringLiteral("ToolButton6.Down"), down(f.ToolButton6)},
        {QStringLiteral("ToolButton7.Down"), down(f.ToolButton7)},
        {QStringLiteral("ToolButton8.Down"), down(f.ToolButton8)},
        {QStringLiteral("ListView.GridLines"),
         P::Boolean{[view] { return view->gridLines(); },
                    [view](bool on) { view->setGridLines(on); }}},
        {QStringLiteral("ListView.ViewStyle"),
         P::Enumeration{styles, [view] { return static_cast<int>(view->viewStyle()); },
                        [view](int style) {
                            view->setViewStyle(static_cast<HostListView::ViewStyle>(style));
                        }}},
        {QStringLiteral("ListView.Columns"), columnsOf(view->columnLayout())},
        {QStringLiteral("RxSpinEdit_Bytes.Value"), spinValue(f.RxSpinEdit_Bytes)},
        {QStringLiteral("RxSpinEdit_TimeOut.Value"), spinValue(f.RxSpinEdit_TimeOut)},
        {QStringLiteral("RxSpinEdit_Per.Value"), spinValue(f.RxSpinEdit_Per)},
        {QStringLiteral("RxSpinEdit_PerBad.Value"), spinValue(f.RxSpinEdit_PerBad)},
        {QStringLiteral("RxSlider_Status.Value"),
         P::Integer{[slider] { return slider->value(); },
                    [slider](int value) { slider->setValue(value); }}},
        {QStringLiteral("RxSpinEdit_Threads.Value"), spinValue(f.RxSpinEdit_Threads)},
        {QStringLiteral("CheckBox_Nonstop.Checked"), checked(f.CheckBox_Nonstop)},
        {QStringLiteral("RxSpinEdit_Wait.Value"), spinValue(f.RxSpinEdit_Wait)},
        // Without the click handling: the first activation starts pinging once the list is
        // loaded.
        {QStringLiteral("CheckBox_Ping.Checked"),
         P::Boolean{[ping] { return ping->isPingChecked(); },
                    [ping](bool on) { ping->restorePingChecked(on); }}},
        {QStringLiteral("Edit_File.Text"),
         P::Text{[file] { return file->text(); },
                 [file](const QString &text) { file->setText(text); }}},
        {QStringLiteral("ListView_Trace.Columns"), columnsOf(f.TraceColumns)},
        {QStringLiteral("ListView_Trace.GridLines"),
         P::Boolean{[trace] { return trace->showGrid(); },
                    [trace](bool on) { trace->setShowGrid(on); }}},
    };
}

WindowAccess MainWindowSettings::windowAccess(TForm_Main &f)
{
    TForm_Main *window = &f;
    WindowAccess access;
    access.placement = [window] {
        WindowPlacement placement;
        if (window->isMinimized())
            placement.ShowCmd = WindowPlacement::Minimized;
        else if (window->isMaximized())
            placement.ShowCmd = WindowPlacement::Maximized;
        // The window's own area without the frame, which the platform draws around it: set
        // back as it is read, it puts the window exactly where it was, frame and all.
        QRect normal = window->normalGeometry();
        if (normal.isEmpty())
            normal = window->geometry();
        placement.NormPos = {normal.left(), normal.top(), normal.left() + normal.width(),
                             normal.top() + normal.height()};
        return placement;
    };
    access.setPlacement = [window](const WindowPlacement &placement) {
        const SettingsValues::Position &p = placement.NormPos;
        window->setGeometry(onTheScreens(*window, QRect(p[0], p[1], p[2] - p[0], p[3] - p[1])));
    };
    access.pixelsPerInch = [window] { return qRound(screenOf(*window)->logicalDotsPerInch()); };
    access.resolution = [] {
        const QScreen *primary = QGuiApplication::primaryScreen();
        return primary ? primary->size() : QSize();
    };
    return access;
}

void MainWindowSettings::RestoreSettings()
{
    m_store.RestoreSettings(m_form.IniLocation.readPath());
}

bool MainWindowSettings::SaveSettings(SettingsStore::Moment moment)
{
    if (m_store.SaveSettings(m_form.IniFileName, moment))
        return true;
    // Told once a run: the destruction's second try, or a later close, says nothing new.
    if (m_report && !m_reported) {
        m_reported = true;
        m_report(SettingsStore::writeFailureText(m_form.IniFileName));
    }
    return false;
}

MainWindowSettings::FailureReport MainWindowSettings::setFailureReport(FailureReport report)
{
    FailureReport previous = std::move(m_report);
    m_report = std::move(report);
    return previous;
}
