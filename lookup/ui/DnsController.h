// Binds the Ping tab's DNS, RevDNS and Cancel DNS buttons and the Ping view to the list walk.
#pragma once

#include <QObject>
#include <functional>

class DnsWalk;
class HostListView;
class QPushButton;

// The widgets the controller binds, named as the main window's layout names them. All must
// be set.
struct DnsWidgets
{
    QPushButton *Button_DNS = nullptr;
    QPushButton *Button_RevDNS = nullptr;
    QPushButton *Button_CancelDNS = nullptr;
    HostListView *ListView = nullptr;
};

// The buttons show the walk's enabled states; their clicks run its operations. An error that
// escapes an operation (a start the resolver refused) ends the click's handling and reaches
// the user through the error report. The lines of the walk's answers (LookupLines) go to the
// Output tab's main pane, which the window connects to the walk's answersTaken.
class DnsController : public QObject
{
    Q_OBJECT
public:
    using ErrorReport = std::function<void(const QString &text)>;

    DnsController(DnsWalk &walk, const DnsWidgets &widgets, QObject *parent = nullptr);

    // How an error reaches the user; an error box over the buttons' window by default.
    void setErrorReport(ErrorReport report);

    DnsWalk &walk() const { return m_walk; }

private:
    void runHandler(void (DnsWalk::*operation)());

    DnsWalk &m_walk;
    DnsWidgets m_widgets;
    ErrorReport m_reportError;
};
