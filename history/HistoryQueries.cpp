// Reading the history's file.
#include "history/HistoryQueries.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <numeric>
#include <vector>

using namespace HistoryTiers;

namespace {

// Failure codes stay below this (the outcome codes are 11001 to 11255, others are ICMP's own):
// a failure's time above its code makes the latest failure the greatest number.
constexpr qint64 FailureShift = qint64(1) << 20;
// The most cells a tier's span is searched in, one search each; beyond, its rows are grouped.
constexpr qint64 MaxCells = 20000;

struct SlotSpan
{
    qint64 first = 0;
    qint64 last = -1;
    bool isEmpty() const { return first > last; }
};

// The slots of tier that hold rows starting in [fromMs, toMs): only those the tier holds at
// all, so that a month's span does not search thirty days of empty slots. The first and the
// last slot are two searches of the key; asked for in one select, SQLite would read the
// whole table.
std::optional<SlotSpan> slotSpan(QSqlDatabase &db, Tier tier, qint64 fromMs, qint64 toMs,
                                 QString *error)
{
    const QString table = QLatin1String(Info[tier].table);
    QSqlQuery bounds(db);
    if (!bounds.exec(QStringLiteral("SELECT (SELECT min(slot) FROM %1), (SELECT max(slot) FROM %1)")
                         .arg(table)) ||
        !bounds.next()) {
        *error = bounds.lastError().text();
        return std::nullopt;
    }
    SlotSpan span;
    if (bounds.value(0).isNull())
        return span;
    span.first = qMax(bounds.value(0).toLongLong(), slotOf(tier, fromMs));
    span.last = qMin(bounds.value(1).toLongLong(), slotOf(tier, toMs - 1));
    return span;
}

// Calls each(tier, span) for every tier with slots in [fromMs, toMs), finest first, while it
// gives true. False when a tier could not be read or each gave false.
template <typename Each>
bool eachTier(QSqlDatabase &db, qint64 fromMs, qint64 toMs, QString *error, Each each)
{
    for (int tier = Visits; tier < TierCount; ++tier) {
        const std::optional<SlotSpan> span = slotSpan(db, Tier(tier), fromMs, toMs, error);
        if (!span)
            return false;
        if (!span->isEmpty() && !each(Tier(tier), *span))
            return false;
    }
    return true;
}

// The host's rows of tier in [fromMs, toMs), one search per slot of the span: what the
// caller selects of them (columns of t), and then whatever follows the join.
QString slotSearch(Tier tier, const QString &columns, const QString &tail = QString())
{
    return QStringLiteral("WITH RECURSIVE s(v) AS (SELECT ? UNION ALL SELECT v + 1 FROM s "
                          "WHERE v < ?) SELECT %1 FROM s CROSS JOIN %2 AS t "
                          "ON t.slot = s.v AND t.host = ? WHERE t.at >= ? AND t.at < ? %3")
        .arg(columns, QLatin1String(Info[tier].table), tail);
}

void bindSearch(QSqlQuery &query, const SlotSpan &span, qint64 host, qint64 fromMs, qint64 toMs)
{
    query.addBindValue(span.first);
    query.addBindValue(span.last);
    query.addBindValue(host);
    query.addBindValue(fromMs);
    query.addBindValue(toMs);
}

} // namespace

