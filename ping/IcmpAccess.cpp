// How this machine lets the program send ICMP and ICMPv6 echo requests.
#include "ping/IcmpAccess.h"

#include "ping/LinuxIcmpEcho.h"

#include <QCoreApplication>

#include <cerrno>
#include <unistd.h>

namespace {

// Finds out which kind of ICMP socket this process may open by opening one and closing it at once,
// and words the result for the user. The IPv4 and IPv6 probes share one routine, and the text
// functions build on its result. Nothing is cached, so a probe reflects the permissions at the
// time of the call.
IcmpAccess probe(bool ipv6)
{
    // The same order as OpenEcho, so the line tells what the ping workers will use.
    bool unsupported = true;
    for (const auto &[kind, access] : {std::pair{IcmpSocketKind::Datagram, IcmpAccess::Datagram},
                                       std::pair{IcmpSocketKind::Raw, IcmpAccess::Raw}}) {
        const int fd = openIcmpSocket(kind, ipv6);
        if (fd >= 0) {
            close(fd);
            return access;
        }
        // Stays true only if both kinds fail with EAFNOSUPPORT; EAFNOSUPPORT followed by EPERM
        // gives None. errno must be read before any other call can overwrite it.
        unsupported = unsupported && errno == EAFNOSUPPORT;
    }
    return unsupported ? IcmpAccess::Unavailable : IcmpAccess::None;
}

} // namespace

IcmpAccess probeIcmpAccess()
{
    return probe(false);
}

IcmpAccess probeIcmp6Access()
{
    return probe(true);
}

namespace {

QString programPath(const QString &programFile)
{
    // setcap needs a file to act on, so an empty argument stands for the running executable.
    return programFile.isEmpty() ? QCoreApplication::applicationFilePath() : programFile;
}

} // namespace

QString icmpAccessText(IcmpAccess access, const QString &programFile)
{
    switch (access) {
    case IcmpAccess::Datagram:
        return QStringLiteral("ICMP: unprivileged datagram sockets");
    case IcmpAccess::Raw:
        return QStringLiteral("ICMP: raw sockets");
    case IcmpAccess::None:
    case IcmpAccess::Unavailable:
        break;
    }
    return QStringLiteral("ICMP: not permitted; run: sudo setcap cap_net_raw+ep ") +
           programPath(programFile) +
           QStringLiteral(", or sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"");
}

QString echoOpenFailureText(const QString &reason, const QString &programFile)
{
    // The permission advice is added only when a fresh IPv4 probe yields None; otherwise the
    // reason is returned unchanged.
    if (probeIcmpAccess() != IcmpAccess::None)
        return reason;
    return reason + QStringLiteral(" - ") + icmpAccessText(IcmpAccess::None, programFile);
}

QString icmpAccessLine(IcmpAccess icmp, IcmpAccess icmp6, const QString &programFile)
{
    QString text;
    switch (icmp6) {
    case IcmpAccess::Datagram:
        text = QStringLiteral("unprivileged datagram sockets");
        break;
    case IcmpAccess::Raw:
        text = QStringLiteral("raw sockets");
        break;
    case IcmpAccess::None:
        // The same setting and the same capability open both protocols.
        text = icmp == IcmpAccess::None ? QStringLiteral("not permitted either")
                                        : QStringLiteral("not permitted");
        break;
    case IcmpAccess::Unavailable:
        text = QStringLiteral("not available, IPv6 is off on this system");
        break;
    }
    return icmpAccessText(icmp, programFile) + QStringLiteral("; ICMPv6: ") + text;
}
