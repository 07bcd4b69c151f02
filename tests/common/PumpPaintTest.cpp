// Pumping the window thread's queue: every event is served at every pump, while the windows'
// repaints come at most once a frame and are never lost.
#include "common/Pump.h"
#include "support/TestSupport.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

class Pumping : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(200, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(TestSupport::pumpUntil([this] { return window.paints > 0; }));
    }

    PaintCounter window;
};

TEST_F(Pumping, EveryPumpServesWhatWasPostedBeforeIt)
{
    int served = 0;
    for (int i = 1; i <= 200; ++i) {
        window.update();
        QMetaObject::invokeMethod(
            &window, [&served] { ++served; }, Qt::QueuedConnection);
        Pump::once();
        ASSERT_EQ(served, i);
    }
}

// Two pumps in quick succession: the second holds the repaint back for the next frame. It must
// come even though no pump follows, since the window asks for a repaint only once.
TEST_F(Pumping, ARepaintHeldBackComesWithoutAnotherPump)
{
    Pump::once();
    const int before = window.paints;
    window.update();
    Pump::once();
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return window.paints > before; }));
    const int after = window.paints;
    window.update();
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return window.paints > after; }))
        << "the window still asks for repaints";
}

} // namespace
