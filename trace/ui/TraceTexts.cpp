// The texts of the trace's state.
#include "trace/ui/TraceTexts.h"

#include "iplist/HostVisit.h"
#include "ping/IcmpAccess.h"
#include "ping/IcmpEcho.h"

namespace TraceTexts {

QString status(const TraceStatus &status)
{
    using Kind = TraceStatus::Kind;
    switch (status.kind) {
    case Kind::None:
        break;
    case Kind::Searching:
        return QStringLiteral("Searching ...");
    case Kind::NotFound:
        return status.text + QStringLiteral("  not found, error #") + QString::number(status.code);
    case Kind::Starting:
        return QStringLiteral("Starting Trace ...");
    case Kind::Echo:
        return VisitText::outcome(status.code);
    case Kind::Cancelled:
        return QStringLiteral("Trace Cancelled");
    case Kind::Round:
        return QStringLiteral("Round %1, ").arg(status.code) +
               (status.hop > 0 ? QStringLiteral("destination at hop %1").arg(status.hop)
                               : QStringLiteral("destination not reached"));
    case Kind::NoEcho:
        // The advice on leave only where leave was what failed.
        return echoOpenRefused(status.code) ? echoOpenFailureText(status.text) : status.text;
    }
    return {};
}

} // namespace TraceTexts
