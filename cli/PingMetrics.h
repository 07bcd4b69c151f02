// The metrics of a ping run in the Prometheus text format: per host the last visit's verdict
// and reply share, its requests and replies, and a histogram of every reply's round trip;
// for the run its visits, passes, workers and the duration of the last pass. Every series
// carries the probe's name, so that one Prometheus can compare the vantage points of many.
#pragma once

#include "cli/MetricsText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class HostList;
struct HostVisit;

namespace Cli {

// Follows the host list: each published visit adds to its host's series, and a host that
// leaves the list at a reload leaves the metrics. A series is a host as the history and the
// events know it (HostList::keys): two equal lines of the list are two series, the second
// labelled occurrence="2" (the third "3", ...), the first without the label. Window thread
// only, as the list.
class PingMetrics : public QObject
{
    Q_OBJECT
public:
    // Upper bounds of the round-trip buckets in seconds: 50 µs doubling twenty times, up to
    // about 26 s, the buckets probers of this kind use, so that dashboards carry over. Round
    // trips are measured in microseconds, so the buckets below a millisecond count too.
    static constexpr int BucketCount = MetricsText::BucketCount;
    static const std::array<double, BucketCount> &bucketBounds();

    // probe: the label probe="..." on every series of the page.
    PingMetrics(const HostList &hosts, const QString &probe, QObject *parent = nullptr);
    ~PingMetrics() override;

    // Figures of the run the list does not hold.
    void setVisits(int visits) { m_visits = visits; }
    void setWorkers(int workers) { m_workers = workers; }
    void passCompleted(double seconds);

    // The page /metrics serves, whole, or handed to write in pieces of about PieceBytes, in
    // order: a long list's page is some 2.5 kB a host, megabytes that need not be held at once
    // when they are compressed as they come.
    static constexpr qsizetype PieceBytes = 64 * 1024;
    void writePage(const std::function<void(QByteArrayView piece)> &write) const;
    QByteArray page() const;

    // A label value with backslash, double quote and line feed escaped.
    static QString escapedLabel(const QString &value);

private:
    struct Series;

    void rebuild();
    void observe(int index);

    const HostList &m_hosts;
    QByteArray m_probeLabel; // probe="..."
    // In list order, each host once; byIndex maps an entry to its series (null: a comment).
    QList<std::shared_ptr<Series>> m_series;
    QList<Series *> m_byIndex;

    int m_visits = 0;
    int m_workers = 0;
    quint64 m_passes = 0;
    std::optional<double> m_lastPassSeconds;
};

} // namespace Cli
