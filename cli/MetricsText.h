// The pieces of the Prometheus text format that every metrics page of vexmar-cli writes: a
// family's head, a sample line, numbers as Prometheus' own clients write them, escaped labels
// and the round-trip histogram.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>

namespace Cli::MetricsText {

// Upper bounds of the round-trip buckets in seconds: 50 µs doubling twenty times, up to about
// 26 s, the buckets probers of this kind use, so that dashboards carry over.
inline constexpr int BucketCount = 20;
const std::array<double, BucketCount> &bucketBounds();

// The shortest text that reads back as the same value, in the form Prometheus' own clients
// write (an exponent only below 1e-4 or from 1e21 on): le="0.0001", le="5e-05".
QByteArray number(double value);
// A label value with backslash, double quote and line feed escaped.
QString escapedLabel(const QString &value);
// "# HELP" and "# TYPE" of a family.
void family(QByteArray &page, const char *name, const char *type, const char *help);
// A sample line; more, when given, follows the labels inside the braces.
void sample(QByteArray &page, const char *name, const QByteArray &labels, QByteArrayView value,
            const QByteArray &more = {});

// vexmar_build_info: the program's version under the probe's label, always 1.
void buildInfo(QByteArray &page, const QByteArray &probeLabel);

// The decimal text of a count, made without an allocation.
class Count
{
public:
    explicit Count(quint64 value);
    operator QByteArrayView() const { return {m_text, m_size}; }

private:
    char m_text[20];
    qsizetype m_size;
};

// Round trips, measured in microseconds, counted into the buckets.
class RoundTrips
{
public:
    void observe(qint64 us);
    // name's _bucket, _sum and _count lines under labels.
    void write(QByteArray &page, const char *name, const QByteArray &labels) const;

private:
    std::array<quint64, BucketCount> m_buckets{}; // not cumulative; the page sums them up
    quint64 m_observations = 0;
    qint64 m_sumUs = 0;
};

} // namespace Cli::MetricsText
