// DNS and RevDNS over the host list: one lookup at a time, in list order, comments skipped,
// each answer written into its entry and row and logged line by line.
#pragma once

#include "lookup/LookupResult.h"
#include "lookup/TWSocket.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class HostList;
struct TIPadr;

// The engine of the Ping tab's DNS, RevDNS and Cancel DNS buttons. It holds their enabled
// states (Cancel DNS enabled exactly while a walk runs), tells each lookup's answer as a typed
// result, and asks a window binding, through its signals, for the row selection and the focus.
//
// Threading contract: window thread only. The walk is driven by the completions of its
// resolver, which arrive from the event queue or at once inside the walk's own start and
// cancel calls; a completion inside a start call is taken up by the loop of the outermost
// caller, so a run of answers that come at once costs no call level per entry.
//
// A start the resolver refuses raises TWSocketException out of the button's operation that
// made it (the first host, or a host reached through at-once answers) and leaves the walk
// standing, Cancel DNS enabled and nothing pending, until Cancel DNS. A refusal met while
// handling an answer from the event queue is dropped by the resolver.
class DnsWalk : public QObject
{
    Q_OBJECT
public:
    // hosts must outlive the walk. Names are looked up through the system's resolver, or
    // through the given backend.
    explicit DnsWalk(HostList &hosts, QObject *parent = nullptr);
    DnsWalk(HostList &hosts, std::shared_ptr<ResolverBackend> backend, QObject *parent = nullptr);
    ~DnsWalk() override;

    // A new resolver over backend (tests script one); a lookup pending on the old one is
    // dropped unanswered. Meant for an idle walk.
    void setResolverBackend(std::shared_ptr<ResolverBackend> backend);
    // The walk's resolver.
    TWSocket &WSocket() const { return *m_socket; }

    // The buttons' operations. DNS and RevDNS do nothing while their buttons are disabled or
    // the list has no host; they may throw TWSocketException (see above).
    void Button_DNSClick();
    void Button_RevDNSClick();
    // Ends the walk at once, with the one abandoned answer (10004) of a pending lookup; with no
    // walk running it only sets the idle buttons. The reload, Open and the close call
    // it before they replace the list or close.
    void Button_CancelDNSClick();
    // One step of the walk: the resolver's completion.
    void WSocketDnsLookupDone(TWSocket *Sender, quint16 ErrCode);

    // True from a start until the walk ends or Cancel DNS (Cancel DNS enabled).
    bool isRunning() const { return m_cancelDnsEnabled; }
    // Answers taken so far that the walk has not handed over yet (see answersTaken).
    qsizetype pendingAnswers() const { return m_results.size(); }
    bool isDnsEnabled() const { return m_dnsEnabled; }
    bool isRevDnsEnabled() const { return m_revDnsEnabled; }
    bool isCancelDnsEnabled() const { return m_cancelDnsEnabled; }

    // DNS asks for the IPv6 addresses of every name first (of names whose entry holds an IPv6
    // address always); for their IPv4 ones first when false (the default).
    void setPreferIPv6(bool prefer) { m_preferIPv6 = prefer; }
    bool preferIPv6() const { return m_preferIPv6; }

    // The 1-based entry whose lookup is pending; 1 after Cancel DNS, unused between walks.
    int dnsIndex() const { return DnsIndex; }
    // The running walk's direction: true for DNS, false for RevDNS.
    bool dnsForward() const { return DnsForward; }

Q_SIGNALS:
    void dnsEnabledChanged(bool enabled);
    void revDnsEnabledChanged(bool enabled);
    void cancelDnsEnabledChanged(bool enabled);
    // A walk began, or it is over (it went through the list, or Cancel DNS ended it).
    void runningChanged(bool running);
    // Each lookup's answer as it is taken: the entry, what was asked of it (its name, or its
    // number for RevDNS), the answers and the completion code.
    void answered(const LookupResult &result);
    // The same answers, in order, handed over together with the selection and the clearing
    // of the selection that one handling (a button's operation, or a completion from the
    // event queue) asks for, as it ends: of a run of answers that came at once only the end
    // could be seen, and a pane grown and a selection moved once per entry would make such a
    // run take many times as long.
    void answersTaken(const LookupResults &results);
    // Select this row of the Ping view (single selection), or clear the selection.
    void selectRowRequested(int row);
    void clearSelectionRequested();
    // Give the Ping view the keyboard focus.
    void focusListRequested();

private:
    class Handling;

    void bindSocket();
    void start(bool forward);
    // The first half of a completion: the log, the entry and its row, the next host entry.
    void takeAnswer(quint16 ErrCode);
    bool goesOn() const;
    // Starts the lookup of entry DnsIndex; true when its completion came inside the call.
    bool startAndSeeAnswered();
    // The second half: the next lookup, or the end of the walk; loops for as long as the
    // answers come inside the starts.
    void walkOn();
    void endWalk();
    void requestSelection(int row);
    // Hands over what the handling that ends now asked of the window.
    void handOver();
    bool isCommentRow(int row) const;
    // Whether the entry's number is a TCP or HTTP(S) check's form, and the text a lookup of the
    // entry asks for: the name (DNS) or the number (RevDNS), or a check's host.
    static bool checksHost(const TIPadr &entry);
    static QString queryOf(const TIPadr &entry, bool forward);
    void setIdleButtons(bool idle);
    void setEnabled(bool &field, bool value, void (DnsWalk::*changed)(bool));

    HostList &m_hosts;
    std::unique_ptr<TWSocket> m_socket;

    int DnsIndex = 1;
    bool DnsForward = true;
    QString m_query; // the text of the pending lookup
    bool m_dnsEnabled = true;
    bool m_revDnsEnabled = true;
    bool m_cancelDnsEnabled = false;
    bool m_preferIPv6 = false;

    // Set while a start call of the walk runs: a completion inside it is only noted, and the
    // loop that made the call goes on.
    bool m_inStart = false;
    bool m_answeredInStart = false;

    // What the running handling asks of the window, kept until it ends.
    int m_handlingDepth = 0;
    LookupResults m_results;
    qsizetype m_resultLines = 0; // what the results waiting come to in answers
    bool m_selectionRequested = false;
    int m_selectedRow = -1; // -1: clear the selection
};
