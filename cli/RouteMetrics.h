// The metrics of a watched route in the Prometheus text format: per hop the probes sent and
// answered, the loss ratio, a histogram of the round trips and the answers of each address
// seen there; for the route its rounds, its hops and whether the destination answered in the
// last round. Every series carries the probe's name and the destination, a hop's also its
// number.
#pragma once

#include "cli/MetricsText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class RouteWatch;
struct RouteRound;

namespace Cli {

// Follows the watch's rounds on the window thread; a hop the route no longer reaches (it grew
// shorter) leaves the metrics with it.
class RouteMetrics : public QObject
{
    Q_OBJECT
public:
    // destination: as typed, the label destination="..." of every series.
    RouteMetrics(const RouteWatch &watch, const QString &probe, const QString &destination,
                 QObject *parent = nullptr);

    void writePage(const std::function<void(QByteArrayView piece)> &write) const;
    QByteArray page() const;

private:
    void observe(const RouteRound &round);
    QByteArray hopLabels(int ttl) const;

    const RouteWatch &m_watch;
    QByteArray m_probeLabel;                     // probe="..."
    QByteArray m_labels;                         // probe="...",destination="..."
    QList<MetricsText::RoundTrips> m_roundTrips; // index ttl - 1
};

} // namespace Cli
