// The recorder: which key each host of the list gets, and that a host keeps its history over
// a reload and a restart, while a removed host keeps its rows but leaves the list's keys.
#include "HistoryProbe.h"
#include "history/History.h"
#include "history/HistoryTiers.h"
#include "iplist/ListText.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks how hosts are told apart in the history, by name, number and occurrence, and that this
// key leads back to the same rows later. Each Run joins a list to a history on a file; the test
// parses a list into it, publishes visits and asks for keys by position. Two Runs one after the
// other on the same path play a restart, and a probe then reads what the file holds.
constexpr qint64 T0 = 1710028800000;

class HistoryRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // A run of the program: a list, its history, some visits.
    struct Run
    {
        explicit Run(const QString &path)
        {
            HistoryStore::Options options;
            options.flushMs = 50;
            // The clock stands still one hour after T0, so the visits are too young to be rolled
            // up and stay single rows.
            options.clock = [] { return T0 + HistoryTiers::HourMs; };
            history = std::make_unique<History>(hosts, options);
            history->setPath(path);
        }
        void visit(int index, qint64 atMs, int good = 4)
        {
            HostVisit visit;
            visit.requests = 4;
            visit.good = good;
            visit.bad = 4 - good;
            visit.minMs = good > 0 ? 1 : -1;
            visit.maxMs = good > 0 ? 2 : -1;
            visit.sumMs = good;
            visit.whenMs = atMs;
            hosts.publishVisit(index, visit);
        }
        // Goes through the entry's Id, so the answer is for whichever host holds that position
        // now; after a reload that may be another one.
        HostKey key(int index) const { return history->recorder().keyOf(hosts.entry(index).Id); }
        // Declared before the history, which refers to it, and so destroyed after it.
        HostList hosts;
        std::unique_ptr<History> history;
    };

    QString path() const { return folder.filePath(QStringLiteral("history.db")); }
    QTemporaryDir folder;
};

TEST_F(HistoryRecorderTest, EachEntryOfANameAndNumberIsAHostOfItsOwn)
{
    Run run(path());
    // The comment line takes position 1, so the hosts start at 2. The last line has no number of
    // its own, and its name serves as both.
    ParseInput({QStringLiteral("; comment"), QStringLiteral("a = 198.18.1.10"),
                QStringLiteral("b = 198.18.1.11"), QStringLiteral("a = 198.18.1.10"),
                QStringLiteral("a")},
               run.hosts);
    EXPECT_EQ(run.key(1), HostKey{});
    EXPECT_EQ(run.key(2), (HostKey{QStringLiteral("a"), QStringLiteral("198.18.1.10"), 0}));
    EXPECT_EQ(run.key(3), (HostKey{QStringLiteral("b"), QStringLiteral("198.18.1.11"), 0}));
    // The same name and number came before at position 2, so this is occurrence 1.
    EXPECT_EQ(run.key(4), (HostKey{QStringLiteral("a"), QStringLiteral("198.18.1.10"), 1}));
    // The name is the same but the number differs, so the count starts again at 0.
    EXPECT_EQ(run.key(5), (HostKey{QStringLiteral("a"), QStringLiteral("a"), 0}));
}

TEST_F(HistoryRecorderTest, AReloadKeepsTheKeysOfTheHostsItKeeps)
{
    Run run(path());
    ParseInput({QStringLiteral("a = 198.18.1.10"), QStringLiteral("b = 198.18.1.11"),
                QStringLiteral("a = 198.18.1.10")},
               run.hosts);
    // The second a, occurrence 1, which has to survive the reload at another position.
    const HostKey secondA = run.key(3);
    // A lookup renames b; the reload finds b under its new name and keeps it.
    run.hosts.setIPName(2, QStringLiteral("b.lab.test"));
    const HostKey b = run.key(2);
    // The new list puts c in front and adds a third a, so a key that followed the position would
    // be wrong for the hosts kept.
    ParseInput({QStringLiteral("c = 198.18.1.12"), QStringLiteral("b.lab.test = 198.18.1.11"),
                QStringLiteral("a = 198.18.1.10"), QStringLiteral("a = 198.18.1.10"),
                QStringLiteral("a = 198.18.1.10")},
               run.hosts);
    EXPECT_EQ(run.key(2), b) << "kept over the reload, with the name it was first seen by";
    EXPECT_EQ(run.key(3).occurrence, 0);
    EXPECT_EQ(run.key(4), secondA);
    // A third a is new and takes the occurrence no kept one has.
    EXPECT_EQ(run.key(5).occurrence, 2);
    EXPECT_EQ(run.key(1).name, QStringLiteral("c"));
}

TEST_F(HistoryRecorderTest, AHostKeepsItsHistoryOverAReloadAndARestart)
{
    const QStringList list{QStringLiteral("a = 198.18.1.10"), QStringLiteral("b = 198.18.1.11"),
                           QStringLiteral("c = 198.18.1.12")};
    HostKey a, b;
    {
        // The block ends this Run and closes its file before the next one opens it.
        Run run(path());
        ParseInput(list, run.hosts);
        a = run.key(1);
        b = run.key(2);
        run.visit(1, T0);
        run.visit(2, T0 + 1);
        // Reloaded without b: b leaves the list but keeps its rows.
        const quint64 bId = run.hosts.entry(2).Id;
        // From here position 2 is c, which is why b's Id was taken first.
        ParseInput({list[0], list[2]}, run.hosts);
        EXPECT_EQ(run.hosts.hostCount(), 2);
        EXPECT_EQ(run.key(1), a);
        EXPECT_TRUE(run.history->recorder().keyOf(bId).isNull());
        // One row's length after the first visit, so it gets a row of its own instead of being
        // summed into that one. Its 2 good replies mark it for the check below.
        run.visit(1, T0 + HistoryTiers::VisitRowMs, 2);
        ASSERT_TRUE(waitWritten(run.history->store()));
    }
    Run again(path());
    ParseInput(list, again.hosts);
    EXPECT_EQ(again.key(1), a);
    // b was gone when the first Run ended, yet the same name, number and occurrence give the same
    // key, so its old row is found again.
    EXPECT_EQ(again.key(2), b);
    again.visit(1, T0 + 2 * HistoryTiers::VisitRowMs);
    ASSERT_TRUE(waitWritten(again.history->store()));
    HistoryProbe probe(path());
    // Rows at T0 and one and two row lengths later: two from the first Run, one from the second.
    EXPECT_EQ(probe.samples(a).size(), 3);
    EXPECT_EQ(probe.samples(a).value(1).sample.good, 2);
    EXPECT_EQ(probe.samples(b).size(), 1);
    EXPECT_EQ(probe.integrity().toStdString(), "ok");
}

TEST_F(HistoryRecorderTest, SwitchedOffNoVisitIsKeptAndNoFileIsMade)
{
    Run run(path());
    ParseInput({QStringLiteral("a = 198.18.1.10")}, run.hosts);
    run.history->recorder().setEnabled(false);
    run.visit(1, T0);
    EXPECT_FALSE(run.history->store().isRecording());
    EXPECT_EQ(run.history->store().lastQueued(), 0u);
    // Ending the history is when anything still queued would be written, so the file is looked for
    // only afterwards.
    run.history.reset();
    EXPECT_FALSE(QFile::exists(path()));
}

} // namespace
