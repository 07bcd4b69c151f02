// The window's part in watching the hosts.
#include "app/EventsBinding.h"

#include "app/MainWindowSettings.h"
#include "app/TForm_Main.h"
#include "common/IniFile.h"
#include "common/ui/PanelBar.h"
#include "events/DesktopNotifier.h"
#include "events/EventTableModel.h"
#include "events/HostCsv.h"
#include "events/ui/EventsTab.h"
#include "events/ui/TrayStatus.h"
#include "iplist/HostTableModel.h"
#include "iplist/ui/HostListView.h"
#include "ping/RunController.h"
#include "ping/ui/PingTab.h"
#include "session/Session.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>

namespace {

// Events of earlier runs shown in the tab at start; the log keeps them all.
constexpr int ShownAtStart = 10000;

QString upDownText(int up, int down)
{
    return QStringLiteral("Up %1  Down %2").arg(up).arg(down);
}

} // namespace

EventsBinding::EventsBinding(TForm_Main &form)
    : QObject(&form), m_form(form), m_watch(form.session().events())
{
    m_tab = new EventsTab(form.PageControl);
    form.PageControl->addTab(m_tab, form.ImageList_Menu.value(12), QStringLiteral("Events"));
    m_tray = new TrayStatus(this);
    m_tab->setTrayAvailable(m_tray->isAvailable());
    setNotificationBus(QDBusConnection::sessionBus());

    // The tab takes the events of a turn of the event loop at once: a row each for a pass in
    // which every host changes kept the window busy for seconds.
    m_shownLater.setSingleShot(true);
    m_shownLater.setInterval(0);
    connect(&m_shownLater, &QTimer::timeout, m_tab, [this] {
        if (!m_unshown.isEmpty())
            m_tab->Events->add(std::exchange(m_unshown, {}));
        if (!m_unshownFirst.isEmpty())
            m_tab->FirstStates->add(std::exchange(m_unshownFirst, {}));
    });
    connect(&m_watch, &HostWatch::event, this, [this](const HostEvent &event) {
        m_unshown.append(event);
        if (!m_shownLater.isActive())
            m_shownLater.start();
    });
    connect(&m_watch.states(), &HostStates::firstState, this, [this](const HostEvent &event) {
        m_unshownFirst.append(event);
        if (!m_shownLater.isActive())
            m_shownLater.start();
    });
    connect(&m_watch, &HostWatch::logFailed, m_tab, [this](const QString &why) {
        m_tab->showNote(QStringLiteral("The events are not kept: ") + why);
    });
    connect(&m_watch.command(), &EventCommand::failed, m_tab, [this](const QString &why) {
        m_tab->showNote(QStringLiteral("The command per event failed: ") + why);
    });
    connect(m_tab, &EventsTab::settingsEdited, this, &EventsBinding::setSettings);
    connect(&m_watch.states(), &HostStates::countsChanged, m_tray, &TrayStatus::showCounts);
    connect(m_tray, &TrayStatus::showRequested, &form, [this] {
        m_form.showNormal();
        m_form.raise();
        m_form.activateWindow();
    });
    connect(m_tray, &TrayStatus::quitRequested, &form, &QWidget::close);
    m_askPath = [this] {
        return QFileDialog::getSaveFileName(&m_form, QStringLiteral("Export the Ping view"),
                                            QDir::homePath() + QStringLiteral("/hosts.csv"),
                                            QStringLiteral("CSV files (*.csv);;All files (*)"));
    };
    m_showError = [this](const QString &text) {
        QMessageBox::critical(&m_form, QStringLiteral("Export"), text);
    };
    buildPingViewParts();
}

EventsBinding::~EventsBinding() = default;

void EventsBinding::setNotificationBus(const QDBusConnection &bus)
{
    delete m_notifier;
    m_notifier = new DesktopNotifier(bus, this);
    connect(&m_watch, &HostWatch::batchReady, m_notifier, &DesktopNotifier::notify);
}

