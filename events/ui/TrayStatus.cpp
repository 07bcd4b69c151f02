// The tray icon.
#include "events/ui/TrayStatus.h"

#include "common/ui/Pictures.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

TrayStatus::TrayStatus(QObject *parent) : QObject(parent)
{
    showCounts(0, 0);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_menu = new QMenu;
    connect(m_menu->addAction(QStringLiteral("&Show Vexmar")), &QAction::triggered, this,
            &TrayStatus::showRequested);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("&Quit")), &QAction::triggered, this,
            &TrayStatus::quitRequested);
    m_icon = new QSystemTrayIcon(this);
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    Q_EMIT showRequested();
            });
    showCounts(0, 0);
    m_icon->show();
}

TrayStatus::~TrayStatus()
{
    delete m_menu;
}

bool TrayStatus::isAvailable() const
{
    return m_icon && m_icon->isVisible();
}

QString TrayStatus::toolTipFor(int up, int down)
{
    if (up + down == 0)
        return QStringLiteral("Vexmar: no host checked yet");
    if (down == 0)
        return up == 1 ? QStringLiteral("Vexmar: the host is up")
                       : QStringLiteral("Vexmar: all %1 hosts up").arg(up);
    return QStringLiteral("Vexmar: %1 of %2 hosts down").arg(down).arg(up + down);
}

void TrayStatus::showCounts(int up, int down)
{
    const int picture = down > 0 ? Pictures::Bad : up > 0 ? Pictures::Good : Pictures::NotVisited;
    m_toolTip = toolTipFor(up, down);
    if (m_icon) {
        if (picture != m_picture)
            m_icon->setIcon(QIcon(Pictures::rowImage(picture, 32)));
        m_icon->setToolTip(m_toolTip);
    }
    m_picture = picture;
}
