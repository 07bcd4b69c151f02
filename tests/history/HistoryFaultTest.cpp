// Faults of the history's file: a folder that cannot be written, a file another program holds
// locked, a full disk, a damaged file (found at the start, or damaged while it is written) and
// a writer killed in the middle of a batch. Pinging (here: queueing) goes on, the history
// pauses with a message and resumes, what was stored before stays whole, and the visits that
// a long pause could not keep are counted and kept as a gap.
#include "HistoryProbe.h"
#include "history/HistoryStore.h"
#include "history/HistoryTiers.h"
#include "support/RowName.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

using State = HistoryStatus::State;

constexpr qint64 T0 = 1710028800000;
const HostKey a{QStringLiteral("a"), QStringLiteral("198.18.1.10"), 0};
// First seen while the file cannot take it, named by its list entry as the window names hosts.
const HostKey b{QStringLiteral("b"), QStringLiteral("198.18.1.11"), 0};
constexpr quint64 EntryOfB = 2;

HistoryStore::Options quick()
{
    HistoryStore::Options options;
    options.flushMs = 50;
    options.retryMs = 200;
    options.clock = [] { return T0 + HistoryTiers::HourMs; };
    return options;
}

// A store recording into path, as a run of the program starts one.
std::unique_ptr<HistoryStore> openStore(const QString &path,
                                        const HistoryStore::Options &options = quick())
{
    auto store = std::make_unique<HistoryStore>(options);
    store->setPath(path);
    store->setRecording(true);
    return store;
}

struct FaultRow
{
    const char *name;
    bool needsRoot;   // it mounts a file system of its own
    bool whileOpen;   // the fault comes while the file is open, else before a restart
    const char *says; // what the paused message says
    // Brings the fault about over the file at path; what it returns ends the fault.
    std::function<std::function<void()>(const QString &path)> make;
};

void PrintTo(const FaultRow &row, std::ostream *out)
{
    *out << row.name;
}

class HistoryFault : public ::testing::TestWithParam<FaultRow>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        dir = folder.filePath(QStringLiteral("history"));
        ASSERT_TRUE(QDir().mkpath(dir));
        if (GetParam().needsRoot) {
            if (::geteuid() != 0)
                GTEST_SKIP() << "a small file system of its own needs root";
            ASSERT_TRUE(
                runProgram(QStringLiteral("mount"),
                           {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                            QStringLiteral("size=1m"), QStringLiteral("vexmar-history"), dir}));
            mounted = true;
        }
    }
    void TearDown() override
    {
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (mounted)
            runProgram(QStringLiteral("umount"), {dir});
    }
    QString path() const { return dir + QStringLiteral("/history.db"); }
    std::unique_ptr<HistoryStore> open(const HistoryStore::Options &options = quick())
    {
        return openStore(path(), options);
    }
    // Opens the store, writes the visits before it, and brings the row's fault about, over
    // the open file or before the store opens it again: what it gives back ends the fault.
    std::function<void()> startFault(std::unique_ptr<HistoryStore> &store, int before,
                                     const HistoryStore::Options &options = quick());

    QTemporaryDir folder;
    QString dir;
    bool mounted = false;
};

// Visit i of the test comes at this time: a second apart, so that five share a row, and the
// batches that fail hold visits 50 and 51, in the middle of the row of visits 48 to 52.
qint64 visitTime(int i)
{
    return T0 + 2000 + i * 1000;
}

// Every visit of first..last once, in the row of its five seconds that began at or before it
// (a reopened file starts a new row where the last one could have been joined).
void expectEachVisitOnce(const QList<StoredSample> &rows, int first, int last)
{
    int visit = first;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const HistorySample &row = rows[r].sample;
        ASSERT_LE(visit, last);
        ASSERT_EQ(row.atMs, visitTime(visit)) << "row " << r;
        const qint64 rowEnd =
            Rollup::intervalStart(row.atMs, HistoryTiers::VisitRowMs) + HistoryTiers::VisitRowMs;
        const qint64 end = r + 1 < rows.size() ? qMin(rowEnd, rows[r + 1].sample.atMs) : rowEnd;
        int in = 0;
        for (; visit <= last && visitTime(visit) < end; ++visit)
            ++in;
        EXPECT_EQ(row.visits, in) << "row " << r;
        EXPECT_EQ(row.requests, 4 * in) << "row " << r;
        EXPECT_EQ(row.sumMs, 8 * in) << "row " << r;
    }
    EXPECT_EQ(visit, last + 1);
}

