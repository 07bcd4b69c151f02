// The Events tab: the events of host state changes, the newest first, filtered by a host's
// name or number, and the settings of the changes (damping, notifications, tray, command).
#pragma once

#include "events/EventSettings.h"

#include <QWidget>

class EventTableModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QSpinBox;
class QTableView;

class EventsTab : public QWidget
{
    Q_OBJECT
public:
    explicit EventsTab(QWidget *parent = nullptr);

    EventTableModel *Events = nullptr; // every event the tab knows, newest first
    QLineEdit *Edit_HostFilter = nullptr;
    QTableView *View_Events = nullptr; // Events, filtered
    // Each host's first known state in this run (no change, so not an event), filtered alike:
    // the tab never stands empty beside a status bar that counts hosts up and down.
    EventTableModel *FirstStates = nullptr;
    QTableView *View_FirstStates = nullptr;
    QSpinBox *SpinBox_Damping = nullptr;
    QCheckBox *CheckBox_Notify = nullptr;
    QCheckBox *CheckBox_CloseToTray = nullptr;
    QLineEdit *Edit_Command = nullptr;
    QLabel *Label_EventsNote = nullptr; // a failure of the log or of the command, or nothing

    QSortFilterProxyModel *shownEvents() const { return m_shown; }
    QSortFilterProxyModel *shownFirstStates() const { return m_firstShown; }
    // Shows settings in the controls without announcing them as the user's.
    void showSettings(const EventSettings &settings);
    EventSettings settings() const;
    // Whether a tray exists to close to (without one, the option cannot be set).
    void setTrayAvailable(bool available);
    void showNote(const QString &text);

Q_SIGNALS:
    // The user changed a setting.
    void settingsEdited(const EventSettings &settings);

private:
    QTableView *eventTable(const QString &name, const QString &accessibleName,
                           QSortFilterProxyModel *model);

    QSortFilterProxyModel *m_shown = nullptr;
    QSortFilterProxyModel *m_firstShown = nullptr;
    bool m_showing = false;
};
