// One visit of a host.
#include "ping/PingVisit.h"

#include "iplist/HostTableModel.h"
#include "ping/IcmpEcho.h"

int PingVisit(IcmpEcho &echo, TIPadr &entry, const PingParams &params, QString &replyAddress,
              const std::function<bool()> &stopRequested)
{
    // A Per below one (typed, not yet corrected by its field) would never end the visit.
    const int per = qMax(1, params.Per);
    int good = 0;
    int bad = 0;
    int sum = 0;
    int k = 0;
    do {
        ++k;
        echo.SendEcho();
        if (echo.OutcomeText() != QLatin1String("No error")) {
            ++bad;
            entry.Status = echo.OutcomeText();
            if (bad > params.PerBad)
                k = per;
        } else {
            // A reply from another address is bad but never ends the visit early, and its
            // time still goes into the sum.
            const EchoReply reply = echo.LastReply();
            replyAddress = IcmpEcho::dotted(reply.SourceAddress);
            if (replyAddress == entry.IPNumber)
                ++good;
            else
                ++bad;
            sum += reply.RoundTripMs;
        }
    } while (k < per && !stopRequested());

    const int percent = good * 100 / (good + bad);
    if (bad == 0) {
        entry.Status = QStringLiteral(" OK ");
        entry.Time = QString::number(sum / good);
    } else if (good > 0) {
        entry.Time = QString::number(sum / good);
        entry.Status = QString::number(percent) + QLatin1String(" %");
    } else {
        entry.Time = QStringLiteral("----");
    }
    return percent;
}

int visitImage(int percent, int statusLimit)
{
    return percent < statusLimit ? HostTableModel::BadImage : HostTableModel::GoodImage;
}
