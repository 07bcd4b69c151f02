// The window's Events tab: the events and the first states as they are made, the earlier ones
// from the log, the events' settings with their section of the settings file, the tab's notes,
// and the desktop notifications of each pass's changes.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

#include "events/HostEvent.h"

class DesktopNotifier;
class EventsTab;
class HostWatch;
class MainWindowSettings;
class TForm_Main;
struct EventSettings;

class EventsPage : public QObject
{
    Q_OBJECT
public:
    // The window's tabs must exist; the Events tab is added after them. trayAvailable: whether
    // the desktop has a tray to close the window to. The notifications go to the session bus.
    EventsPage(TForm_Main &form, bool trayAvailable);
    ~EventsPage() override;

    EventsTab *tab() const { return m_tab; }
    DesktopNotifier *notifier() const { return m_notifier; }
    // Sends the notifications to the service on bus from now on (a test's own bus).
    void setNotificationBus(const QDBusConnection &bus);

    // The settings section "Events" of the window's settings file.
    void addSettingsSection(MainWindowSettings &settings);
    void setSettings(const EventSettings &settings);

    // The newest events of earlier runs, from the session's event log (the history's file),
    // shown at once; from then on the tab is fed the events as they are made.
    void showEarlierEvents();

private:
    HostWatch &m_watch;
    EventsTab *m_tab = nullptr;
    DesktopNotifier *m_notifier = nullptr;
    HostEvents m_unshown;      // for the tab, at the next turn of the event loop
    HostEvents m_unshownFirst; // first states, likewise
    QTimer m_shownLater;
};
