// The metrics of a ping run in the Prometheus text format.
#include "cli/PingMetrics.h"

#include "cli/MetricsText.h"
#include "iplist/CheckTarget.h"
#include "iplist/HostList.h"

namespace Cli {

struct PingMetrics::Series
{
    HostKey key;         // the series' identity: the list's one rule of host identity
    QString name;        // the labels: the entry's name and description as they are now,
    QString description; // and the address (the number, or the address a name resolved to)
    QString address;
    QString check; // icmp, tcp, http, https
    // A check's target as the list writes it (tcp:HOST:PORT, the URL); empty for a ping. Two
    // checks of one host and name (two ports, two paths) share every other label.
    QString target;
    // probe="...",name="...",address="...",description="...",check="..."[,target="..."]
    // [,occurrence="..."]
    QByteArray labelText;

    void makeLabels(const QByteArray &probeLabel)
    {
        QString text = QStringLiteral(",name=\"") + escapedLabel(name) +
                       QStringLiteral("\",address=\"") + escapedLabel(address) +
                       QStringLiteral("\",description=\"") + escapedLabel(description) +
                       QStringLiteral("\",check=\"") + check + u'"';
        if (!target.isEmpty())
            text += QStringLiteral(",target=\"") + escapedLabel(target) + u'"';
        if (key.occurrence > 0)
            text += QStringLiteral(",occurrence=\"%1\"").arg(key.occurrence + 1);
        labelText = probeLabel + text.toUtf8();
    }
    quint64 requests = 0;
    quint64 replies = 0;
    MetricsText::RoundTrips roundTrips;
    bool visited = false;
    bool good = false;
    double replyRatio = 0;
    double visitedAt = 0; // seconds since the epoch
    CheckPhases phases;   // the connection checks' last request
    int httpStatus = 0;
    qint64 certExpiry = 0;
};

using MetricsText::Count;
using MetricsText::family;
using MetricsText::number;
using MetricsText::sample;

const std::array<double, PingMetrics::BucketCount> &PingMetrics::bucketBounds()
{
    return MetricsText::bucketBounds();
}

PingMetrics::PingMetrics(const HostList &hosts, const QString &probe, QObject *parent)
    : QObject(parent), m_hosts(hosts),
      m_probeLabel((QStringLiteral("probe=\"") + escapedLabel(probe) + u'"').toUtf8())
{
    connect(&hosts, &HostList::replaced, this, &PingMetrics::rebuild);
    connect(&hosts, &HostList::entryChanged, this, [this](int index, HostList::Change change) {
        if (change == HostList::Change::Visit)
            observe(index);
        else if (change == HostList::Change::Name || change == HostList::Change::Number)
            rebuild();
    });
    rebuild();
}

PingMetrics::~PingMetrics() = default;

QString PingMetrics::escapedLabel(const QString &value)
{
    return MetricsText::escapedLabel(value);
}

void PingMetrics::rebuild()
{
    QHash<HostKey, std::shared_ptr<Series>> known;
    for (const std::shared_ptr<Series> &series : std::as_const(m_series))
        known.insert(series->key, series);
    m_series.clear();
    m_byIndex.fill(nullptr, m_hosts.IPCount() + 1);
    const HostKeys &keys = *m_hosts.keys();
    for (int index = 1; index <= m_hosts.IPCount(); ++index) {
        const TIPadr &entry = m_hosts.entry(index);
        if (entry.Comment)
            continue;
        const HostKey key = keys.value(entry.Id);
        std::shared_ptr<Series> series = known.take(key);
        if (!series) {
            series = std::make_shared<Series>();
            series->key = key;
        }
        // A name has no address until a visit has resolved it; a number is its own.
        if (!IpAddress::fromText(entry.IPNumber).isNull())
            series->address = entry.IPNumber;
        series->name = entry.IPName;
        const CheckKind kind = CheckTarget::kindOf(entry.IPNumber);
        series->check = VisitText::checkWord(kind);
        series->target = kind == CheckKind::IcmpEcho ? QString() : entry.IPNumber;
        // The blanks around a description are the list line's layout, not part of it.
        series->description = entry.Description.trimmed();
        series->makeLabels(m_probeLabel);
        m_series.append(series);
        m_byIndex[index] = series.get();
    }
}

void PingMetrics::observe(int index)
{
    Series *series = m_byIndex.value(index);
    if (!series)
        return;
    const HostVisit &visit = m_hosts.entry(index).Visit;
    if (!visit.target.isNull() && visit.target.text() != series->address) {
        series->address = visit.target.text();
        series->makeLabels(m_probeLabel);
    }
    series->requests += quint64(qMax(0, visit.requests));
    series->replies += quint64(qMax(0, visit.good));
    for (const int us : visit.ownRoundTripsUs)
        series->roundTrips.observe(us);
    series->visited = true;
    series->phases = visit.phases;
    series->httpStatus = visit.httpStatus;
    if (visit.certExpiry != 0)
        series->certExpiry = visit.certExpiry;
    series->good = visit.verdict == HostVisit::Verdict::Good;
    series->replyRatio = visit.percent() / 100.0;
    series->visitedAt = visit.whenMs / 1000.0;
}

void PingMetrics::passCompleted(double seconds)
{
    ++m_passes;
    // Setting this also makes the pass duration appear on the page, which leaves it out before the
    // first complete pass.
    m_lastPassSeconds = seconds;
}

QByteArray PingMetrics::page() const
{
    QByteArray whole;
    // An estimate that saves reallocations; a longer page still grows as needed.
    whole.reserve(256 + m_series.size() * 2600);
    writePage([&whole](QByteArrayView piece) { whole.append(piece); });
    return whole;
}

void PingMetrics::writePage(const std::function<void(QByteArrayView piece)> &write) const
{
    QByteArray page;
    page.reserve(PieceBytes + 4096);
    // After each host's lines: a piece that is full goes (its room is kept for the next).
    const auto pieceDone = [&page, &write] {
        if (page.size() >= PieceBytes) {
            write(page);
            page.resize(0);
        }
    };

    family(page, "vexmar_host_good", "gauge",
           "Whether the last visit of the host was good (1) or bad (0): its reply share at or "
           "above the status limit.");
    for (const auto &s : m_series) {
        if (s->visited)
            sample(page, "vexmar_host_good", s->labelText, s->good ? "1" : "0");
        pieceDone();
    }
    family(page, "vexmar_host_reply_ratio", "gauge",
           "Share of the last visit's requests that the host itself answered, 0 to 1.");
    for (const auto &s : m_series) {
        if (s->visited)
            sample(page, "vexmar_host_reply_ratio", s->labelText, number(s->replyRatio));
        pieceDone();
    }
    family(page, "vexmar_host_last_visit_timestamp_seconds", "gauge",
           "When the host's last visit ended, in seconds since the epoch.");
    for (const auto &s : m_series) {
        if (s->visited)
            sample(page, "vexmar_host_last_visit_timestamp_seconds", s->labelText,
                   number(s->visitedAt));
        pieceDone();
    }
    family(page, "vexmar_host_requests_total", "counter", "Echo requests sent to the host.");
    for (const auto &s : m_series) {
        sample(page, "vexmar_host_requests_total", s->labelText, Count(s->requests));
        pieceDone();
    }
    family(page, "vexmar_host_replies_total", "counter",
           "Echo replies that came from the host itself.");
    for (const auto &s : m_series) {
        sample(page, "vexmar_host_replies_total", s->labelText, Count(s->replies));
        pieceDone();
    }

    family(page, "vexmar_host_round_trip_seconds", "histogram",
           "Round-trip time of every reply from the host itself, measured in whole "
           "milliseconds.");
    for (const auto &s : m_series) {
        s->roundTrips.write(page, "vexmar_host_round_trip_seconds", s->labelText);
        pieceDone();
    }

    // The connection checks' own figures, for the hosts that have them: the last answer's HTTP
    // status, the certificate's expiry and the phases of the last request. The phases are
    // gauges, not histograms: a histogram per phase and host would make a long list's page
    // several times as long. A family no host has is left out, as for a list of pings only.
    bool anyStatus = false, anyExpiry = false, anyPhase = false;
    for (const auto &s : m_series) {
        anyStatus = anyStatus || s->httpStatus > 0;
        anyExpiry = anyExpiry || s->certExpiry > 0;
        anyPhase = anyPhase || s->phases != CheckPhases();
    }
    if (anyStatus) {
        family(page, "vexmar_host_http_status_code", "gauge",
               "HTTP status of the answer to the host's last request (HTTP and HTTPS checks).");
        for (const auto &s : m_series) {
            if (s->httpStatus > 0)
                sample(page, "vexmar_host_http_status_code", s->labelText,
                       Count(quint64(s->httpStatus)));
            pieceDone();
        }
    }
    if (anyExpiry) {
        family(page, "vexmar_host_tls_cert_expiry_seconds", "gauge",
               "When the earliest of the certificates the HTTPS host sent expires, in seconds "
               "since the epoch.");
        for (const auto &s : m_series) {
            if (s->certExpiry > 0)
                sample(page, "vexmar_host_tls_cert_expiry_seconds", s->labelText,
                       Count(quint64(s->certExpiry)));
            pieceDone();
        }
    }
    if (anyPhase) {
        family(page, "vexmar_host_phase_duration_seconds", "gauge",
               "How long each phase of the host's last request took (TCP and HTTP(S) checks): "
               "lookup, connect, tls and first_byte (from the request sent to the answer's "
               "first byte).");
        for (const auto &s : m_series) {
            const std::pair<const char *, int> phases[] = {
                {",phase=\"lookup\"", s->phases.lookupUs},
                {",phase=\"connect\"", s->phases.connectUs},
                {",phase=\"tls\"", s->phases.tlsUs},
                {",phase=\"first_byte\"", s->phases.firstByteUs}};
            for (const auto &[label, us] : phases) {
                if (us >= 0)
                    sample(page, "vexmar_host_phase_duration_seconds", s->labelText,
                           number(us / 1e6), label);
            }
            pieceDone();
        }
    }

    family(page, "vexmar_hosts", "gauge", "Hosts in the list (comment lines not counted).");
    sample(page, "vexmar_hosts", m_probeLabel, QByteArray::number(m_hosts.hostCount()));
    family(page, "vexmar_visits_total", "counter", "Host visits published since the start.");
    sample(page, "vexmar_visits_total", m_probeLabel, QByteArray::number(m_visits));
    family(page, "vexmar_passes_total", "counter",
           "Passes over the whole list since the start; a nonstop run counts one each time "
           "every host has been visited again.");
    sample(page, "vexmar_passes_total", m_probeLabel, QByteArray::number(m_passes));
    family(page, "vexmar_workers", "gauge", "Ping workers running now.");
    sample(page, "vexmar_workers", m_probeLabel, QByteArray::number(m_workers));
    if (m_lastPassSeconds) {
        family(page, "vexmar_pass_duration_seconds", "gauge",
               "How long the last complete pass over the list took.");
        sample(page, "vexmar_pass_duration_seconds", m_probeLabel, number(*m_lastPassSeconds));
    }
    MetricsText::buildInfo(page, m_probeLabel);
    write(page);
}

} // namespace Cli
