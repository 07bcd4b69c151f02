// The DNS and RevDNS walk over the host list, driven through a scripted resolver: the order
// of its steps, what it writes and logs, Cancel DNS, refused starts, and long runs of answers
// that come inside the start calls.
#include "lookup/DnsWalk.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "lookup/QStringPrinter.h"
#include "lookup/RefusalOf.h"
#include "lookup/ScriptedResolverBackend.h"
#include "lookup/ui/LookupLines.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>

using Script = ScriptedResolverBackend;
using Timing = ScriptedResolverBackend::Timing;

namespace {

class DnsWalkTest : public ::testing::Test
{
protected:
    DnsWalkTest()
    {
        // The window's lines, made from the answers as the walk hands them over.
        QObject::connect(&walk, &DnsWalk::answersTaken, &walk,
                         [this](const LookupResults &results) {
                             for (const QString &line : LookupLines::of(results)) {
                                 lines.append(line);
                                 events.append(QStringLiteral("> ") + line);
                             }
                             taken.append(results);
                         });
        QObject::connect(&walk, &DnsWalk::answered, &walk,
                         [this](const LookupResult &result) { answered.append(result); });
        QObject::connect(&walk, &DnsWalk::selectRowRequested, &walk,
                         [this](int row) { events.append(QStringLiteral("select %1").arg(row)); });
        QObject::connect(&walk, &DnsWalk::clearSelectionRequested, &walk,
                         [this] { events.append(QStringLiteral("clear")); });
        QObject::connect(&walk, &DnsWalk::focusListRequested, &walk,
                         [this] { events.append(QStringLiteral("focus")); });
    }

    void setList(const QStringList &listLines) { ParseInput(listLines, hosts); }

    // Runs every answer already given; a scripted answer is posted the moment it is given.
    void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Waits, pumping, until the walk is over.
    bool finish()
    {
        return TestSupport::pumpUntil([this] { return !walk.isRunning(); });
    }

    bool idleButtons() const
    {
        return walk.isDnsEnabled() && walk.isRevDnsEnabled() && !walk.isCancelDnsEnabled();
    }
    bool walkingButtons() const
    {
        return !walk.isDnsEnabled() && !walk.isRevDnsEnabled() && walk.isCancelDnsEnabled();
    }

    const TIPadr &entry(int index) { return hosts.entry(index); }
    QString rowText(int index, int column) const { return rows.rowText(index - 1, column); }

    QStringList requestTexts() const
    {
        QStringList texts;
        for (const LookupRequest &request : backend->requests)
            texts.append(request.text);
        return texts;
    }