// Visits first..last-1 of both hosts, as a pass of the list queues them.
void queueBoth(HistoryStore &store, int first, int last)
{
    for (int i = first; i < last; ++i) {
        store.queueVisit(a, sampleAt(visitTime(i)));
        store.queueVisit(b, sampleAt(visitTime(i)), EntryOfB);
    }
}

std::function<void()> HistoryFault::startFault(std::unique_ptr<HistoryStore> &store, int before,
                                               const HistoryStore::Options &options)
{
    store = open(options);
    for (int i = 0; i < before; ++i)
        store->queueVisit(a, sampleAt(visitTime(i)));
    EXPECT_TRUE(waitWritten(*store));
    if (!GetParam().whileOpen)
        store = nullptr;
    std::function<void()> end = GetParam().make(path());
    if (!GetParam().whileOpen)
        store = open(options);
    return end;
}

// Fills the file system of filler in pieces up to its end (bounded: the tests' is 1 MB).
void fillUp(const QString &filler)
{
    QFile fill(filler);
    EXPECT_TRUE(fill.open(QIODevice::WriteOnly));
    const QByteArray piece(4096, 'x');
    for (int i = 0; i < 1024 && fill.write(piece) == piece.size() && fill.flush(); ++i) {
    }
}

TEST_P(HistoryFault, TheHistoryPausesWithAMessageAndResumesWithNothingLost)
{
    const FaultRow &row = GetParam();
    std::unique_ptr<HistoryStore> store;
    std::function<void()> end = startFault(store, 50);
    ASSERT_TRUE(store);
    // Visits go on coming while the file cannot take them, of a known host and a new one.
    queueBoth(*store, 50, 52);
    store->flushSoon();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return store->status().state == State::Paused; }));
    EXPECT_TRUE(store->status().message.contains(QLatin1String(row.says)))
        << store->status().message.toStdString();
    EXPECT_TRUE(store->status().message.contains(QStringLiteral("Pinging goes on")));

    end();
    queueBoth(*store, 52, 70);
    ASSERT_TRUE(waitWritten(*store, 15000));
    EXPECT_EQ(store->status().state, State::Recording);
    store = nullptr;

    HistoryProbe probe(path());
    EXPECT_EQ(probe.integrity().toStdString(), "ok");
    // The visits of before, of the pause and of after, each once: the batches that failed
    // joined rows that were there before them, and did not when written again.
    expectEachVisitOnce(probe.samples(a), 0, 69);
    // The new host's row made by a batch that did not commit is made again by the next.
    expectEachVisitOnce(probe.samples(b), 50, 69);
}

