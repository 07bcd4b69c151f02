// The window's tray icon.
#include "app/TrayBinding.h"

#include "app/TForm_Main.h"
#include "events/HostWatch.h"
#include "events/ui/TrayStatus.h"
#include "session/Session.h"

#include <QCloseEvent>

TrayBinding::TrayBinding(TForm_Main &form)
    : QObject(&form), m_form(form), m_watch(form.session().events())
{
    m_tray = new TrayStatus(this);
    connect(&m_watch.states(), &HostStates::countsChanged, m_tray, &TrayStatus::showCounts);
    connect(m_tray, &TrayStatus::showRequested, &form, [this] {
        m_form.showNormal();
        m_form.raise();
        m_form.activateWindow();
    });
    connect(m_tray, &TrayStatus::quitRequested, &form, &QWidget::close);
}

bool TrayBinding::hideInTray(QCloseEvent *event)
{
    // Only the close box: Quit, the tray's Quit and the end of the session end the program.
    if (!event->spontaneous() || !m_watch.settings().closeToTray || !m_tray->isAvailable())
        return false;
    m_form.hide();
    event->ignore();
    return true;
}