    HostList hosts;
    HostTableModel rows{hosts};
    std::shared_ptr<ScriptedResolverBackend> backend = std::make_shared<ScriptedResolverBackend>();
    DnsWalk walk{hosts, backend};
    QStringList lines;
    // Lines, selections, clears and focus requests in the order the walk asked for them.
    QStringList events;
    // The typed answers, as each was taken and as they were handed over.
    LookupResults answered;
    LookupResults taken;
};

struct CommentCase
{
    const char *name;
    QStringList list;
    QStringList looked;   // names asked of the resolver, in order
    QStringList expected; // the events of the walk after its focus request
};

void PrintTo(const CommentCase &c, std::ostream *out)
{
    *out << c.name;
}

class CommentRows : public DnsWalkTest, public ::testing::WithParamInterface<CommentCase>
{};

// Each name answers with its own address from the background; the first host's row is not
// selected, every later host's row is, comment rows never, and the selection is cleared at
// the end.
TEST_P(CommentRows, AreSkippedAndNeverSelected)
{
    const CommentCase &c = GetParam();
    backend->otherwise(Script::found({QStringLiteral("10.0.0.9")}));
    setList(c.list);

    walk.Button_DNSClick();
    EXPECT_TRUE(walkingButtons());
    ASSERT_TRUE(finish());

    EXPECT_EQ(requestTexts(), c.looked);
    EXPECT_EQ(events, QStringList{QStringLiteral("focus")} + c.expected);
    EXPECT_TRUE(idleButtons());
    for (int i = 1; i <= hosts.IPCount(); ++i) {
        const bool comment = rows.rowImage(i - 1) == HostTableModel::NoImage;
        EXPECT_EQ(entry(i).IPNumber, comment ? QString() : QStringLiteral("10.0.0.9")) << i;
        EXPECT_EQ(rowText(i, HostTableModel::IPNumberColumn), entry(i).IPNumber) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, CommentRows,
    ::testing::Values(
        CommentCase{"HostsOnly",
                    {"a", "b", "c"},
                    {"a", "b", "c"},
                    {"> 10.0.0.9", "select 1", "> 10.0.0.9", "select 2", "> 10.0.0.9", "clear"}},
        CommentCase{"CommentsBeforeBetweenAndAfter",
                    {";one", ";two", "a", ";three", ";four", "b", ";five"},
                    {"a", "b"},
                    {"> 10.0.0.9", "select 5", "> 10.0.0.9", "clear"}},
        CommentCase{"OneHostAmongComments", {";one", "a", ";two"}, {"a"}, {"> 10.0.0.9", "clear"}},
        CommentCase{"LastEntryAHostAfterComments",
                    {"a", ";one", ";two", "b"},
                    {"a", "b"},
                    {"> 10.0.0.9", "select 3", "> 10.0.0.9", "clear"}}),
    [](const ::testing::TestParamInfo<CommentCase> &info) { return info.param.name; });

TEST_F(DnsWalkTest, AllCommentListStartsNothing)
{
    setList({";one", ";two", ";three"});
    walk.Button_DNSClick();
    walk.Button_RevDNSClick();
    settle();
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(backend->requests.isEmpty());
    EXPECT_TRUE(idleButtons());
    EXPECT_FALSE(walk.isRunning());
}

struct DirectionCase
{
    bool forward;
    QStringList answer;     // of the host "multi", number 10.0.0.5
    const char *storedName; // the entry's fields after the walk
    const char *storedNumber;
};

void PrintTo(const DirectionCase &c, std::ostream *out)
{
    *out << (c.forward ? "DNS" : "RevDNS");
}

class Direction : public DnsWalkTest, public ::testing::WithParamInterface<DirectionCase>
{};

// Every line of an answer is logged, the first is stored in the entry and shown in its row; a
// failure and an empty answer log what they have and change nothing; the walk goes on.
TEST_P(Direction, LogsWholeAnswerAndStoresFirstLine)
{
    const DirectionCase &c = GetParam();
    setList({"multi = 10.0.0.5 ; kept", "lost = 10.0.0.6", "empty = 10.0.0.7"});
    const Timing later = Timing::Held;
    if (c.forward) {
        backend->forward("multi", Script::found(c.answer, later));
        backend->forward("lost", Script::failing(DnsError::NoData, later));
        backend->forward("empty", Script::found({}, later));
        walk.Button_DNSClick();
    } else {
        backend->reverse("10.0.0.5", Script::found(c.answer, later));
        backend->reverse("10.0.0.6", Script::failing(DnsError::NoData, later));
        backend->reverse("10.0.0.7", Script::found({}, later));
        walk.Button_RevDNSClick();
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(backend->heldCount(), 1);
        EXPECT_TRUE(walkingButtons());
        backend->release();
        settle();
    }
    EXPECT_TRUE(idleButtons());
    EXPECT_EQ(walk.dnsForward(), c.forward);

    EXPECT_EQ(lines, c.answer + QStringList{"NOT FOUND, ERROR #11004"});
    // The answers as typed values: the entry, what was asked of it, the answers and the code,
    // each told as it was taken and handed over in the same order.
    const auto purpose =
        c.forward ? LookupResult::Purpose::Forward : LookupResult::Purpose::Reverse;
    const LookupResults expected{
        {purpose, 1, entry(1).Id, c.forward ? "multi" : "10.0.0.5", c.answer, 0},
        {purpose, 2, entry(2).Id, c.forward ? "lost" : "10.0.0.6", {}, DnsError::NoData},
        {purpose, 3, entry(3).Id, c.forward ? "empty" : "10.0.0.7", {}, 0}};
    EXPECT_EQ(answered, expected);
    EXPECT_EQ(taken, expected);
    EXPECT_NE(entry(1).Id, entry(2).Id);
    TIPadr stored;
    stored.Id = entry(1).Id; // any identity; the rest is the list's line and the answer
    stored.IPName = QString::fromLatin1(c.storedName);
    stored.IPNumber = QString::fromLatin1(c.storedNumber);
    stored.Description = QStringLiteral(" kept");
    EXPECT_EQ(entry(1), stored);
    EXPECT_EQ(rowText(1, HostTableModel::IPNameColumn), stored.IPName);
    EXPECT_EQ(rowText(1, HostTableModel::IPNumberColumn), stored.IPNumber);
    for (const auto &[index, name, number] :
         {std::tuple{2, "lost", "10.0.0.6"}, std::tuple{3, "empty", "10.0.0.7"}}) {
        EXPECT_EQ(entry(index).IPName, QLatin1String(name));
        EXPECT_EQ(entry(index).IPNumber, QLatin1String(number));
        EXPECT_EQ(rowText(index, HostTableModel::IPNameColumn), QLatin1String(name));
        EXPECT_EQ(rowText(index, HostTableModel::IPNumberColumn), QLatin1String(number));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Walks, Direction,
    ::testing::Values(
        DirectionCase{true, {"10.1.1.1", "10.1.1.2", "10.1.1.3"}, "multi", "10.1.1.1"},
        DirectionCase{false, {"official.test", "alias1", "alias2"}, "official.test", "10.0.0.5"}),
    [](const ::testing::TestParamInfo<DirectionCase> &info) {
        return info.param.forward ? "DNS" : "RevDNS";
    });

TEST_F(DnsWalkTest, CancelDuringALookupEndsTheWalkWithOneLine)
{
    setList({"a", ";note", "b", "c"});
    backend->forward("a", Script::found({"10.0.0.1"}));
    backend->forward("b", Script::found({"10.0.0.2"}, Timing::Held));
    walk.Button_DNSClick();
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return backend->heldCount() == 1; }));
    EXPECT_EQ(backend->held().text, "b");
    EXPECT_EQ(walk.dnsIndex(), 3);
    events.clear();
    lines.clear();

