// The main window's controls and place, bound to its settings file.
#include "app/MainWindowSettings.h"

#include "app/ScreenFit.h"
#include "app/TForm_Main.h"
#include "check/CheckSettings.h"
#include "common/IniFile.h"
#include "common/ui/ColumnLayout.h"
#include "documents/ListDocument.h"
#include "documents/ui/InputTab.h"
#include "generator/LocalAddresses.h"
#include "generator/ui/GeneratorController.h"
#include "generator/ui/GeneratorTab.h"
#include "iplist/ui/HostListView.h"
#include "ping/RunController.h"
#include "ping/SetupParams.h"
#include "ping/ui/PingTab.h"
#include "session/Session.h"
#include "trace/ui/TraceTab.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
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

StoredProp::Number setupValue(RunController *ping, SetupParams::Field field)
{
    // Set as a change of its field would set it, within the field's range; the top of "Max bad
    // pings" follows "Pings per IP", which comes first.
    return {[ping, field] { return static_cast<double>(ping->setupValue(field)); },
            [ping, field](double value) {
                ping->setSetupValue(field, SetupParams::bounded(field, value, ping->params().Per));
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
{
    m_store.addSection(ipv6Section(form));
    RunController *ping = &form.session().ping();
    m_store.addSection({QLatin1String(CheckSettings::Section),
                        [ping](const IniFile &ini, const QString &section) {
                            ping->setCheckSettings(CheckSettings::read(ini, section));
                        },
                        [ping](IniFile &ini, const QString &section) {
                            ping->checkSettings().write(ini, section);
                        }});
}

SettingsSection MainWindowSettings::ipv6Section(TForm_Main &form)
{
    Session *session = &form.session();
    GeneratorController *generator = form.TabSheet_Gen->generator();
    const auto read = [](const IniFile &ini, const QString &section, const char *key) {
        return SettingsValues::readBoolean(
            ini.readString(section, QString::fromLatin1(key), QString()).trimmed());
    };
    // Each key is written only when on, so that a file of a program left at its defaults has
    // no trace of the section.
    const auto write = [](IniFile &ini, const QString &section, const char *key, bool on) {
        if (on)
            ini.writeString(section, QString::fromLatin1(key), SettingsValues::writeBoolean(true));
    };
    return {QStringLiteral("IPv6"),
            [=](const IniFile &ini, const QString &section) {
                if (const std::optional<bool> on = read(ini, section, "PreferIPv6"))
                    session->setPreferIPv6(*on);
                if (const std::optional<bool> on = read(ini, section, "LocalIPv6"))
                    generator->setLocalIPv6Source(*on ? &Generator::LocalIPv6AddressList
                                                      : GeneratorController::AddressSource());
            },
            [=](IniFile &ini, const QString &section) {
                write(ini, section, "PreferIPv6", session->preferIPv6());
                write(ini, section, "LocalIPv6", generator->listsLocalIPv6());
            }};
}

MainWindowSettings::~MainWindowSettings() = default;

std::vector<StoredProp> MainWindowSettings::storedProps(TForm_Main &f)
{
    using P = StoredProp;
    using S = SetupParams::Field;
    HostListView *view = f.TabSheet_Ping->ListView;
    TraceTab *trace = f.TabSheet_Trace;
    RunController *ping = &f.session().ping();
    ListDocument *document = &f.TabSheet_Input->document();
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
        {QStringLiteral("RxSpinEdit_Bytes.Value"), setupValue(ping, S::Bytes)},
        {QStringLiteral("RxSpinEdit_TimeOut.Value"), setupValue(ping, S::TimeOut)},
        {QStringLiteral("RxSpinEdit_Per.Value"), setupValue(ping, S::Per)},
        {QStringLiteral("RxSpinEdit_PerBad.Value"), setupValue(ping, S::PerBad)},
        {QStringLiteral("RxSlider_Status.Value"),
         P::Integer{[ping] { return ping->setupValue(S::StatusLimit); },
                    [ping](int value) {
                        ping->setSetupValue(S::StatusLimit,
                                            SetupParams::bounded(S::StatusLimit, value, 0));
                    }}},
        {QStringLiteral("RxSpinEdit_Threads.Value"), setupValue(ping, S::Threads)},
        // Setting the state runs the box's handling, as the user's click would.
        {QStringLiteral("CheckBox_Nonstop.Checked"),
         P::Boolean{[ping] { return ping->isNonstopChecked(); },
                    [ping](bool on) { ping->CheckBox_NonstopClick(on); }}},
        {QStringLiteral("RxSpinEdit_Wait.Value"), setupValue(ping, S::Wait)},
        // Without the click handling: the first activation starts pinging once the list is
        // loaded.
        {QStringLiteral("CheckBox_Ping.Checked"),
         P::Boolean{[ping] { return ping->isPingChecked(); },
                    [ping](bool on) { ping->restorePingChecked(on); }}},
        {QStringLiteral("Edit_File.Text"),
         P::Text{[document] { return document->fileName(); },
                 [document](const QString &text) { document->setFileName(text); }}},
        {QStringLiteral("ListView_Trace.Columns"), columnsOf(trace->TraceColumns)},
        {QStringLiteral("ListView_Trace.GridLines"),
         P::Boolean{[trace] { return trace->gridLines(); },
                    [trace](bool on) { trace->setGridLines(on); }}},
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
        m_report(SettingsStore::writeFailureText(m_form.IniFileName, m_store.errorReason()));
    }
    return false;
}

MainWindowSettings::FailureReport MainWindowSettings::setFailureReport(FailureReport report)
{
    FailureReport previous = std::move(m_report);
    m_report = std::move(report);
    return previous;
}
