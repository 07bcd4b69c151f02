// Records the completions of one resolver, for tests: their numbers, the answer each one
// could read, and whether it ran on the window thread.
#pragma once

#include "lookup/TWSocket.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <functional>
#include <vector>

class LookupRecorder
{
public:
    struct Completion
    {
        TWSocket *sender;
        quint16 ErrCode;
        QStringList results;
        bool onWindowThread;
    };

    // Binds the resolver's OnDnsLookupDone to this recorder.
    explicit LookupRecorder(TWSocket &socket)
    {
        socket.OnDnsLookupDone = [this](TWSocket *sender, quint16 ErrCode) {
            done.push_back({sender, ErrCode, sender->DnsResultList(),
                            QThread::currentThread() == QCoreApplication::instance()->thread()});
            if (react)
                react(ErrCode);
        };
    }

    // Pumps until count completions have come (or five seconds have passed).
    bool waitFor(std::size_t count = 1)
    {
        return TestSupport::pumpUntil([this, count] { return done.size() >= count; });
    }

    QList<quint16> codes() const
    {
        QList<quint16> list;
        for (const Completion &c : done)
            list.append(c.ErrCode);
        return list;
    }
    // The answer the last completion could read.
    QStringList lastResults() const { return done.empty() ? QStringList() : done.back().results; }

    std::vector<Completion> done;
    // What the handler does after recording a completion (a start, a cancel, a throw).
    std::function<void(quint16)> react;
};
