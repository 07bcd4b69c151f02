// The trace worker: echo requests towards one address with the time-to-live 1, 2, 3, ...
#pragma once

#include "ping/IcmpEcho.h"
#include "ping/PingParams.h"
#include "trace/EchoWorker.h"

#include <QString>
#include <memory>

class TraceEngine;

// Threading contract: created and started on the window thread, then the body runs on the
// worker's own thread and touches only the fields below and its own echo instance. Every
// step that shows something (ShowEchoResult, AddHopRow, FinishTrace) is handed over to the
// window thread while the worker waits; the engine is reached only inside those steps, and
// only while it still exists. The stop request is the handle's atomic flag, set by Cancel on
// the window thread or by the worker itself, and read after each attempt.
class TVlaknoTrace final : public EchoWorker<TraceEngine>
{
public:
    // target and params are the worker's copies, read by nobody else; opener opens Echo on
    // the worker's thread.
    TVlaknoTrace(TraceEngine *engine, const QString &target, const PingParams &params,
                 EchoOpener opener);

    static constexpr int MaxTTL = 64;

    // Whether an answer from source came from the destination the echo was sent to as target:
    // an IPv6 target by its address, however the text writes it; an IPv4 one by its text.
    static bool isTarget(const IcmpEcho &echo, const QString &target, const IpAddress &source);

protected:
    void body() override;

private:
    void trace();

    const QString m_target;
    const PingParams Params; // the trace uses Bytes and TimeOut
    const EchoOpener m_opener;
    QString ReplyAddress;
    std::unique_ptr<IcmpEcho> Echo;
    // What FinishTrace tells: whether the destination answered, and the last attempt's outcome.
    bool m_reached = false;
    int m_lastOutcome = 0;
};
