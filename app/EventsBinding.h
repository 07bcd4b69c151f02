// The window's part in watching the hosts: the Events tab, the tray icon, the notifications,
// the Ping view's hosts up and down, its state columns, its export and the settings section.
#pragma once

#include "events/HostWatch.h"

#include <QDBusConnection>
#include <QObject>
#include <QTimer>
#include <functional>

class DesktopNotifier;
class EventsTab;
class MainWindowSettings;
class QAction;
class QCloseEvent;
class QLabel;
class TForm_Main;
class TrayStatus;

class EventsBinding : public QObject
{
    Q_OBJECT
public:
    // The Ping view's extra columns, by their Tag in the column set.
    enum ColumnTag { LastChangeTag = 1001, StateSinceTag = 1002 };
    // The window's tabs must exist; the Events tab is added after them. The notifications go
    // to the session bus.
    explicit EventsBinding(TForm_Main &form);
    ~EventsBinding() override;

    HostWatch &watch() { return m_watch; }
    EventsTab *tab() const { return m_tab; }
    TrayStatus *tray() const { return m_tray; }
    DesktopNotifier *notifier() const { return m_notifier; }
    QLabel *upDownPanel() const { return m_upDown; }
    QAction *exportAction() const { return m_export; }

    // Sends the notifications to the service on bus from now on (a test's own bus).
    void setNotificationBus(const QDBusConnection &bus);

    // The settings section "Events" of the window's settings file.
    void addSettingsSection(MainWindowSettings &settings);
    void setSettings(const EventSettings &settings);

    // The newest events of earlier runs, from the session's event log (the history's file),
    // shown at once; from then on the tab is fed the events as they are made.
    void showEarlierEvents();

    // The close box's close while "Close to the tray" is set and a tray shows the program:
    // the window is hidden instead, and true returned.
    bool hideInTray(QCloseEvent *event);

    // Writes the Ping view's rows, as it shows them, to path; false, with *error, on a failure.
    bool exportView(const QString &path, QString *error = nullptr);
    // How the export asks for a file name and shows a failure (a dialog and an error box
    // unless replaced).
    void setExportDialogs(std::function<QString()> askPath,
                          std::function<void(const QString &)> showError);

private:
    void buildPingViewParts();
    void toggleColumn(int tag, bool shown);
    void exportAsked();

    TForm_Main &m_form;
    HostWatch &m_watch;
    EventsTab *m_tab = nullptr;
    TrayStatus *m_tray = nullptr;
    DesktopNotifier *m_notifier = nullptr;
    QLabel *m_upDown = nullptr;
    QAction *m_export = nullptr;
    QList<QAction *> m_columnActions;
    HostEvents m_unshown;      // for the tab, at the next turn of the event loop
    HostEvents m_unshownFirst; // first states, likewise
    QTimer m_shownLater;
    std::function<QString()> m_askPath;
    std::function<void(const QString &)> m_showError;
};
