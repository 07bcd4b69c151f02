// The words of the exports.
#include "export/ExportWords.h"

namespace ExportWords {

QString verdict(HostVisit::Verdict verdict)
{
    switch (verdict) {
    case HostVisit::Verdict::Good:
        return QStringLiteral("good");
    case HostVisit::Verdict::Bad:
        return QStringLiteral("bad");
    case HostVisit::Verdict::NotVisited:
        break;
    }
    return QStringLiteral("not_visited");
}

QString outcome(const HostVisit &visit)
{
    return outcome(visit.requests, visit.good, visit.bad, visit.failure);
}

QString outcome(qint64 requests, qint64 good, qint64 bad, int failure)
{
    if (requests <= 0)
        return {};
    if (good > 0)
        return bad == 0 ? QStringLiteral("ok") : QStringLiteral("partial");
    switch (failure) {
    case 0:
        // Nothing failed and nothing came from the host: every reply came from another address.
        return QStringLiteral("not_own_reply");
    case 11010:
        return QStringLiteral("timeout");
    case 11002:
    case 11003:
    case 11004:
    case 11005:
        return QStringLiteral("unreachable");
    case 11013:
    case 11014:
        return QStringLiteral("ttl_expired");
    case 11018:
        return QStringLiteral("bad_destination");
    case CheckOutcome::Refused:
        return QStringLiteral("refused");
    case CheckOutcome::TextNotFound:
        return QStringLiteral("content_mismatch");
    case CheckOutcome::TooManyRedirects:
    case CheckOutcome::RedirectRefused:
        return QStringLiteral("redirect_error");
    default:
        break;
    }
    if (CheckOutcome::isHttpStatus(failure))
        return QStringLiteral("http_status");
    if (CheckOutcome::isTls(failure))
        return QStringLiteral("tls_error");
    if (CheckOutcome::isBadEntry(failure))
        return QStringLiteral("bad_entry");
    return QStringLiteral("error");
}

} // namespace ExportWords
