// The window's Events tab.
#include "app/EventsPage.h"

#include "app/MainWindowSettings.h"
#include "app/TForm_Main.h"
#include "common/IniFile.h"
#include "events/DesktopNotifier.h"
#include "events/EventTableModel.h"
#include "events/HostWatch.h"
#include "events/ui/EventsTab.h"
#include "session/Session.h"

#include <QTabWidget>

namespace {

// Events of earlier runs shown in the tab at start; the log keeps them all.
constexpr int ShownAtStart = 10000;

} // namespace

EventsPage::EventsPage(TForm_Main &form, bool trayAvailable)
    : QObject(&form), m_watch(form.session().events())
{
    m_tab = new EventsTab(form.PageControl);
    form.PageControl->addTab(m_tab, form.ImageList_Menu.value(12), QStringLiteral("Events"));
    m_tab->setTrayAvailable(trayAvailable);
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
    connect(m_tab, &EventsTab::settingsEdited, this, &EventsPage::setSettings);
}

EventsPage::~EventsPage() = default;

void EventsPage::setNotificationBus(const QDBusConnection &bus)
{
    delete m_notifier;
    m_notifier = new DesktopNotifier(bus, this);
    connect(&m_watch, &HostWatch::batchReady, m_notifier, &DesktopNotifier::notify);
}

void EventsPage::addSettingsSection(MainWindowSettings &settings)
{
    settings.addSection(SettingsSection{
        QLatin1String(EventSettings::Section),
        [this](const IniFile &ini, const QString &section) {
            setSettings(EventSettings::read(ini, section));
        },
        [this](IniFile &ini, const QString &section) { m_watch.settings().write(ini, section); }});
}

void EventsPage::setSettings(const EventSettings &settings)
{
    m_watch.setSettings(settings);
    m_tab->showSettings(settings);
    m_tab->showNote({});
}

void EventsPage::showEarlierEvents()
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
