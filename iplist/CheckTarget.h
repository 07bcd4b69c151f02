// What an entry's IP Number asks of its host: an ICMP echo of an address or a name, a TCP
// connection to a port ("tcp:HOST:PORT") or an HTTP(S) request of a URL ("http://...",
// "https://..."). The forms are texts that no resolver takes for a host, so a list that held
// none of them is checked exactly as before.
#pragma once

#include "iplist/HostVisit.h"

#include <QString>
#include <QStringView>

struct CheckTarget
{
    CheckKind kind = CheckKind::IcmpEcho;
    // TCP and HTTP(S): the host as written, an IPv6 address without its brackets (and with its
    // zone, when it has one); ICMP echo: the whole text.
    QString host;
    int port = 0; // TCP and HTTP(S); a URL without one has its scheme's (80, 443)
    // The outcome code of what is wrong with the form (CheckOutcome: NoHost, NoPort, BadPort,
    // PortOutOfRange, BadHost, BadUrl); 0 when nothing is. A faulty entry sends nothing.
    int fault = 0;

    bool ok() const { return fault == 0; }
    bool isConnection() const { return kind != CheckKind::IcmpEcho; }

    // The kind a text asks for, by its beginning alone ("tcp:", "http://", "https://", in any
    // letter case); any other text is an echo target.
    static CheckKind kindOf(QStringView number);
    // The whole form read. A URL's host may be a name (letters, digits, '-', '_' and '.'), a
    // dotted IPv4 address or an IPv6 address in brackets; it may have no user name or password
    // ('@' in the host part); its path, query and fragment are printable ASCII without '\'.
    static CheckTarget parse(QStringView number);

    // The host's text as a URL or a "HOST:PORT" pair writes it: an IPv6 address in brackets.
    QString hostForUrl() const;
};