    QObject::connect(&walk, &DnsWalk::cancelDnsEnabledChanged, &walk, [this](bool enabled) {
        events.append(QStringLiteral("cancel %1").arg(enabled));
    });
    QObject::connect(&walk, &DnsWalk::runningChanged, &walk, [this](bool running) {
        events.append(QStringLiteral("running %1").arg(running));
    });
    walk.Button_CancelDNSClick();
    // The walk is over before the abandoned lookup's line comes, and starts nothing after it.
    EXPECT_EQ(events, (QStringList{"cancel 0", "running 0", "> NOT FOUND, ERROR #10004", "clear"}));
    ASSERT_FALSE(answered.isEmpty());
    EXPECT_EQ(answered.last().errorCode, DnsError::Abandoned);
    EXPECT_EQ(answered.last().index, 3);
    EXPECT_TRUE(idleButtons());
    EXPECT_FALSE(walk.isRunning());
    EXPECT_EQ(walk.dnsIndex(), 1);

    // The late answer is dropped: nothing changes and nothing more is asked.
    backend->release();
    settle();
    EXPECT_EQ(lines, QStringList{"NOT FOUND, ERROR #10004"});
    EXPECT_EQ(entry(3).IPNumber, "b");
    EXPECT_EQ(rowText(3, HostTableModel::IPNumberColumn), "b");
    EXPECT_EQ(requestTexts(), (QStringList{"a", "b"}));
    EXPECT_EQ(entry(1).IPNumber, "10.0.0.1");
}

