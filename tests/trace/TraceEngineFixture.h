// A trace engine made from the parts a test chooses, and what it wrote to the Output pane.
#pragma once

#include "common/WorkerThread.h"
#include "lookup/QStringPrinter.h"
#include "support/TestSupport.h"
#include "trace/TraceEngine.h"

#include <gtest/gtest.h>
#include <memory>

class TraceEngineFixture : public ::testing::Test
{
protected:
    void makeEngine(std::shared_ptr<ResolverBackend> backend, EchoOpener opener)
    {
        engine = std::make_unique<TraceEngine>(std::move(backend), std::move(opener),
                                               [this] { return params; });
        QObject::connect(engine.get(), &TraceEngine::outputLine,
                         [this](const QString &line) { output.append(line); });
    }

    void TearDown() override
    {
        EXPECT_TRUE(TestSupport::waitForWorkers());
        engine.reset();
    }

    void trace(const QString &destination)
    {
        engine->setDestination(destination);
        engine->Button_TraceClick();
    }
    // Pumps until Trace is back and the worker has gone.
    bool finished(int timeoutMs = 5000)
    {
        return TestSupport::pumpUntil(
            [this] { return engine->isTraceIdle() && WorkerThread::liveThreads() == 0; },
            timeoutMs);
    }

    int rows() const { return engine->rows()->rowCount(); }
    QString cell(int row, int column) const
    {
        return engine->rows()->index(row, column).data().toString();
    }
    int image(int row) const { return engine->rows()->image(row); }

    PingParams params{.Bytes = 40, .TimeOut = 300};
    std::unique_ptr<TraceEngine> engine;
    QStringList output;
};
