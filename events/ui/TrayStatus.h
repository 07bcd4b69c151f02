// The tray icon: whether every host is up, the number down in its tool tip, and the way back
// to the window.
#pragma once

#include <QObject>

class QMenu;
class QSystemTrayIcon;

// Only where the desktop has a tray; elsewhere it shows nothing and says so.
class TrayStatus : public QObject
{
    Q_OBJECT
public:
    explicit TrayStatus(QObject *parent = nullptr);
    ~TrayStatus() override;

    bool isAvailable() const;
    // The icon and the tool tip for these counts of hosts up and down.
    void showCounts(int up, int down);
    QString toolTip() const { return m_toolTip; }
    // The picture shown: Good (every host up), Bad (some down) or NotVisited (none known).
    int picture() const { return m_picture; }
    static QString toolTipFor(int up, int down);

Q_SIGNALS:
    // A click on the icon, or its menu's Show.
    void showRequested();
    void quitRequested();

private:
    QSystemTrayIcon *m_icon = nullptr;
    QMenu *m_menu = nullptr;
    QString m_toolTip;
    int m_picture = -1;
};
