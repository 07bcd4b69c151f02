// The three tables of the history, finest first: visits, then minutes, then hours. A
// row is found by its slot (a stretch of time) first and its host second, so that writing
// appends to the newest slot instead of touching every host's pages, and a host's rows over
// a span are one short search per slot.
#pragma once

#include <QtGlobal>
#include <array>

namespace HistoryTiers {

enum Tier { Visits, Minutes, Hours, TierCount };

struct TierInfo
{
    const char *table;
    qint64 intervalMs; // what one row covers: 0 for a visit
    qint64 slotMs;     // the stretch of time of one slot
    // Rows older than this are rolled up into the next tier; 0: kept until the size limit
    // needs their room.
    qint64 keepMs;
    // The share of the size limit the tier may fill before its oldest rows make room when the
    // file is full: rolled up into the next tier, or, for the last one, dropped.
    double share;
};

inline constexpr qint64 MinuteMs = 60 * 1000;
inline constexpr qint64 HourMs = 60 * MinuteMs;
inline constexpr qint64 DayMs = 24 * HourMs;

// Visits of one host within the same 5 seconds (the graph's finest bucket) share one row of
// the visits table, summed as a roll-up sums them: a long list visited nonstop writes a fifth
// of the rows, and a host visited less often keeps one row per visit. The row holds the time
// of its first visit.
inline constexpr qint64 VisitRowMs = 5 * 1000;

inline constexpr std::array<TierInfo, TierCount> Info{{
    {"visits", 0, MinuteMs, DayMs, 0.5},
    {"minutes", MinuteMs, HourMs, 30 * DayMs, 0.3},
    {"hours", HourMs, DayMs, 0, 0.2},
}};

inline qint64 slotOf(Tier tier, qint64 atMs)
{
    const qint64 slot = Info[tier].slotMs;
    return atMs >= 0 ? atMs / slot : -((-atMs + slot - 1) / slot);
}

} // namespace HistoryTiers