// A long run of answers inside the starts serves the window between frames: a Cancel DNS
// clicked meanwhile ends the walk there, with the lines so far shown and nothing more asked.
TEST_F(DnsWalkTest, CancelServedWhileALongRunOfDottedNamesIsWalkedEndsIt)
{
    constexpr int count = 20000;
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("010.1.%1.%2").arg(i / 256).arg(i % 256));
    setList(list);
    bool cancelPosted = false;
    QObject::connect(&walk, &DnsWalk::answersTaken, &walk, [this, &cancelPosted] {
        if (!std::exchange(cancelPosted, true))
            QMetaObject::invokeMethod(
                &walk, [this] { walk.Button_CancelDNSClick(); }, Qt::QueuedConnection);
    });

    walk.Button_DNSClick();
    EXPECT_TRUE(cancelPosted);
    EXPECT_TRUE(idleButtons());
    EXPECT_FALSE(walk.isRunning());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_LT(lines.size(), count) << "the walk went on after the cancel";
    EXPECT_EQ(
        lines.last(),
        QStringLiteral("10.1.%1.%2").arg((lines.size() - 1) / 256).arg((lines.size() - 1) % 256));
    const int next = static_cast<int>(lines.size()) + 1;
    EXPECT_EQ(entry(next - 1).IPNumber, lines.last());
    EXPECT_EQ(entry(next).IPNumber,
              QStringLiteral("010.1.%1.%2").arg((next - 1) / 256).arg((next - 1) % 256))
        << "an entry after the cancel was looked up";
    EXPECT_EQ(events.last(), "clear");
}

TEST_F(DnsWalkTest, CancelWhenIdleOnlySetsTheButtons)
{
    setList({"a", "b"});
    walk.Button_DNSClick();
    ASSERT_TRUE(finish());
    EXPECT_EQ(walk.dnsIndex(), 3);
    events.clear();
    lines.clear();

    walk.Button_CancelDNSClick();
    settle();
    EXPECT_TRUE(idleButtons());
    EXPECT_EQ(walk.dnsIndex(), 1);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(backend->requests.size(), 2);
}

// A start refused within the button's handling leaves the button's operation with its error;
// the walk then stands, Cancel DNS enabled and nothing pending, until Cancel DNS.
TEST_F(DnsWalkTest, RefusedFirstStartLeavesTheWalkStandingUntilCancel)
{
    setList({"a = " + QString(257, u'1'), "b = 10.0.0.2"});
    EXPECT_EQ(refusalOf([this] { walk.Button_RevDNSClick(); }),
              "ReverseDnsLookup: Invalid host name.");
    EXPECT_TRUE(walkingButtons());
    EXPECT_TRUE(walk.isRunning());
    EXPECT_FALSE(walk.WSocket().isLookupPending());
    EXPECT_EQ(events, QStringList{"focus"});

    // The disabled buttons do nothing.
    walk.Button_DNSClick();
    walk.Button_RevDNSClick();
    settle();
    EXPECT_TRUE(backend->requests.isEmpty());
    EXPECT_EQ(events, QStringList{"focus"});

    walk.Button_CancelDNSClick();
    EXPECT_TRUE(idleButtons());
    EXPECT_TRUE(lines.isEmpty()) << "nothing was pending, so nothing was abandoned";
}

// The same refusal, met while handling an answer from the background, is dropped.
TEST_F(DnsWalkTest, RefusedStartAfterABackgroundAnswerIsDropped)
{
    setList({"a = 10.0.0.1", "b = " + QString(300, u'2'), "c = 10.0.0.3"});
    backend->reverse("10.0.0.1", Script::found({"a.test"}));
    walk.Button_RevDNSClick();
    settle();
    EXPECT_EQ(lines, QStringList{"a.test"});
    EXPECT_EQ(events.last(), "select 1");
    EXPECT_TRUE(walkingButtons());
    EXPECT_FALSE(walk.WSocket().isLookupPending());
    EXPECT_EQ(backend->requests.size(), 1);

    walk.Button_CancelDNSClick();
    EXPECT_TRUE(idleButtons());
    EXPECT_EQ(lines, QStringList{"a.test"});
}

