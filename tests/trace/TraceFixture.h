// A trace engine over a scripted resolver and a scripted echo facility.
#pragma once

#include "TraceEngineFixture.h"
#include "lookup/ScriptedResolverBackend.h"
#include "support/ScriptedEcho.h"

#include <QCoreApplication>

class TraceFixture : public TraceEngineFixture
{
protected:
    using Script = ScriptedResolverBackend;
    using Timing = ScriptedResolverBackend::Timing;

    void SetUp() override
    {
        // A request beyond a target's script goes unanswered, which ends a trace.
        echo.setDefaultStep(lost());
        makeEngine(backend, echo.opener());
        QObject::connect(engine.get(), &TraceEngine::startRefused, [this](const QString &message) {
            // The box comes before the attempt is given up.
            EXPECT_FALSE(engine->traceEnabled());
            refusals.append(message);
        });
    }

    void TearDown() override
    {
        echo.openGate();
        TraceEngineFixture::TearDown();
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

    QStringList reverseRequests() const
    {
        QStringList texts;
        for (const LookupRequest &r : backend->requests)
            if (r.kind == LookupRequest::Reverse)
                texts.append(r.text);
        return texts;
    }

    std::shared_ptr<ScriptedResolverBackend> backend = std::make_shared<ScriptedResolverBackend>();
    ScriptedNetwork echo;
    QStringList refusals;
};