void EventsBinding::buildPingViewParts()
{
    PingTab *ping = m_form.TabSheet_Ping;
    m_upDown = ping->StatusBar_Ping->addEndPanel(110, Qt::AlignHCenter, PanelBar::Bevel::Lowered,
                                                 upDownText(0, 0));
    m_upDown->setToolTip(QStringLiteral("Hosts up and down"));
    connect(&m_watch.states(), &HostStates::countsChanged, m_upDown,
            [label = m_upDown](int up, int down) { label->setText(upDownText(up, down)); });

    // The state columns, offered in the view's menu; the layout's five stay the default set.
    HostStates &states = m_watch.states();
    const auto cell = [&states](bool since) {
        return [&states, since](int index, int role) -> QVariant {
            const HostStates::Track &t = states.track(index);
            if (since && t.state == HostState::Unknown)
                return {};
            if (!since && t.lastChangeMs == 0)
                return role == HostTableModel::SortRole ? QVariant(qint64(0)) : QVariant();
            const qint64 when = since ? t.sinceMs : t.lastChangeMs;
            if (role == HostTableModel::SortRole)
                // Down hosts before up ones, each the longest in its state first.
                return since ? when + (t.state == HostState::Up ? (qint64(1) << 50) : 0) : when;
            return since ? StateText::shown(t.state) + QStringLiteral(" since ") +
                               EventTime::shown(when)
                         : EventTime::shown(when);
        };
    };
    const struct
    {
        int tag;
        const char *caption;
        bool since;
    } extras[] = {{LastChangeTag, "Last change", false}, {StateSinceTag, "Up/down since", true}};
    for (const auto &extra : extras) {
        HostTableModel::ExtraColumn column;
        column.tag = extra.tag;
        column.info = designColumn(extra.caption, 160, 20);
        column.info.Tag = extra.tag;
        column.data = cell(extra.since);
        ping->Hosts->addExtraColumn(column);
        QAction *toggle = ping->ViewMenu->addAction(QLatin1String(extra.caption));
        toggle->setCheckable(true);
        toggle->setData(extra.tag);
        connect(toggle, &QAction::toggled, this,
                [this, tag = extra.tag](bool shown) { toggleColumn(tag, shown); });
        m_columnActions.append(toggle);
    }
    connect(&states, &HostStates::trackChanged, ping->Hosts, &HostTableModel::extraCellsChanged);
    // The menu's checks follow the set, whoever changed it (the settings file, say).
    connect(ping->ViewMenu, &QMenu::aboutToShow, this, [this, ping] {
        const ColumnSet columns = ping->ListView->columns();
        for (QAction *toggle : std::as_const(m_columnActions)) {
            const bool shown =
                std::any_of(columns.begin(), columns.end(),
                            [&](const ColumnInfo &c) { return c.Tag == toggle->data().toInt(); });
            const QSignalBlocker quiet(toggle);
            toggle->setChecked(shown);
        }
    });

    ping->ViewMenu->addSeparator();
    m_export = ping->ViewMenu->addAction(QStringLiteral("&Export view as CSV ..."));
    m_export->setObjectName(QStringLiteral("ExportViewAction"));
    m_export->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    m_export->setShortcutContext(Qt::WindowShortcut);
    m_form.addAction(m_export);
    connect(m_export, &QAction::triggered, this, &EventsBinding::exportAsked);
}

void EventsBinding::toggleColumn(int tag, bool shown)
{
    HostListView *view = m_form.TabSheet_Ping->ListView;
    ColumnSet columns = view->columns();
    const auto has = [tag](const ColumnInfo &c) { return c.Tag == tag; };
    columns.removeIf(has);
    if (shown) {
        for (const HostTableModel::ExtraColumn &extra : m_form.TabSheet_Ping->Hosts->extraColumns())
            if (extra.tag == tag)
                columns.append(extra.info);
    }
    view->setColumns(columns);
}

void EventsBinding::addSettingsSection(MainWindowSettings &settings)
{
    settings.addSection(SettingsSection{
        QLatin1String(EventSettings::Section),
        [this](const IniFile &ini, const QString &section) {
            setSettings(EventSettings::read(ini, section));
        },
        [this](IniFile &ini, const QString &section) { m_watch.settings().write(ini, section); }});
}

void EventsBinding::setSettings(const EventSettings &settings)
{
    m_watch.setSettings(settings);
    m_tab->showSettings(settings);
    m_tab->showNote({});
}

void EventsBinding::showEarlierEvents()
{
    // The file is read here only: from now on the tab is fed the events as they are made, so
    // that those the history's writer has not written yet show all the same.
    EventLog *log = m_watch.log();
    if (!log)
        return;
    const HostEvents earlier = log->newest(ShownAtStart);
    if (!log->errorString().isEmpty())
        m_tab->showNote(QStringLiteral("The events of earlier runs cannot be read: ") +
                        log->errorString());
    m_tab->Events->setEvents(earlier);
}

bool EventsBinding::hideInTray(QCloseEvent *event)
{
    // Only the close box: Quit, the tray's Quit and the end of the session end the program.
    if (!event->spontaneous() || !m_watch.settings().closeToTray || !m_tray->isAvailable())
        return false;
    m_form.hide();
    event->ignore();
    return true;
}

bool EventsBinding::exportView(const QString &path, QString *error)
{
    HostListView *view = m_form.TabSheet_Ping->ListView;
    QList<int> entries = view->rowsInViewOrder();
    for (int &row : entries)
        ++row; // rows are entries from 1
    return HostCsv::save(path, m_form.session().hosts(), entries, &m_watch.states(), error);
}

void EventsBinding::setExportDialogs(std::function<QString()> askPath,
                                     std::function<void(const QString &)> showError)
{
    m_askPath = std::move(askPath);
    m_showError = std::move(showError);
}

void EventsBinding::exportAsked()
{
    const QString path = m_askPath();
    if (path.isEmpty())
        return;
    QString error;
    if (!exportView(path, &error))
        m_showError(error);
}
