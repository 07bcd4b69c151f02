// Binds the list walk's buttons, the Ping view and the main Output pane.
#include "lookup/ui/DnsController.h"

#include "iplist/ui/HostListView.h"
#include "lookup/DnsWalk.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <exception>

// Couples three buttons and a list view to a walk that holds all the lookup logic. State flows
// from the walk to the widgets through its signals, and clicks flow back through runHandler, which
// turns a thrown exception into a call of the error report. The walk is held by reference, so it
// must outlive the controller.
DnsController::DnsController(DnsWalk &walk, const DnsWidgets &widgets, QObject *parent)
    : QObject(parent), m_walk(walk), m_widgets(widgets)
{
    Q_ASSERT(widgets.Button_DNS && widgets.Button_RevDNS && widgets.Button_CancelDNS &&
             widgets.ListView);
    // QPointer turns null once the button is destroyed, so a late report still shows its box, only
    // without a parent window.
    m_reportError = [button = QPointer<QPushButton>(widgets.Button_DNS)](const QString &text) {
        QMessageBox::critical(button ? button->window() : nullptr,
                              QGuiApplication::applicationDisplayName(), text);
    };

    const DnsWidgets &w = m_widgets;
    // The signals tell only of later changes, so the current states are copied once by hand.
    w.Button_DNS->setEnabled(walk.isDnsEnabled());
    w.Button_RevDNS->setEnabled(walk.isRevDnsEnabled());
    w.Button_CancelDNS->setEnabled(walk.isCancelDnsEnabled());
    connect(&walk, &DnsWalk::dnsEnabledChanged, w.Button_DNS, &QPushButton::setEnabled);
    connect(&walk, &DnsWalk::revDnsEnabledChanged, w.Button_RevDNS, &QPushButton::setEnabled);
    connect(&walk, &DnsWalk::cancelDnsEnabledChanged, w.Button_CancelDNS, &QPushButton::setEnabled);

    connect(w.Button_DNS, &QPushButton::clicked, this,
            [this] { runHandler(&DnsWalk::Button_DNSClick); });
    connect(w.Button_RevDNS, &QPushButton::clicked, this,
            [this] { runHandler(&DnsWalk::Button_RevDNSClick); });
    connect(w.Button_CancelDNS, &QPushButton::clicked, this,
            [this] { runHandler(&DnsWalk::Button_CancelDNSClick); });

    connect(&walk, &DnsWalk::selectRowRequested, w.ListView, &HostListView::selectRow);
    connect(&walk, &DnsWalk::clearSelectionRequested, w.ListView, &HostListView::clearSelection);
    connect(&walk, &DnsWalk::focusListRequested, w.ListView,
            [list = w.ListView] { list->setFocus(); });
}

// The report must be callable: runHandler invokes it inside its catch block, where an empty
// function would throw again.
void DnsController::setErrorReport(ErrorReport report)
{
    m_reportError = std::move(report);
}

void DnsController::runHandler(void (DnsWalk::*operation)())
{
    // Nothing may escape into the event loop: the error box takes what the walk raised, and
    // the steps made before it stay done.
    try {
        (m_walk.*operation)();
    } catch (const std::exception &e) {
        // TWSocketException stores its message as UTF-8, so decoding it the same way keeps
        // non-ASCII host names intact.
        m_reportError(QString::fromUtf8(e.what()));
    }
}
