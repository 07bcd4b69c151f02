// What the history is doing, as the window shows it.
#pragma once

#include "history/HistoryGap.h"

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
    // Where a file found damaged while this run wrote it was kept, told with the state that
    // followed; empty otherwise.
    QString keptAs;
    // The latest stretch of visits that could not be kept (the queue was full while the file
    // could not take them), since the history last kept a visit before it; empty for none.
    HistoryGap lost;
    // Visits that could not be kept since the start.
    qint64 dropped = 0;

    bool operator==(const HistoryStatus &) const = default;
};
Q_DECLARE_METATYPE(HistoryStatus)
