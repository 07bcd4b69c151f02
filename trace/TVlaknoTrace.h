// The trace worker: echo requests towards one address with the time-to-live 1, 2, 3, ...
#pragma once

#include "common/WorkerThread.h"
#include "ping/IcmpEcho.h"
#include "ping/PingParams.h"

#include <QPointer>
#include <QString>
#include <memory>

class TraceEngine;

// Threading contract: created and started on the window thread, then the body runs on the
// worker's own thread and touches only the fields below and its own echo instance. Every
// step that shows something (ShowEchoResult, AddHopRow, FinishTrace) is handed over to the
// window thread while the worker waits; the engine is reached only inside those steps, and
// only while it still exists. The stop request is the handle's atomic flag, set by Cancel on
// the window thread or by the worker itself, and read after each attempt.
class TVlaknoTrace final : public WorkerThread
{
public:
    // target and params are the worker's copies, read by nobody else; opener opens Echo on
    // the worker's thread.
    TVlaknoTrace(TraceEngine *engine, const QString &target, const PingParams &params,
                 EchoOpener opener);

    static constexpr int MaxTTL = 64;

protected:
    void body() override;

private:
    void trace();
    // Whether the answer came from the destination itself; ends the trace.
    bool reached(const IpAddress &source) const;
    // Runs work on the window thread with the engine, if there still is one; a step that
    // cannot run any more (the program is ending) ends the trace.
    void step(const std::function<void(TraceEngine &)> &work);

    const QPointer<TraceEngine> m_engine;
    const QString m_target;
    const PingParams Params; // the trace uses Bytes and TimeOut
    const EchoOpener m_opener;
    QString ReplyAddress;
    std::unique_ptr<IcmpEcho> Echo;
    // What FinishTrace tells: whether the destination answered, and the last attempt's outcome.
    bool m_reached = false;
    int m_lastOutcome = 0;
};
