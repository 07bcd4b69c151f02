// The trace engine over a scripted resolver and a scripted echo facility: the start, the
// destination lookup, the worker's attempts, Cancel, and the order of the hop-name lookups.
#include "TraceFixture.h"
#include "ping/IcmpAccess.h"

#include <functional>

namespace {

const QString Router1 = QStringLiteral("198.18.1.1");
const QString Router2 = QStringLiteral("198.18.2.2");
const QString Far = QStringLiteral("198.18.3.10");
const QString NotFound10004 = QStringLiteral("NOT FOUND, ERROR #10004");

using TraceEngineTest = TraceFixture;
using Script = ScriptedResolverBackend;
using Steps = QList<EchoStep>;

TEST_F(TraceEngineTest, TracesHopByHopAndNamesEveryRow)
{
    backend->forward(QStringLiteral("far.test"), Script::found({Far}));
    backend->reverse(Router1, Script::found({QStringLiteral("router1.test")}));
    backend->reverse(Router2,
                     Script::found({QStringLiteral("router2.test"), QStringLiteral("r2-alias")}));
    backend->reverse(Far, Script::found({QStringLiteral("far.test")}));
    echo.script(Far, {reply(1, Router1), reply(2, Router2), reply(3, Far)});

    trace(QStringLiteral("far.test"));
    EXPECT_EQ(statusText(), QStringLiteral("Searching ..."));
    EXPECT_FALSE(engine->traceEnabled());
    EXPECT_FALSE(engine->cancelEnabled());
    EXPECT_FALSE(engine->traceRunning()) << "a name is looked up in the background";

    ASSERT_TRUE(finished());
    // The names may still come after the trace's end.
    ASSERT_TRUE(TestSupport::pumpUntil(
        [this] { return rows() == 3 && image(0) == 4 && image(1) == 4 && image(2) == 4; }));
    const QStringList hops[] = {
        {"1", "router1.test", Router1, "1", "No error"},
        {"2", "router2.test", Router2, "2", "No error"},
        {"3", "far.test", Far, "3", "No error"},
    };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(cell(row, column), hops[row][column]) << row << "," << column;
    EXPECT_EQ(engine->shownTarget(), Far);
    EXPECT_EQ(statusText(), QStringLiteral("No error"));
    EXPECT_FALSE(engine->cancelEnabled());
    EXPECT_TRUE(output.contains(QStringLiteral("r2-alias"))) << "every line of an answer";
    EXPECT_FALSE(output.join(' ').contains(QStringLiteral("NOT FOUND")));
    // The same as typed values, as vexmar-cli reads them.
    const QList<TraceHop> &typed = engine->hops();
    ASSERT_EQ(typed.size(), 3);
    const QString names[] = {"router1.test", "router2.test", "far.test"};
    const QString addresses[] = {Router1, Router2, Far};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(typed[row].ttl, row + 1);
        EXPECT_EQ(typed[row].address.text(), addresses[row]);
        EXPECT_EQ(typed[row].name, names[row]);
        EXPECT_EQ(typed[row].naming, TraceHop::Naming::Found);
        EXPECT_EQ(typed[row].roundTripMs, row + 1);
        EXPECT_EQ(typed[row].outcome, EchoOutcome::NoError);
    }
    ASSERT_EQ(ends.size(), 1);
    EXPECT_TRUE(ends[0].reached);
    EXPECT_EQ(ends[0].target, Far);
    EXPECT_EQ(ends[0].destination, QStringLiteral("far.test"));
    EXPECT_EQ(ends[0].hops, 3);
    EXPECT_FALSE(ends[0].cancelled);
    EXPECT_FALSE(engine->isNamingHops());

    EXPECT_EQ(echo.requests(), 3);
    EXPECT_EQ(echo.requests(Far), 3);
    EXPECT_EQ(echo.lastDataSize(), 40);
    EXPECT_EQ(echo.lastTimeoutMs(), 300);
}

TEST_F(TraceEngineTest, DottedDestinationStartsTheWorkerWithinTheClick)
{
    echo.script(Far, {reply(1, Far)});
    trace(QStringLiteral(" 198.18.3.10 "));
    EXPECT_TRUE(engine->traceRunning());
    EXPECT_FALSE(engine->traceResolving());
    EXPECT_TRUE(engine->cancelEnabled());
    EXPECT_EQ(engine->traceTarget(), Far);
    EXPECT_EQ(engine->shownTarget(), Far) << "as the resolver formats it";
    EXPECT_EQ(statusText(), QStringLiteral("Starting Trace ..."));
    EXPECT_TRUE(backend->requests.isEmpty());
    ASSERT_TRUE(finished());
    EXPECT_EQ(rows(), 1);
}