const FaultRow faultRows[] = {
    {"folder read-only", false, false, "cannot be written",
     [](const QString &path) -> std::function<void()> {
         const QString dir = QFileInfo(path).absolutePath();
         QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
         return [dir] {
             QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         };
     }},
    {"file locked by another program", false, true, "locked by another program",
     [](const QString &path) -> std::function<void()> {
         auto holder = std::make_shared<LockHolder>(path);
         EXPECT_TRUE(holder->holds());
         return [holder] { holder->release(); };
     }},
    {"disk full", true, true, "History paused",
     [](const QString &path) -> std::function<void()> {
         const QString filler = QFileInfo(path).absolutePath() + QStringLiteral("/filler");
         fillUp(filler);
         return [filler] { QFile::remove(filler); };
     }},
};
// A pause longer than the queue's room: the oldest visits are dropped, counted with their
// span, and the file keeps that span as a gap once it can be written again.
TEST_P(HistoryFault, VisitsAPauseCouldNotKeepAreToldWithTheirSpanAndKeptAsAGap)
{
    HistoryStore::Options options = quick();
    options.maxPending = 16;
    std::unique_ptr<HistoryStore> store;
    std::function<void()> end = startFault(store, 10, options);
    ASSERT_TRUE(store);

    // Forty visits while the file cannot take them, each waiting on its own (no entry).
    for (int i = 10; i < 50; ++i)
        store->queueVisit(a, sampleAt(visitTime(i)));
    store->flushSoon();
    ASSERT_TRUE(TestSupport::pumpUntil(
        [&] { return store->status().state == State::Paused && !store->status().lost.isEmpty(); }));
    const HistoryGap lost = store->status().lost;
    // The oldest went, the newest wait: at most the queue's room of them.
    EXPECT_GE(lost.visits, 40 - 16);
    EXPECT_EQ(lost.fromMs, visitTime(10));
    EXPECT_EQ(lost.toMs, visitTime(10 + int(lost.visits) - 1));
    EXPECT_EQ(store->status().dropped, lost.visits);
    EXPECT_EQ(store->droppedVisits(), lost.visits);

    end();
    ASSERT_TRUE(waitWritten(*store, 15000));
    EXPECT_EQ(store->status().state, State::Recording);
    // Told after the pause too, not only while it lasted.
    EXPECT_EQ(store->status().lost, lost);
    store = nullptr;

    HistoryProbe probe(path());
    EXPECT_EQ(probe.integrity().toStdString(), "ok");
    EXPECT_EQ(probe.scalar(QStringLiteral("SELECT sum(visits) FROM visits")), 50 - lost.visits);
    EXPECT_EQ(probe.scalar(QStringLiteral("SELECT count(*) FROM visits WHERE at >= %1 AND at <= %2")
                               .arg(lost.fromMs)
                               .arg(lost.toMs)),
              0);
    EXPECT_EQ(probe.count(QStringLiteral("gaps")), 1);
    EXPECT_EQ(probe.scalar(QStringLiteral("SELECT from_ms FROM gaps")), lost.fromMs);
    EXPECT_EQ(probe.scalar(QStringLiteral("SELECT to_ms FROM gaps")), lost.toMs);
    EXPECT_EQ(probe.scalar(QStringLiteral("SELECT visits FROM gaps")), lost.visits);
}

// A batch goes in parts; when the disk fills between two of them, the parts that committed
// stay, and the rest is written once when there is room again.
INSTANTIATE_TEST_SUITE_P(Faults, HistoryFault, ::testing::ValuesIn(faultRows),
                         TestSupport::NamedRow());

TEST(HistoryParts, AFaultInALaterPartKeepsTheEarlierPartsAndWritesTheRestOnce)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small file system of its own needs root";
    QTemporaryDir folder;
    const QString dir = folder.filePath(QStringLiteral("history"));
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(runProgram(QStringLiteral("mount"),
                           {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                            QStringLiteral("size=1m"), QStringLiteral("vexmar-history"), dir}));
    const std::shared_ptr<void> unmount(
        nullptr, [dir](void *) { runProgram(QStringLiteral("umount"), {dir}); });
    const QString path = dir + QStringLiteral("/history.db");
    const QString filler = dir + QStringLiteral("/filler");
    std::atomic<int> armed{-1}; // parts to go before the disk fills; -1: never
    HistoryStore::Options options = quick();
    options.partVisits = 1;
    options.beforeCommit = [&](int) {
        if (armed.load() >= 0 && armed.fetch_sub(1) == 0)
            fillUp(filler);
    };
    auto store = std::make_unique<HistoryStore>(options);
    store->setPath(path);
    store->setRecording(true);
    for (int i = 0; i < 50; ++i)
        store->queueVisit(a, sampleAt(visitTime(i)));
    ASSERT_TRUE(waitWritten(*store));

    // The second part of the next batch fills the disk before its commit.
    armed = 1;
    queueBoth(*store, 50, 52);
    store->flushSoon();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return store->status().state == State::Paused; }));
    EXPECT_LT(armed.load(), 0) << "the disk filled in the second part";
    QFile::remove(filler);
    queueBoth(*store, 52, 70);
    ASSERT_TRUE(waitWritten(*store, 15000));
    EXPECT_EQ(store->status().state, State::Recording);
    store = nullptr;

    HistoryProbe probe(path);
    EXPECT_EQ(probe.integrity().toStdString(), "ok");
    expectEachVisitOnce(probe.samples(a), 0, 69);
    expectEachVisitOnce(probe.samples(b), 50, 69);
}

