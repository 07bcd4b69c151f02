// A host's state as the visits tell it, and the event of a change from one state to another,
// or of a watched route whose hop answers from another address.
#pragma once

#include "iplist/HostKey.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// Unknown until enough visits in a row agree, then up (good visits) or down (bad ones).
enum class HostState : quint8 { Unknown, Up, Down };

namespace StateText {
// "up", "down" or "unknown": the words the event log, the environment of the command per
// event and the export use.
QString of(HostState state);
HostState parse(const QString &text);
// "Up" / "Down" / "" as the window shows them.
QString shown(HostState state);
} // namespace StateText

namespace EventTime {
// A time in ms since the epoch as ISO 8601 in local time with its offset from UTC
// ("2024-05-01T14:03:04.120+02:00"), and as the window shows it ("2024-05-01 14:03:04").
QString iso(qint64 ms);
QString shown(qint64 ms);
} // namespace EventTime

struct HostEvent
{
    qint64 whenMs = 0; // when the visit that made the change was published, ms since the epoch
    HostKey host;      // the host as the history and the metrics know it (the list's key)
    QString name;      // the entry's IP Name, IP Number and Description at that time
    QString number;
    QString description;
    HostState from = HostState::Unknown;
    HostState to = HostState::Unknown;
    QString status; // the Status text of that visit

    // A route change: name is the destination as typed, number the address traced, hop the
    // time-to-live whose answers now come from toAddress instead of fromAddress; from and to
    // stay Unknown, description and status empty.
    enum class Kind : quint8 { State, Route };
    Kind kind = Kind::State;
    int hop = 0;
    QString fromAddress{};
    QString toAddress{};

    static HostEvent routeChange(qint64 whenMs, const QString &destination, const QString &target,
                                 int hop, const QString &fromAddress, const QString &toAddress);
    bool isRoute() const { return kind == Kind::Route; }
    // The host as a person names it: "name (number)", or one of them when they are the same.
    QString hostLabel() const;
    bool operator==(const HostEvent &) const = default;
};

using HostEvents = QList<HostEvent>;

namespace EventText {
// A change as the Events tab's Change column shows it: "Up → Down", the first state
// alone ("Up"), or a route's "Hop 2: 198.18.9.2 → 198.18.10.2".
QString change(const HostEvent &event);
// The Status column: the visit's status, or "Route changed".
QString status(const HostEvent &event);
// text when it has at most most characters; else its beginning and marker, most characters
// in all (the marker alone for a smaller bound), never cutting a character in two. A host's name or
// description may be of any length; what shows or passes it on needs a bound.
QString cut(const QString &text, qsizetype most, const QString &marker);
} // namespace EventText
