// The pieces of the Prometheus text format.
#include "cli/MetricsText.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace Cli::MetricsText {

const std::array<double, BucketCount> &bucketBounds()
{
    static const std::array<double, BucketCount> bounds = [] {
        std::array<double, BucketCount> b{};
        double bound = 0.00005;
        for (double &value : b) {
            value = bound;
            bound *= 2;
        }
        return b;
    }();
    return bounds;
}

QByteArray number(double value)
{
    const double magnitude = std::abs(value);
    const bool exponent = value != 0 && (magnitude < 1e-4 || magnitude >= 1e21);
    return QByteArray::number(value, exponent ? 'e' : 'f', QLocale::FloatingPointShortest);
}

QString escapedLabel(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'"')
            escaped += QStringLiteral("\\\"");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else
            escaped += c;
    }
    return escaped;
}

void family(QByteArray &page, const char *name, const char *type, const char *help)
{
    page += "# HELP ";
    page += name;
    page += ' ';
    page += help;
    page += "\n# TYPE ";
    page += name;
    page += ' ';
    page += type;
    page += '\n';
}

void sample(QByteArray &page, const char *name, const QByteArray &labels, QByteArrayView value,
            const QByteArray &more)
{
    page += name;
    if (!labels.isEmpty()) {
        page += '{';
        page += labels;
        page += more;
        page += '}';
    }
    page += ' ';
    page.append(value);
    page += '\n';
}

void buildInfo(QByteArray &page, const QByteArray &probeLabel)
{
    family(page, "vexmar_build_info", "gauge", "The program's version; always 1.");
    sample(page, "vexmar_build_info",
           probeLabel + ",version=\"" +
               escapedLabel(QCoreApplication::applicationVersion()).toUtf8() + '"',
           "1");
}

Count::Count(quint64 value)
    : m_size(std::to_chars(m_text, m_text + sizeof m_text, value).ptr - m_text)
{}

void RoundTrips::observe(qint64 us)
{
    const std::array<double, BucketCount> &bounds = bucketBounds();
    const auto bucket = std::lower_bound(bounds.begin(), bounds.end(), us / 1e6);
    if (bucket != bounds.end())
        ++m_buckets[std::size_t(bucket - bounds.begin())];
    ++m_observations;
    m_sumUs += us;
}

void RoundTrips::write(QByteArray &page, const char *name, const QByteArray &labels) const
{
    // The bucket's label after the series', the same on every series' lines.
    static const std::array<QByteArray, BucketCount + 1> le = [] {
        std::array<QByteArray, BucketCount + 1> made;
        for (int i = 0; i < BucketCount; ++i)
            made[std::size_t(i)] = ",le=\"" + number(bucketBounds()[std::size_t(i)]) + '"';
        made[BucketCount] = ",le=\"+Inf\"";
        return made;
    }();
    const QByteArray bucketName = QByteArray(name) + "_bucket";
    quint64 cumulative = 0;
    for (int i = 0; i < BucketCount; ++i) {
        cumulative += m_buckets[std::size_t(i)];
        sample(page, bucketName.constData(), labels, Count(cumulative), le[std::size_t(i)]);
    }
    sample(page, bucketName.constData(), labels, Count(m_observations), le[BucketCount]);
    const QByteArray sumName = QByteArray(name) + "_sum";
    const QByteArray countName = QByteArray(name) + "_count";
    sample(page, sumName.constData(), labels, number(m_sumUs / 1e6));
    sample(page, countName.constData(), labels, Count(m_observations));
}

} // namespace Cli::MetricsText
