// A trace engine over a scripted resolver and a scripted echo facility, and what it showed.
#pragma once

#include "ScriptedTraceEcho.h"
#include "lookup/QStringPrinter.h"
#include "lookup/ScriptedResolverBackend.h"
#include "support/TestSupport.h"
#include "trace/TraceEngine.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

class TraceFixture : public ::testing::Test
{
protected:
    using Script = ScriptedResolverBackend;
    using Timing = ScriptedResolverBackend::Timing;
    using Echo = ScriptedTraceEcho;

    void SetUp() override
    {
        engine = std::make_unique<TraceEngine>(backend, echo.opener(), [this] { return params; });
        QObject::connect(engine.get(), &TraceEngine::outputLine,
                         [this](const QString &line) { output.append(line); });
        QObject::connect(engine.get(), &TraceEngine::startRefused, [this](const QString &message) {
            // The box comes before the attempt is given up.
            EXPECT_FALSE(engine->traceEnabled());
            refusals.append(message);
        });
    }

    void TearDown() override
    {
        echo.pass(1000);
        EXPECT_TRUE(TestSupport::waitForWorkers());
        engine.reset();
    }

    void trace(const QString &destination)
    {
        engine->setDestination(destination);
        engine->Button_TraceClick();
    }
    // Pumps until Trace is back and the worker has gone.
    bool finished()
    {
        return TestSupport::pumpUntil(
            [this] { return engine->isTraceIdle() && WorkerThread::liveThreads() == 0; });
    }
    // Pumps until the worker waits at the echo's gate with count rows shown.
    bool atGateWithRows(int count)
    {
        return TestSupport::pumpUntil(
            [this, count] { return echo.waiting() == 1 && rows() == count; });
    }
    // Runs every answer already on its way to the resolver.
    void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    int rows() const { return engine->rows()->rowCount(); }
    QString cell(int row, int column) const
    {
        return engine->rows()->index(row, column).data().toString();
    }
    int image(int row) const { return engine->rows()->image(row); }
    QStringList reverseRequests() const
    {
        QStringList texts;
        for (const LookupRequest &r : backend->requests)
            if (r.kind == LookupRequest::Reverse)
                texts.append(r.text);
        return texts;
    }

    std::shared_ptr<ScriptedResolverBackend> backend = std::make_shared<ScriptedResolverBackend>();
    ScriptedTraceEcho echo;
    TraceParams params{40, 300};
    std::unique_ptr<TraceEngine> engine;
    QStringList output;
    QStringList refusals;
};