namespace HistoryQueries {

std::optional<qint64> hostId(QSqlDatabase &db, const HostKey &key, QString *error)
{
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("SELECT id FROM hosts WHERE name = ? AND number = ? AND occurrence = ?"));
    query.addBindValue(HostKey::stored(key.name));
    query.addBindValue(HostKey::stored(key.number));
    query.addBindValue(key.occurrence);
    if (!query.exec()) {
        *error = query.lastError().text();
        return std::nullopt;
    }
    if (!query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

bool samples(QSqlDatabase &db, qint64 host, qint64 fromMs, qint64 toMs, QList<StoredSample> *out,
             QString *error)
{
    const bool read = eachTier(db, fromMs, toMs, error, [&](Tier tier, const SlotSpan &span) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(slotSearch(tier, QStringLiteral("t.at, t.visits, t.requests, t.good, "
                                                      "t.bad, t.sum_us, t.min_us, t.max_us, "
                                                      "t.failure")));
        bindSearch(query, span, host, fromMs, toMs);
        if (!query.exec()) {
            *error = query.lastError().text();
            return false;
        }
        while (query.next()) {
            StoredSample stored;
            stored.tier = tier;
            HistorySample &s = stored.sample;
            s.atMs = query.value(0).toLongLong();
            s.visits = query.value(1).toInt();
            s.requests = query.value(2).toInt();
            s.good = query.value(3).toInt();
            s.bad = query.value(4).toInt();
            s.setRoundTripsUs(query.value(5).toLongLong(), query.value(6).toInt(),
                              query.value(7).toInt());
            s.failure = query.value(8).toInt();
            out->append(stored);
        }
        if (query.lastError().isValid()) {
            *error = query.lastError().text();
            return false;
        }
        return true;
    });
    if (!read)
        return false;
    std::stable_sort(out->begin(), out->end(), [](const StoredSample &a, const StoredSample &b) {
        return a.sample.atMs < b.sample.atMs;
    });
    return true;
}

bool buckets(QSqlDatabase &db, qint64 host, qint64 fromMs, qint64 toMs, qint64 bucketMs,
             QList<HistorySample> *out, QString *error)
{
    if (bucketMs <= 0) {
        *error = QStringLiteral("no bucket length");
        return false;
    }
    // Each tier's rows are summed by SQLite, so that a few hundred sums leave it where there
    // were tens of thousands of rows. A bucket's last failure is the one with the latest
    // time, kept beside it so that the tiers' sums of one bucket can be told apart in time.
    struct Part
    {
        HistorySample sample;
        qint64 failureAtMs = 0;
    };
    std::vector<Part> parts;
    const QStringList sums{
        QStringLiteral("sum(t.visits)"),
        QStringLiteral("sum(t.requests)"),
        QStringLiteral("sum(t.good)"),
        QStringLiteral("sum(t.bad)"),
        QStringLiteral("sum(t.sum_us)"),
        QStringLiteral("coalesce(min(t.min_us) FILTER (WHERE t.min_us >= 0), -1)"),
        QStringLiteral("max(t.max_us)"),
        QStringLiteral("coalesce(max(t.at * %1 + t.failure) FILTER (WHERE t.failure <> 0), 0)")
            .arg(FailureShift)};
    // The sums of one stretch of time, the bucket that holds it given by its start.
    const auto add = [&](qint64 atMs, const QList<qint64> &values) {
        Part part;
        HistorySample &s = part.sample;
        s.atMs = Rollup::intervalStart(atMs, bucketMs);
        s.visits = int(values[0]);
        s.requests = int(values[1]);
        s.good = int(values[2]);
        s.bad = int(values[3]);
        s.setRoundTripsUs(values[4], int(values[5]), int(values[6]));
        if (const qint64 key = values[7]; key != 0) {
            const qint64 code = (key % FailureShift + FailureShift) % FailureShift;
            s.failure = int(code);
            part.failureAtMs = (key - code) / FailureShift;
        }
        parts.push_back(part);
    };
    const bool read = eachTier(db, fromMs, toMs, error, [&](Tier tier, const SlotSpan &span) {
        // The span cut into cells that each lie in one slot and one bucket: a cell's rows are
        // one search of the key, summed where they are found. Rows summed by a GROUP BY
        // would first be sorted, which takes SQLite longer than the search itself.
        const qint64 slotMs = Info[tier].slotMs;
        const qint64 cellMs = std::gcd(bucketMs, slotMs);
        const qint64 lo = qMax(fromMs, span.first * slotMs);
        const qint64 hi = qMin(toMs, (span.last + 1) * slotMs);
        const qint64 firstCell = Rollup::intervalStart(lo, cellMs);
        QSqlQuery query(db);
        query.setForwardOnly(true);
        const bool inCells = (hi - firstCell) / cellMs < MaxCells;
        if (inCells) {
            // A subquery gives one value: a cell's sums come as one text, the numbers apart
            // by commas, and a cell without rows gives none.
            query.prepare(
                QStringLiteral("WITH RECURSIVE c(lo) AS (SELECT ? UNION ALL SELECT lo + %1 FROM c "
                               "WHERE lo + %1 < ?) SELECT c.lo, (SELECT %3 FROM %4 AS t "
                               "WHERE t.slot = (c.lo - (c.lo % %2 + %2) % %2) / %2 AND t.host = ? "
                               "AND t.at >= max(c.lo, ?) AND t.at < min(c.lo + %1, ?)) FROM c")
                    .arg(cellMs)
                    .arg(slotMs)
                    .arg(sums.join(QStringLiteral(" || ',' || ")),
                         QLatin1String(Info[tier].table)));
            query.addBindValue(firstCell);
            query.addBindValue(hi);
            query.addBindValue(host);
            query.addBindValue(lo);
            query.addBindValue(hi);
        } else {
            // Cells of a few milliseconds (a bucket length that shares little with the
            // slots): the rows are grouped instead.
            query.prepare(slotSearch(tier,
                                     QStringLiteral("t.at - (t.at % %1 + %1) % %1 AS start, %2")
                                         .arg(bucketMs)
                                         .arg(sums.join(QStringLiteral(", "))),
                                     QStringLiteral("GROUP BY start ORDER BY start")));
            bindSearch(query, span, host, fromMs, toMs);
        }
        if (!query.exec()) {
            *error = query.lastError().text();
            return false;
        }
        QList<qint64> values(sums.size());
        while (query.next()) {
            if (inCells) {
                const QVariant text = query.value(1);
                if (text.isNull())
                    continue;
                const QStringList numbers = text.toString().split(u',');
                if (numbers.size() != values.size())
                    continue;
                for (qsizetype i = 0; i < values.size(); ++i)
                    values[i] = numbers[i].toLongLong();
            } else {
                for (qsizetype i = 0; i < values.size(); ++i)
                    values[i] = query.value(int(i) + 1).toLongLong();
            }
            add(query.value(0).toLongLong(), values);
        }
        if (query.lastError().isValid()) {
            *error = query.lastError().text();
            return false;
        }
        return true;
    });
    if (!read)
        return false;
    // The parts of one bucket add up, in time order and the finer tier's first; of their
    // failures the latest stays, and of two at the same time the coarser tier's, as a merge
    // of the rows in time order gives.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const Part &a, const Part &b) { return a.sample.atMs < b.sample.atMs; });
    qint64 failureAtMs = 0;
    for (const Part &part : parts) {
        if (out->isEmpty() || out->last().atMs != part.sample.atMs) {
            out->append(part.sample);
            failureAtMs = part.failureAtMs;
            continue;
        }
        HistorySample &bucket = out->last();
        const int failure = bucket.failure;
        bucket.add(part.sample);
        bucket.failure = failure;
        if (part.sample.failure != 0 && (failure == 0 || part.failureAtMs >= failureAtMs)) {
            bucket.failure = part.sample.failure;
            failureAtMs = part.failureAtMs;
        }
    }
    return true;
}

bool gaps(QSqlDatabase &db, qint64 fromMs, qint64 toMs, QList<HistoryGap> *out, QString *error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // A file of an earlier version has none until this version's writer opens it.
    if (!query.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                   "name = 'gaps'"))) {
        *error = query.lastError().text();
        return false;
    }
    if (!query.next())
        return true;
    query.finish();
    query.prepare(QStringLiteral("SELECT from_ms, to_ms, visits FROM gaps WHERE from_ms < ? AND "
                                 "to_ms >= ? ORDER BY from_ms"));
    query.addBindValue(toMs);
    query.addBindValue(fromMs);
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    while (query.next())
        out->append({query.value(0).toLongLong(), query.value(1).toLongLong(),
                     query.value(2).toLongLong()});
    if (query.lastError().isValid()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

} // namespace HistoryQueries