// Answers that come inside the start calls take the walk on within the button's handling, up
// to the host whose start the system refuses; that error leaves the button's operation.
TEST_F(DnsWalkTest, RefusalAfterAtOnceAnswersLeavesTheButtonsOperation)
{
    setList({"10.0.0.1", "10.0.0.2", "named", "10.0.0.4"});
    backend->forward("named", Script::refused(12));
    EXPECT_EQ(refusalOf([this] { walk.Button_DNSClick(); }),
              "named: can't start DNS lookup, error #12");
    EXPECT_EQ(lines, (QStringList{"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(events.last(), "select 2");
    EXPECT_EQ(walk.dnsIndex(), 3);
    EXPECT_TRUE(walkingButtons());
    walk.Button_CancelDNSClick();
    EXPECT_TRUE(idleButtons());
}

// A reverse lookup of a number that is a name fails like any other and changes nothing.
TEST_F(DnsWalkTest, ReverseOfANameFailsAndKeepsTheEntry)
{
    setList({"hostname", "b = 10.0.0.2"});
    backend->reverse("10.0.0.2", Script::found({"b.test"}));
    walk.Button_RevDNSClick();
    ASSERT_TRUE(finish());
    EXPECT_EQ(lines, (QStringList{"NOT FOUND, ERROR #11001", "b.test"}));
    EXPECT_EQ(entry(1).IPName, "hostname");
    EXPECT_EQ(entry(1).IPNumber, "hostname");
    EXPECT_EQ(rowText(1, HostTableModel::IPNameColumn), "hostname");
    EXPECT_EQ(entry(2).IPName, "b.test");
    EXPECT_EQ(requestTexts(), QStringList{"10.0.0.2"}) << "a name is not asked of the system";
}

// Dotted names complete inside their start calls: the whole list is walked within the click,
// on a stack that does not grow with the entries (a call level per entry would take several
// megabytes here, more than the stack has).
TEST_F(DnsWalkTest, LongRunOfDottedNamesCompletesInsideTheClickOnAFlatStack)
{
    constexpr int count = 20000;
    QStringList list;
    list.reserve(count + 2);
    list.append(QStringLiteral(";generated"));
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("010.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256));
    list.append(QStringLiteral(";end"));
    setList(list);

    quintptr lowest = ~quintptr(0);
    quintptr highest = 0;
    QObject::connect(&rows, &HostTableModel::dataChanged, &walk, [&] {
        const char here = 0;
        const auto at = reinterpret_cast<quintptr>(&here);
        lowest = std::min(lowest, at);
        highest = std::max(highest, at);
    });

    walk.Button_DNSClick();
    EXPECT_TRUE(idleButtons()) << "the walk ended inside the click";
    EXPECT_TRUE(backend->requests.isEmpty());
    ASSERT_EQ(lines.size(), count);
    ASSERT_NE(highest, 0u) << "every entry's row changed";
    EXPECT_LT(highest - lowest, quintptr(16 * 1024));
    EXPECT_EQ(lines.first(), "10.0.0.0");
    EXPECT_EQ(lines.last(),
              QStringLiteral("10.0.%1.%2").arg((count - 1) / 256).arg((count - 1) % 256));
    EXPECT_EQ(entry(count + 1).IPNumber, lines.last());
    EXPECT_EQ(entry(count + 1).IPName,
              QStringLiteral("010.0.%1.%2").arg((count - 1) / 256).arg((count - 1) % 256));
    EXPECT_EQ(rowText(count + 1, HostTableModel::IPNumberColumn), lines.last());
    // The window gets the lines in order and a selection now and then as the walk goes (once
    // a frame), not a selection per entry, and the end's clearing last.
    const auto selections = std::count_if(events.begin(), events.end(), [](const QString &event) {
        return event.startsWith(QStringLiteral("select "));
    });
    EXPECT_LT(selections, count / 100);
    EXPECT_EQ(events.count(), 1 + count + selections + 1);
    EXPECT_EQ(events.first(), "focus");
    EXPECT_EQ(events.last(), "clear");
}

// A name is asked for its IPv6 addresses first when its entry holds an IPv6 address, or for
// every name when that is preferred; otherwise for its IPv4 ones first.
TEST_F(DnsWalkTest, AsksNamesForTheFamilyOfTheirEntryOrThePreferredOne)
{
    backend->otherwise(Script::found({QStringLiteral("10.0.0.9")}));
    setList({"four = 10.0.0.1", "six = 2001:db8::1", "name"});
    for (const bool prefer : {false, true}) {
        backend->requests.clear();
        walk.setPreferIPv6(prefer);
        walk.Button_DNSClick();
        ASSERT_TRUE(finish());
        QList<bool> asked;
        for (const LookupRequest &request : backend->requests)
            asked.append(request.ipv6);
        // The first walk wrote 10.0.0.9 into every entry.
        const QList<bool> expected =
            prefer ? QList<bool>{true, true, true} : QList<bool>{false, true, false};
        EXPECT_EQ(asked, expected);
    }
}

} // namespace
