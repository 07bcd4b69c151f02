// How this machine lets the program send ICMP echo requests.
#include "ping/IcmpAccess.h"

#include "ping/LinuxIcmpEcho.h"

#include <QCoreApplication>

#include <unistd.h>

IcmpAccess probeIcmpAccess()
{
    // The same order as OpenEcho, so the line tells what the ping workers will use.
    for (const auto &[kind, access] : {std::pair{IcmpSocketKind::Datagram, IcmpAccess::Datagram},
                                       std::pair{IcmpSocketKind::Raw, IcmpAccess::Raw}}) {
        const int fd = openIcmpSocket(kind);
        if (fd >= 0) {
            close(fd);
            return access;
        }
    }
    return IcmpAccess::None;
}

namespace {

QString programPath(const QString &programFile)
{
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
        break;
    }
    return QStringLiteral("ICMP: not permitted; run: sudo setcap cap_net_raw+ep ") +
           programPath(programFile) +
           QStringLiteral(", or sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"");
}

QString echoOpenFailureText(const QString &reason, const QString &programFile)
{
    if (probeIcmpAccess() != IcmpAccess::None)
        return reason;
    return reason + QStringLiteral(" - ") + icmpAccessText(IcmpAccess::None, programFile);
}
