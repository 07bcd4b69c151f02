// A trace engine made from the parts a test chooses, the Trace tab's rows over it, and the
// lines the window writes of its lookups to the Output pane.
#pragma once

#include "common/WorkerThread.h"
#include "lookup/QStringPrinter.h"
#include "lookup/ui/LookupLines.h"
#include "support/TestSupport.h"
#include "trace/TraceEngine.h"
#include "trace/ui/TraceRowModel.h"
#include "trace/ui/TraceTexts.h"

#include <gtest/gtest.h>
#include <memory>

class TraceEngineFixture : public ::testing::Test
{
protected:
    void makeEngine(std::shared_ptr<ResolverBackend> backend, EchoOpener opener)
    {
        engine = std::make_unique<TraceEngine>(std::move(backend), std::move(opener),
                                               [this] { return params; });
        QObject::connect(
            engine.get(), &TraceEngine::lookupDone,
            [this](const LookupResult &result) { output.append(LookupLines::of(result)); });
        QObject::connect(engine.get(), &TraceEngine::traceEnded,
                         [this](const TraceEnd &end) { ends.append(end); });
        rowModel = std::make_unique<TraceRowModel>();
        rowModel->follow(*engine);
    }

    void TearDown() override
    {
        EXPECT_TRUE(TestSupport::waitForWorkers());
        rowModel.reset();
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

    int rows() const { return rowModel->rowCount(); }
    QString cell(int row, int column) const
    {
        return rowModel->index(row, column).data().toString();
    }
    int image(int row) const { return rowModel->image(row); }
    // Panel 1 of the Trace tab's status bar.
    QString statusText() const { return TraceTexts::status(engine->status()); }

    PingParams params{.Bytes = 40, .TimeOut = 300};
    std::unique_ptr<TraceEngine> engine;
    std::unique_ptr<TraceRowModel> rowModel;
    QStringList output;
    QList<TraceEnd> ends;
};
