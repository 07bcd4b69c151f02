// What the history is doing, as the window shows it.
#pragma once

#include <QMetaType>
#include <QString>

struct HistoryStatus
{
    enum class State {
        Off,       // not recording (switched off, or nothing to record yet)
        Recording, // visits go into the file
        Paused     // the file cannot be written now; visits wait and it is tried again
    };
    State state = State::Off;
    // One line for the user: where the history goes, or why it is paused.
    QString message;
    // Visits that could not be kept since the start: the queue was full while paused.
    qint64 dropped = 0;

    bool operator==(const HistoryStatus &) const = default;
};
Q_DECLARE_METATYPE(HistoryStatus)