struct EndCase
{
    const char *name;
    std::function<Steps()> steps;
    int rows;
    int attempts;
    const char *status;
    bool reached;    // the end says the destination answered
    int lastOutcome; // and how the last attempt went
};

void PrintTo(const EndCase &c, std::ostream *out)
{
    *out << c.name;
}

class TraceEnds : public TraceFixture, public ::testing::WithParamInterface<EndCase>
{};

TEST_P(TraceEnds, AtTheRightAttemptWithRowsOnlyForAnswers)
{
    echo.script(Far, GetParam().steps());
    trace(Far);
    ASSERT_TRUE(finished());
    ASSERT_EQ(rows(), GetParam().rows);
    for (int row = 0; row < rows(); ++row)
        EXPECT_EQ(cell(row, 0), QString::number(row + 1)) << "no gaps";
    EXPECT_EQ(statusText(), QLatin1String(GetParam().status));
    EXPECT_TRUE(engine->traceEnabled());
    EXPECT_FALSE(engine->cancelEnabled());
    EXPECT_FALSE(engine->traceRunning());
    EXPECT_EQ(echo.requests(Far), GetParam().attempts);
    ASSERT_EQ(ends.size(), 1);
    EXPECT_EQ(ends[0].reached, GetParam().reached);
    EXPECT_EQ(ends[0].lastOutcome, GetParam().lastOutcome);
    EXPECT_EQ(ends[0].hops, GetParam().rows);
    EXPECT_EQ(engine->status().kind, TraceStatus::Kind::Echo);
    EXPECT_EQ(engine->status().code, GetParam().lastOutcome);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TraceEnds,
    ::testing::Values(EndCase{"TargetAnswers",
                              [] {
                                  return Steps{reply(1, Router1), reply(1, Router2), reply(1, Far)};
                              },
                              3, 3, "No error", true, 0},
                      EndCase{"SilentRouter",
                              [] {
                                  return Steps{reply(1, Router1), lost(), reply(1, Far)};
                              },
                              1, 2, "Request timed out", false, EchoOutcome::TimedOut},
                      EndCase{"UnreachableReport",
                              [] {
                                  return Steps{reply(1, Router1), lost(11003)};
                              },
                              1, 2, "Destination host unreachable", false, 11003},
                      EndCase{"FirstAttemptUnanswered", [] { return Steps{lost()}; }, 0, 1,
                              "Request timed out", false, EchoOutcome::TimedOut},
                      EndCase{"NeverFromTheTarget",
                              [] {
                                  Steps steps;
                                  for (int i = 0; i < 70; ++i)
                                      steps.append(reply(1, QStringLiteral("198.18.1.15")));
                                  return steps;
                              },
                              64, 64, "No error", false, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TraceEngineTest, AnEchoThatCannotBeOpenedStillGivesTraceBack)
{
    echo.failOpen(QStringLiteral("Unable to get ping handle"));
    trace(Far);
    ASSERT_TRUE(finished());
    EXPECT_EQ(rows(), 0);
    // The reason, not "Starting Trace ..." for ever.
    EXPECT_EQ(statusText(), echoOpenFailureText(QStringLiteral("Unable to get ping handle")));
    EXPECT_FALSE(engine->cancelEnabled());
    EXPECT_EQ(echo.requests(), 0);
}

struct DestinationFailure
{
    const char *name;
    const char *destination;
    ScriptedResolverBackend::Script script;
    const char *status;
    const char *line;
    const char *refusal; // the error box's text; null: none
    QStringList history;
};

void PrintTo(const DestinationFailure &c, std::ostream *out)
{
    *out << c.name;
}

class DestinationFails : public TraceFixture,
                         public ::testing::WithParamInterface<DestinationFailure>
{};

TEST_P(DestinationFails, EndsTheAttemptWithTraceEnabledAndNoRows)
{
    const DestinationFailure &c = GetParam();
    backend->forward(QString::fromLatin1(c.destination), c.script);
    trace(QString::fromLatin1(c.destination));
    settle();
    EXPECT_EQ(statusText(), QLatin1String(c.status));
    EXPECT_EQ(output, QStringList{QLatin1String(c.line)});
    EXPECT_EQ(refusals, c.refusal ? QStringList{QLatin1String(c.refusal)} : QStringList());
    EXPECT_TRUE(engine->traceEnabled());
    EXPECT_FALSE(engine->cancelEnabled());
    EXPECT_FALSE(engine->traceRunning());
    EXPECT_EQ(engine->shownTarget(), QString());
    EXPECT_EQ(engine->traceHistory(), c.history);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(echo.requests(), 0);
    ASSERT_EQ(ends.size(), 1) << "a trace that found no destination has ended too";
    EXPECT_FALSE(ends[0].reached);
    EXPECT_NE(ends[0].lookupError, 0);
    EXPECT_TRUE(ends[0].target.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DestinationFails,
    ::testing::Values(DestinationFailure{"NotFound",
                                         "nosuch.test",
                                         Script::failing(11001),
                                         "nosuch.test  not found, error #11001",
                                         "NOT FOUND, ERROR #11001",
                                         nullptr,
                                         {QStringLiteral("nosuch.test")}},
                      DestinationFailure{"Empty",
                                         "",
                                         Script::failing(11001),
                                         "  not found, error #10022",
                                         "NOT FOUND, ERROR #10022",
                                         "DNS lookup: invalid host name.",
                                         {}},
                      DestinationFailure{"SystemRefusesTheStart",
                                         "busy.test",
                                         Script::refused(11),
                                         "busy.test  not found, error #11",
                                         "NOT FOUND, ERROR #11",
                                         "busy.test: can't start DNS lookup, error #11",
                                         {QStringLiteral("busy.test")}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TraceEngineTest, TheStatusReadsTheDestinationAsItIsWhenTheLookupFails)
{
    backend->forward(QStringLiteral("slow.test"), Script::failing(11002, Timing::Held));
    trace(QStringLiteral("slow.test"));
    engine->setDestination(QStringLiteral("typed meanwhile"));
    backend->release();
    settle();
    EXPECT_EQ(statusText(), QStringLiteral("typed meanwhile  not found, error #11002"));
    EXPECT_EQ(engine->traceHistory(), QStringList{QStringLiteral("slow.test")});
}

TEST_F(TraceEngineTest, HistoryKeepsEachTextOnceWithLetterCaseCounting)
{
    int changes = 0;
    QObject::connect(engine.get(), &TraceEngine::traceHistoryChanged, [&changes] { ++changes; });
    for (const char *text : {"Host", "host", "Host", "", "host"}) {
        trace(QLatin1String(text));
        settle();
    }
    EXPECT_EQ(engine->traceHistory(), (QStringList{"Host", "host"}));
    EXPECT_EQ(changes, 2);
}

TEST(AddIfAbsent, AppendsOnlyNewNonEmptyTexts)
{
    struct Case
    {
        QStringList list;
        const char *text;
        bool added;
    } cases[] = {
        {{}, "a", true},         {{"a"}, "a", false},      {{"a"}, "A", true},
        {{"a", "b"}, "", false}, {{"a", "b"}, "b", false}, {{"a"}, "a ", true},
    };
    for (Case &c : cases) {
        const QStringList before = c.list;
        EXPECT_EQ(TraceEngine::AddIfAbsent(c.list, QLatin1String(c.text)), c.added) << c.text;
        EXPECT_EQ(c.list, c.added ? before + QStringList{QLatin1String(c.text)} : before);
    }
}

class CancelDuring : public TraceFixture, public ::testing::WithParamInterface<bool>
{};

TEST_P(CancelDuring, AnAttemptLetsItEndAndKeepsItsAnsweredRow)
{
    const bool answered = GetParam();
    backend->reverse(Router1, Script::found({QStringLiteral("router1.test")}));
    echo.script(Far, {answered ? reply(1, Router1) : lost(), reply(1, Far)});
    echo.closeGate();
    trace(Far);
    ASSERT_TRUE(atGateWithRows(0));

    engine->Button_TraceCancelClick();
    EXPECT_EQ(statusText(), QStringLiteral("Trace Cancelled"));
    EXPECT_FALSE(engine->cancelEnabled());
    EXPECT_FALSE(engine->traceEnabled()) << "the attempt still runs";
    // The attempt's outcome, shown after Cancel, must not replace what Cancel wrote.
    engine->ShowEchoResult(EchoOutcome::TimedOut);
    EXPECT_EQ(statusText(), QStringLiteral("Trace Cancelled"));

    echo.release();
    ASSERT_TRUE(finished());
    EXPECT_EQ(statusText(), QStringLiteral("Trace Cancelled"));
    EXPECT_EQ(echo.requests(), 1);
    ASSERT_EQ(ends.size(), 1);
    EXPECT_TRUE(ends[0].cancelled);
    EXPECT_FALSE(ends[0].reached);
    ASSERT_EQ(rows(), answered ? 1 : 0);
    if (answered) {
        // The name lookups go on.
        EXPECT_TRUE(TestSupport::pumpUntil([this] { return image(0) == 4; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CancelDuring, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Answered" : "Unanswered"; });

// The hop-name lookups, driven one event at a time: the echo lets one attempt through per
// hop row, and each reverse lookup is held until the test answers it.
class HopNameFixture : public TraceFixture
{
protected:
    static QString hop(int i) { return QStringLiteral("198.18.0.%1").arg(i); }
    static QString name(int i) { return QStringLiteral("hop%1.test").arg(i); }

    void SetUp() override
    {
        TraceFixture::SetUp();
        QList<EchoStep> steps;
        for (int i = 1; i <= 4; ++i) {
            steps.append(reply(1, hop(i)));
            backend->reverse(hop(i), Script::found({name(i)}, Timing::Held));
        }
        echo.script(target, steps);
        echo.closeGate();
        trace(target);
        ASSERT_TRUE(atGateWithRows(0));
    }

    // Lets the next attempt through and waits for its row.
    void addRow()
    {
        const int count = rows() + 1;
        echo.release();
        ASSERT_TRUE(atGateWithRows(count));
    }
    // Answers the oldest lookup the backend still holds (perhaps an abandoned one).
    void answerOldest()
    {
        ASSERT_GT(backend->heldCount(), 0);
        backend->release();
        settle();
    }
    void endTrace()
    {
        echo.script(target, {lost()});
        echo.release();
        ASSERT_TRUE(finished());
    }

    const QString target = QStringLiteral("198.18.0.9");
};

struct OrderCase
{
    const char *name;
    const char *events; // h: a hop row is added; a: the oldest held lookup is answered
    QList<int> lookups; // hop numbers of the reverse lookups started, in order
    QList<int> logged;  // hop numbers of the names written to the Output pane, in order
};

void PrintTo(const OrderCase &c, std::ostream *out)
{
    *out << c.name << " " << c.events;
}

class HopNameOrder : public HopNameFixture, public ::testing::WithParamInterface<OrderCase>
{};

TEST_P(HopNameOrder, FollowsTheRowsOneAtATime)
{
    for (const char *event = GetParam().events; *event; ++event) {
        if (*event == 'h')
            addRow();
        else
            answerOldest();
    }
    QStringList lookups, logged;
    for (int i : GetParam().lookups)
        lookups.append(hop(i));
    for (int i : GetParam().logged)
        logged.append(name(i));
    EXPECT_EQ(reverseRequests(), lookups);
    EXPECT_EQ(output, logged);
    for (int row = 0; row < rows(); ++row) {
        EXPECT_EQ(image(row), 4) << row;
        EXPECT_EQ(cell(row, 1), name(row + 1));
    }
    endTrace();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HopNameOrder,
    ::testing::Values(
        // The first row starts the lookups with its own address.
        OrderCase{"OneRow", "ha", {1}, {1}},
        // A row added while the previous row's lookup is pending restarts that lookup; the
        // abandoned answer is dropped, so the name is written once.
        OrderCase{"PreviousPending", "hhaaa", {1, 1, 2}, {1, 2}},
        // A row added after the previous row's name came: that row is looked up again.
        OrderCase{"PreviousFinished", "hahaa", {1, 1, 2}, {1, 1, 2}},
        // Lookups two rows behind: the new row starts nothing; the lookups reach it.
        OrderCase{"Lagging", "hhhaaaa", {1, 1, 2, 3}, {1, 2, 3}},
        // Lookups faster than the hops: every row but the last is looked up twice.
        OrderCase{"FasterThanHops", "hahaahaa", {1, 1, 2, 2, 3}, {1, 1, 2, 2, 3}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HopNameFixture, ANewTraceAbandonsThePendingNameOnceAndStartsNoOther)
{
    addRow();
    addRow(); // the lookup of row 1 is pending, row 2 waits for it
    endTrace();
    const QStringList before = reverseRequests();

    echo.script(target, {lost()});
    trace(target);
    EXPECT_EQ(output, QStringList{NotFound10004});
    EXPECT_EQ(reverseRequests(), before) << "the abandoned lookup does not go on to row 2";
    EXPECT_EQ(rows(), 0);
    while (backend->heldCount() > 0)
        answerOldest();
    echo.release();
    ASSERT_TRUE(finished());
    EXPECT_EQ(output, QStringList{NotFound10004}) << "abandoned answers are dropped";
}

TEST_F(HopNameFixture, AbandoningThePendingNameMarksItsRowAndRests)
{
    addRow();
    addRow();
    const QStringList before = reverseRequests();
    engine->CancelPendingLookup();
    EXPECT_EQ(output, QStringList{NotFound10004});
    EXPECT_EQ(image(0), -1);
    EXPECT_EQ(cell(0, 1), hop(1)) << "the name stays the address";
    EXPECT_EQ(image(1), 0);
    EXPECT_EQ(reverseRequests(), before);
    EXPECT_FALSE(engine->traceEnabled()) << "a running trace goes on";
    endTrace();
}

// The close abandons the pending name; when the close is called off, that row is looked up
// again and the lookups go on to the rows after it. A new Trace is the one thing that ends
// them for good.
TEST_F(HopNameFixture, AfterACalledOffCloseTheNamesGoOnFromTheAbandonedRow)
{
    addRow();
    addRow();
    endTrace();
    engine->CancelPendingLookup();
    ASSERT_EQ(image(0), -1);
    while (backend->heldCount() > 0)
        answerOldest();
    ASSERT_EQ(output, QStringList{NotFound10004});

    engine->resumeHopNames();
    while (backend->heldCount() > 0)
        answerOldest();
    EXPECT_EQ(output, (QStringList{NotFound10004, name(1), name(2)}));
    EXPECT_EQ(image(0), 4);
    EXPECT_EQ(cell(0, 1), name(1));
    EXPECT_EQ(image(1), 4);
    EXPECT_EQ(cell(1, 1), name(2));

    const QStringList before = reverseRequests();
    engine->resumeHopNames();
    EXPECT_EQ(reverseRequests(), before) << "nothing was abandoned since";
}

TEST_F(HopNameFixture, ANewTraceAfterACalledOffCloseLeavesNothingToResume)
{
    addRow();
    endTrace();
    engine->CancelPendingLookup();
    echo.script(target, {lost()});
    trace(target);
    echo.release();
    ASSERT_TRUE(finished());
    const QStringList before = reverseRequests();
    engine->resumeHopNames();
    EXPECT_EQ(reverseRequests(), before);
    EXPECT_EQ(rows(), 0);
}

struct HopNameAnswer
{
    const char *name;
    ScriptedResolverBackend::Script script;
    QStringList logged;
    const char *ipName;
    int image;
};

void PrintTo(const HopNameAnswer &c, std::ostream *out)
{
    *out << c.name;
}

class HopNameAnswers : public TraceFixture, public ::testing::WithParamInterface<HopNameAnswer>
{};

TEST_P(HopNameAnswers, NameTheRowOrMarkItAndGoOnToTheNext)
{
    backend->reverse(Router1, GetParam().script);
    backend->reverse(Far, Script::found({QStringLiteral("far.test")}));
    echo.script(Far, {reply(1, Router1), reply(1, Far)});
    trace(Far);
    ASSERT_TRUE(finished());
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return rows() == 2 && image(1) == 4; }));
    EXPECT_EQ(cell(0, 1), QLatin1String(GetParam().ipName));
    EXPECT_EQ(cell(0, 2), Router1);
    EXPECT_EQ(image(0), GetParam().image);
    EXPECT_EQ(output.mid(0, GetParam().logged.size()), GetParam().logged);
    EXPECT_EQ(output.last(), QStringLiteral("far.test"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HopNameAnswers,
    ::testing::Values(
        HopNameAnswer{
            "Found", Script::found({"r1.test", "r1-alias"}), {"r1.test", "r1-alias"}, "r1.test", 4},
        HopNameAnswer{
            "NotFound", Script::failing(11001), {"NOT FOUND, ERROR #11001"}, "198.18.1.1", -1},
        HopNameAnswer{"EmptyAnswer", Script::found({}), {}, "198.18.1.1", -1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TraceEngineTest, AbandoningAPendingDestinationGivesTraceBack)
{
    backend->forward(QStringLiteral("slow.test"), Script::found({Far}, Timing::Held));
    trace(QStringLiteral("slow.test"));
    engine->CancelPendingLookup();
    EXPECT_EQ(statusText(), QStringLiteral("slow.test  not found, error #10004"));
    EXPECT_EQ(output, QStringList{NotFound10004});
    EXPECT_TRUE(engine->traceEnabled());
    backend->release();
    settle();
    EXPECT_FALSE(engine->traceRunning()) << "the late answer is dropped";
    EXPECT_EQ(echo.requests(), 0);
}

} // namespace
