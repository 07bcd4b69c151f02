// The window thread's pumping: a wait inside the handler of a posted event still delivers
// the events queued behind it.
#include "common/Pump.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

TEST(Pump, DeliversEventsQueuedBehindTheOneBeingHandled)
{
    bool behindRan = false;
    bool ranInside = false;
    QObject context;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            Pump::once();
            ranInside = behindRan;
        },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        &context, [&] { behindRan = true; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ranInside);
}

} // namespace
