// The Setup values' table: bounds, the top of "Max bad pings" that follows "Pings per IP", and
// a value set through the run control as a control's change would.
#include "ping/SetupParams.h"
#include "iplist/HostList.h"
#include "ping/RunController.h"
#include "support/RowName.h"
#include "support/ScriptedEcho.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using namespace SetupParams;

struct BoundCase
{
    const char *name;
    Field field;
    double value;
    int per;
    int expected;
};

void PrintTo(const BoundCase &c, std::ostream *os)
{
    *os << c.name;
}

class Bounds : public ::testing::TestWithParam<BoundCase>
{};

TEST_P(Bounds, TakeAValueAsItsControlWould)
{
    const BoundCase &c = GetParam();
    EXPECT_EQ(bounded(c.field, c.value, c.per), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Bounds,
    ::testing::Values(BoundCase{"bytes above the top", Bytes, 500, 4, 128},
                      BoundCase{"bytes rounded half away from zero", Bytes, 12.5, 4, 13},
                      BoundCase{"timeout below the bottom", TimeOut, 0, 4, 50},
                      BoundCase{"bad pings up to per", PerBad, 9, 6, 6},
                      BoundCase{"bad pings with per 0 stay at 1", PerBad, 0, 0, 1},
                      BoundCase{"bad pings with a negative per stay at 1", PerBad, 3, -2, 1},
                      BoundCase{"the slider", StatusLimit, 0, 4, 1},
                      BoundCase{"threads", Threads, 129, 4, 128},
                      BoundCase{"wait", Wait, 301, 4, 300}),
    TestSupport::NamedRow());

TEST(SetupTable, NamesEachFieldByItsControlAndStoredProperty)
{
    for (const Param &s : all()) {
        EXPECT_EQ(byControl(QLatin1String(s.control)), s.field) << s.control;
        EXPECT_EQ(byControl(QLatin1String(s.key)), s.field) << s.key;
        EXPECT_LE(s.minimum, s.start) << s.control;
        EXPECT_LE(s.start, s.maximum) << s.control;
    }
    EXPECT_FALSE(byControl(QStringLiteral("RxSpinEdit_Nothing")).has_value());
}

TEST(SetupValues, ASetValueReachesTheParametersAndIsAnnounced)
{
    HostList hosts;
    CommandGate gate;
    ScriptedNetwork network;
    RunController run(hosts, gate, network.opener());
    run.refreshTimer().stop();
    QSignalSpy shown(&run, &RunController::setupValueChanged);
    QSignalSpy top(&run, &RunController::perBadMaximumChanged);

    for (const Param &s : all())
        EXPECT_EQ(run.setupValue(s.field), s.start) << s.control;
    run.setSetupValue(Per, 6);
    run.setSetupValue(PerBad, 5);
    run.setSetupValue(Wait, 20);
    run.setSetupValue(Bytes, 32); // no change
    EXPECT_EQ(run.params().Per, 6);
    EXPECT_EQ(run.params().PerBad, 5);
    EXPECT_EQ(run.waitValue(), 20);
    EXPECT_EQ(run.setupValue(Wait), 20);
    EXPECT_EQ(shown.count(), 3);
    ASSERT_EQ(top.count(), 1);
    EXPECT_EQ(top[0][0].toInt(), 6);
    run.setSetupValue(Per, 0); // typed, not yet corrected
    EXPECT_EQ(run.perBadMaximum(), 1);
    EXPECT_EQ(run.params().PerBad, 5) << "the bad pings keep their value";
}

} // namespace
