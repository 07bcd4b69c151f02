// The metrics of a watched route.
#include "cli/RouteMetrics.h"

#include "trace/RouteWatch.h"

namespace Cli {

using MetricsText::Count;
using MetricsText::escapedLabel;
using MetricsText::family;
using MetricsText::number;
using MetricsText::sample;

RouteMetrics::RouteMetrics(const RouteWatch &watch, const QString &probe,
                           const QString &destination, QObject *parent)
    : QObject(parent), m_watch(watch),
      m_probeLabel((QStringLiteral("probe=\"") + escapedLabel(probe) + u'"').toUtf8()),
      m_labels(m_probeLabel + ",destination=\"" + escapedLabel(destination).toUtf8() + '"')
{
    connect(&watch, &RouteWatch::roundAdded, this, &RouteMetrics::observe);
}

void RouteMetrics::observe(const RouteRound &round)
{
    const qsizetype hops = m_watch.stats().hops().size();
    if (m_roundTrips.size() > hops)
        m_roundTrips.resize(hops);
    for (const RouteProbe &probe : round.probes) {
        if (probe.ttl > hops)
            continue;
        while (m_roundTrips.size() < probe.ttl)
            m_roundTrips.append(MetricsText::RoundTrips());
        if (probe.answered())
            m_roundTrips[probe.ttl - 1].observe(probe.roundTripUs);
    }
}

QByteArray RouteMetrics::hopLabels(int ttl) const
{
    return m_labels + ",hop=\"" + QByteArray::number(ttl) + '"';
}

QByteArray RouteMetrics::page() const
{
    QByteArray whole;
    writePage([&whole](QByteArrayView piece) { whole.append(piece); });
    return whole;
}

void RouteMetrics::writePage(const std::function<void(QByteArrayView piece)> &write) const
{
    const RouteStats &stats = m_watch.stats();
    const QList<HopStats> &hops = stats.hops();
    QByteArray page;
    family(page, "vexmar_route_rounds_total", "counter",
           "Rounds of the watched route since the start: one probe per hop each.");
    sample(page, "vexmar_route_rounds_total", m_labels, Count(quint64(stats.rounds())));
    family(page, "vexmar_route_reached", "gauge",
           "Whether the destination itself answered in the last round (1) or not (0).");
    sample(page, "vexmar_route_reached", m_labels, stats.reachedLastRound() ? "1" : "0");
    family(page, "vexmar_route_hops", "gauge",
           "Hops of the route: up to the destination once it answered.");
    sample(page, "vexmar_route_hops", m_labels, Count(quint64(hops.size())));
    family(page, "vexmar_route_target_info", "gauge",
           "The address the destination was resolved to and is probed at; always 1.");
    sample(page, "vexmar_route_target_info",
           m_labels + ",target=\"" + escapedLabel(m_watch.target()).toUtf8() + '"', "1");

    family(page, "vexmar_route_hop_sent_total", "counter", "Probes sent with the hop's TTL.");
    for (const HopStats &hop : hops)
        sample(page, "vexmar_route_hop_sent_total", hopLabels(hop.ttl()),
               Count(quint64(hop.sent())));
    family(page, "vexmar_route_hop_received_total", "counter",
           "Probes with the hop's TTL that were answered, by a router or the destination.");
    for (const HopStats &hop : hops)
        sample(page, "vexmar_route_hop_received_total", hopLabels(hop.ttl()),
               Count(quint64(hop.received())));
    family(page, "vexmar_route_hop_loss_ratio", "gauge",
           "Share of the hop's probes without an answer since the start, 0 to 1.");
    for (const HopStats &hop : hops)
        sample(page, "vexmar_route_hop_loss_ratio", hopLabels(hop.ttl()), number(hop.lossRatio()));
    family(page, "vexmar_route_hop_round_trip_seconds", "histogram",
           "Round-trip time of every answer to a probe with the hop's TTL, measured in "
           "microseconds.");
    for (qsizetype i = 0; i < m_roundTrips.size() && i < hops.size(); ++i)
        m_roundTrips[i].write(page, "vexmar_route_hop_round_trip_seconds",
                              hopLabels(hops[i].ttl()));
    family(page, "vexmar_route_hop_address_answers_total", "counter",
           "Answers to the hop's probes from each address that answered there: more than one "
           "address at a hop is a route balanced over several routers, or one that changed.");
    for (const HopStats &hop : hops) {
        for (const HopAddress &seen : hop.addresses())
            sample(page, "vexmar_route_hop_address_answers_total",
                   hopLabels(hop.ttl()) + ",address=\"" +
                       escapedLabel(seen.address.text()).toUtf8() + '"',
                   Count(quint64(seen.count)));
    }
    MetricsText::buildInfo(page, m_probeLabel);
    write(page);
}

} // namespace Cli
