// Reading the history's file.
#include "history/HistoryQueries.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

using namespace HistoryTiers;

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
    for (int tier = Visits; tier < TierCount; ++tier) {
        const QString table = QLatin1String(Info[tier].table);
        // Only the slots the tier holds at all: the visits span a day at most, so a month's
        // span does not search thirty days of empty slots.
        QSqlQuery bounds(db);
        if (!bounds.exec(QStringLiteral("SELECT min(slot), max(slot) FROM ") + table) ||
            !bounds.next()) {
            *error = bounds.lastError().text();
            return false;
        }
        if (bounds.value(0).isNull())
            continue;
        const qint64 first = qMax(bounds.value(0).toLongLong(), slotOf(Tier(tier), fromMs));
        const qint64 last = qMin(bounds.value(1).toLongLong(), slotOf(Tier(tier), toMs - 1));
        if (first > last)
            continue;
        // One search per slot for the host's rows in it.
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(
            QStringLiteral("WITH RECURSIVE s(v) AS (SELECT ? UNION ALL SELECT v + 1 FROM s "
                           "WHERE v < ?) SELECT t.at, t.visits, t.requests, t.good, t.bad, "
                           "t.sum_ms, t.min_ms, t.max_ms, t.failure FROM s CROSS JOIN %1 AS t "
                           "ON t.slot = s.v AND t.host = ? WHERE t.at >= ? AND t.at < ?")
                .arg(table));
        query.addBindValue(first);
        query.addBindValue(last);
        query.addBindValue(host);
        query.addBindValue(fromMs);
        query.addBindValue(toMs);
        if (!query.exec()) {
            *error = query.lastError().text();
            return false;
        }
        while (query.next()) {
            StoredSample stored;
            stored.tier = Tier(tier);
            HistorySample &s = stored.sample;
            s.atMs = query.value(0).toLongLong();
            s.visits = query.value(1).toInt();
            s.requests = query.value(2).toInt();
            s.good = query.value(3).toInt();
            s.bad = query.value(4).toInt();
            s.sumMs = query.value(5).toLongLong();
            s.minMs = query.value(6).toInt();
            s.maxMs = query.value(7).toInt();
            s.failure = query.value(8).toInt();
            out->append(stored);
        }
        if (query.lastError().isValid()) {
            *error = query.lastError().text();
            return false;
        }
    }
    std::stable_sort(out->begin(), out->end(), [](const StoredSample &a, const StoredSample &b) {
        return a.sample.atMs < b.sample.atMs;
    });
    return true;
}

} // namespace HistoryQueries
