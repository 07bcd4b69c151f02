// What the trace's worker and the watched route's share: the steps they hand over to the engine
// they work for, and an echo that cannot be opened told to it as such.
#pragma once

#include "common/WorkerThread.h"
#include "ping/IcmpEcho.h"
#include "ping/PingParams.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

// Engine lives on the window thread; the worker reaches it only inside handed-over steps, and
// only while it still exists (the pointer is read there, where the engine lives and dies).
template <typename Engine> class EchoWorker : public WorkerThread
{
protected:
    explicit EchoWorker(Engine *engine) : m_engine(engine) {}

    // Runs work on the window thread with the engine, if there still is one; a step that
    // cannot run any more (the program is ending) ends the worker.
    void step(const std::function<void(Engine &)> &work)
    {
        const bool ran = handOver([this, &work] {
            if (Engine *engine = m_engine.data())
                work(*engine);
            else
                requestStop();
        });
        if (!ran)
            requestStop();
    }

    // Runs work; when no echo could be opened the engine's failed step says why (instead of
    // "Starting Trace ..." for ever). Any other failure ends the work quietly: the worker's
    // end still gives Trace back.
    void guarded(const std::function<void()> &work,
                 void (Engine::*failed)(const QString &reason, int systemError))
    {
        try {
            work();
        } catch (const TICMPException &e) {
            const QString reason = QString::fromLocal8Bit(e.what());
            const int error = e.systemError();
            step([&reason, error, failed](Engine &engine) { (engine.*failed)(reason, error); });
        } catch (...) {
        }
    }

    // Opens an echo towards target with the Setup tab's Bytes and TimeOut (throws
    // TICMPException); none without an opener.
    static std::unique_ptr<IcmpEcho> openEcho(const EchoOpener &opener, const QString &target,
                                              const PingParams &params)
    {
        if (!opener)
            return nullptr;
        std::unique_ptr<IcmpEcho> echo = opener();
        echo->SetTarget(target);
        echo->DataSize = params.Bytes;
        echo->TimeoutMs = params.TimeOut;
        return echo;
    }

private:
    const QPointer<Engine> m_engine;
};