TEST(HistoryDamage, ADamagedFileIsKeptAsItWasAndANewOneStarted)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("history.db"));
    const QByteArray damaged = QByteArray("SQLite format 3") + QByteArray(4081, '\x5a');
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    auto store = openStore(path);
    store->queueVisit(a, sampleAt(T0));
    ASSERT_TRUE(waitWritten(*store));
    EXPECT_EQ(store->status().state, State::Recording);
    EXPECT_TRUE(store->status().message.contains(QStringLiteral("damaged")));

    const QStringList aside =
        QDir(folder.path()).entryList({QStringLiteral("history.db.damaged-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(folder.filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    HistoryProbe probe(path);
    EXPECT_EQ(probe.integrity().toStdString(), "ok");
    EXPECT_EQ(probe.samples(a).size(), 1);
}

struct DamageRow
{
    const char *name;
    bool visitsCome; // visits come meanwhile; else the writer's periodic look finds it
    // Damages the file at path in place while the writer has it open.
    std::function<void(const QString &path)> damage;
};

void PrintTo(const DamageRow &row, std::ostream *out)
{
    *out << row.name;
}

class HistoryDamageWhileOpen : public ::testing::TestWithParam<DamageRow>
{};

// A file damaged under the writer, as a user's tool, a full disk or another program would
// leave it: the next write or look finds it, tells it at once, sets the file aside as it was
// left and goes on in a new one with the visits that were waiting.
TEST_P(HistoryDamageWhileOpen, IsSetAsideAsItWasLeftAndTheVisitsGoOnInANewFile)
{
    const DamageRow &row = GetParam();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("history.db"));
    auto store = openStore(path);
    for (int i = 0; i < 50; ++i)
        store->queueVisit(a, sampleAt(visitTime(i)));
    ASSERT_TRUE(waitWritten(*store));
    // The file holds its pages, and the log those of the last visits, when the damage comes.
    ASSERT_TRUE(HistoryProbe(path).checkpoint());
    for (int i = 50; i < 55; ++i)
        store->queueVisit(a, sampleAt(visitTime(i)));
    ASSERT_TRUE(waitWritten(*store));

    // Told at once: no pause on the way to the new file.
    QStringList paused;
    QObject::connect(store.get(), &HistoryStore::statusChanged, [&](const HistoryStatus &status) {
        if (status.state == State::Paused)
            paused << status.message;
    });
    row.damage(path);
    const QByteArray left = contentOf(path);
    if (row.visitsCome) {
        queueBoth(*store, 55, 57);
        store->flushSoon();
    }
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return !store->status().keptAs.isEmpty(); }))
        << store->status().message.toStdString();
    const HistoryStatus told = store->status();
    EXPECT_EQ(told.state, State::Recording);
    EXPECT_TRUE(paused.isEmpty()) << paused.join(u'\n').toStdString();
    EXPECT_TRUE(told.message.startsWith(
        QStringLiteral("The history file was damaged; it was kept as %1 and a new one was "
                       "started.")
            .arg(QFileInfo(told.keptAs).fileName())))
        << told.message.toStdString();
    EXPECT_TRUE(
        QFileInfo(told.keptAs).fileName().startsWith(QStringLiteral("history.db.damaged-")));
    // Nothing more went into it: a checkpoint of its log would have filled what was cut off.
    EXPECT_EQ(contentOf(told.keptAs), left);

    // Writing goes on in the new file, with the visits that waited when it was found.
    const int first = row.visitsCome ? 55 : 57;
    queueBoth(*store, 57, 70);
    ASSERT_TRUE(waitWritten(*store));
    EXPECT_EQ(store->status().state, State::Recording);
    store = nullptr;
    HistoryProbe probe(path);
    EXPECT_EQ(probe.integrity().toStdString(), "ok");
    expectEachVisitOnce(probe.samples(a), first, 69);
    expectEachVisitOnce(probe.samples(b), first, 69);
}

