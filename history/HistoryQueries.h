// Reading the history's file: a host's rows over a span, from every tier.
#pragma once

#include "history/HistoryGap.h"
#include "history/HistorySample.h"
#include "history/HistoryTiers.h"
#include "history/HostKey.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

struct StoredSample
{
    HistoryTiers::Tier tier = HistoryTiers::Visits;
    HistorySample sample;
};

namespace HistoryQueries {
// The host's number in the file; nothing when the file never had it (or on failure, with
// *error set).
std::optional<qint64> hostId(QSqlDatabase &db, const HostKey &key, QString *error);
// The host's rows that start in [fromMs, toMs), every tier's, in time order. The tiers never
// hold the same visit twice: a visit rolled up has left the finer tier. False on failure.
bool samples(QSqlDatabase &db, qint64 host, qint64 fromMs, qint64 toMs, QList<StoredSample> *out,
             QString *error);
// The same rows summed into buckets of bucketMs as Rollup::rollUp sums them (each bucket
// stamped with its start, buckets without rows left out, in time order), summed by SQLite so
// that only the buckets leave it. False on failure.
bool buckets(QSqlDatabase &db, qint64 host, qint64 fromMs, qint64 toMs, qint64 bucketMs,
             QList<HistorySample> *out, QString *error);
// The stretches of visits not kept that reach into [fromMs, toMs), in time order. False on
// failure.
bool gaps(QSqlDatabase &db, qint64 fromMs, qint64 toMs, QList<HistoryGap> *out, QString *error);
} // namespace HistoryQueries