const DamageRow damageRows[] = {
    {"cut to nothing", true, [](const QString &path) { ASSERT_TRUE(cutTo(path, 0)); }},
    {"cut to its first page", true, [](const QString &path) { ASSERT_TRUE(cutTo(path, 4096)); }},
    {"its last page cut off", true,
     [](const QString &path) {
         ASSERT_GT(QFileInfo(path).size(), 4096);
         ASSERT_TRUE(cutTo(path, QFileInfo(path).size() - 4096));
     }},
    {"its header overwritten", true,
     [](const QString &path) { ASSERT_TRUE(overwrite(path, 0, QByteArray(100, 'x'))); }},
    // The header stays sound: SQLite's fault on the write, and its quick check, tell it. The
    // other program's own write first makes the writer read the file anew, not its cache.
    {"a table overwritten by another program", true,
     [](const QString &path) {
         qint64 root = 0;
         {
             HistoryProbe other(path);
             other.scalar(QStringLiteral("CREATE TABLE IF NOT EXISTS other(x)"));
             ASSERT_TRUE(other.checkpoint());
             root = other.scalar(
                 QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'visits'"));
         }
         ASSERT_GT(root, 1);
         ASSERT_TRUE(overwrite(path, (root - 1) * 4096, QByteArray(4096, '\x5a')));
     }},
    {"cut to nothing while no visits come", false,
     [](const QString &path) { ASSERT_TRUE(cutTo(path, 0)); }},
};
INSTANTIATE_TEST_SUITE_P(Damages, HistoryDamageWhileOpen, ::testing::ValuesIn(damageRows),
                         TestSupport::NamedRow());

TEST(HistoryKill, AWriterKilledMidBatchLeavesASoundFileThatLosesOnlyItsLastBatch)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("history.db"));
    QProcess child;
    child.start(QStringLiteral(VEXMAR_HISTORY_CHILD), {path, QStringLiteral("2000000")});
    ASSERT_TRUE(child.waitForStarted(5000));
    // Killed once a good many batches are in, while it goes on writing.
    quint64 written = 0;
    QByteArray out;
    TestSupport::pumpUntil(
        [&] {
            child.waitForReadyRead(20);
            out += child.readAllStandardOutput();
            for (qsizetype end = out.indexOf('\n'); end >= 0; end = out.indexOf('\n')) {
                const QByteArray line = out.left(end);
                out.remove(0, end + 1);
                if (line.startsWith("written "))
                    written = line.mid(8).toULongLong();
            }
            return written >= 5000;
        },
        20000);
    child.kill();
    ASSERT_TRUE(child.waitForFinished(5000));
    ASSERT_GE(written, 5000u);

    HistoryProbe probe(path);
    EXPECT_EQ(probe.integrity().toStdString(), "ok");
    // Every batch it reported is there; the one it was writing may be lost, or in.
    EXPECT_GE(quint64(probe.scalar(QStringLiteral("SELECT sum(visits) FROM visits"))), written);

    // A new run takes the file up again.
    auto store = openStore(path);
    store->queueVisit(a, sampleAt(T0));
    ASSERT_TRUE(waitWritten(*store));
    EXPECT_EQ(store->status().state, State::Recording);
}

} // namespace
