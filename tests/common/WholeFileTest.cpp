// A file written whole or not at all: a write cut short in any of its pieces, a folder that
// cannot take the temporary and a writer given up leave the old file as it was and say why;
// a complete file replaces the old one and keeps its mode and its links.
#include "common/WholeFile.h"
#include "common/TempFileTest.h"
#include "support/RowName.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using WholeFileTest = TempFileTest;

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

struct CutCase
{
    const char *name;
    int pieces;    // writes of the file
    int pieceSize; // bytes each
};

class CutShort : public WholeFileTest, public ::testing::WithParamInterface<CutCase>
{};

// The file-size limit cuts a write as a full disk does: the system takes what fits and answers
// the rest with an error, which holds for root too.
TEST_P(CutShort, KeepsTheOldFileAndSaysWhy)
{
    const CutCase &c = GetParam();
    put(path("out.csv"), "old\r\n");
    WholeFile file(path("out.csv"));
    ASSERT_TRUE(file.open()) << file.errorString().toStdString();
    bool allWritten = true;
    {
        FileSizeLimit limit(8192);
        ASSERT_TRUE(limit.isSet());
        for (int i = 0; i < c.pieces; ++i)
            allWritten = file.write(QByteArray(c.pieceSize, char('a' + i % 26))) && allWritten;
    }
    EXPECT_FALSE(allWritten);
    EXPECT_TRUE(file.failed());
    EXPECT_EQ(file.errorString(), QStringLiteral("File too large"));
    EXPECT_FALSE(file.write("more")) << "no write after the first failure";
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.errorString(), QStringLiteral("File too large")) << "the first reason stays";
    EXPECT_EQ(get(path("out.csv")), QByteArray("old\r\n"));
    EXPECT_EQ(filesIn(m_dir.path()), QStringList{QStringLiteral("out.csv")})
        << "the temporary is gone at once";
}

INSTANTIATE_TEST_SUITE_P(Table, CutShort,
                         ::testing::Values(CutCase{"one write beyond the limit", 1, 20000},
                                           CutCase{"a write that crosses the limit in its middle",
                                                   3, 3000},
                                           CutCase{"many small writes", 4000, 3}),
                         TestSupport::NamedRow());

TEST_F(WholeFileTest, ACompleteFileReplacesTheOldOneAndKeepsItsMode)
{
    put(path("out.csv"), "old\r\n");
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path("out.csv"), mode));
    {
        WholeFile file(path("out.csv"));
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("a,b\r\n"));
        ASSERT_TRUE(file.write(QByteArray(100000, 'x')));
        EXPECT_EQ(get(path("out.csv")), QByteArray("old\r\n")) << "not before the commit";
        ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
        EXPECT_FALSE(file.failed());
    }
    EXPECT_EQ(get(path("out.csv")), "a,b\r\n" + QByteArray(100000, 'x'));
    EXPECT_EQ(QFileInfo(path("out.csv")).permissions() & 0x7077, mode);
    EXPECT_EQ(filesIn(m_dir.path()), QStringList{QStringLiteral("out.csv")});
}

TEST_F(WholeFileTest, ALinkKeepsPointingAtTheFileItNames)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("real")));
    put(path("real/list.IP"), "old\r\n");
    ASSERT_TRUE(QFile::link(path("real/list.IP"), path("link.IP")));
    QString reason;
    ASSERT_TRUE(WholeFile::writeAll(path("link.IP"), "new\r\n", &reason)) << reason.toStdString();
    EXPECT_TRUE(QFileInfo(path("link.IP")).isSymLink());
    EXPECT_EQ(get(path("real/list.IP")), QByteArray("new\r\n"));
}

TEST_F(WholeFileTest, AFolderThatCannotTakeTheFileIsToldAtTheOpen)
{
    WholeFile file(path("no/such/folder/out.csv"));
    EXPECT_FALSE(file.open());
    EXPECT_TRUE(file.failed());
    EXPECT_FALSE(file.errorString().isEmpty());
    EXPECT_FALSE(file.write("x"));
    EXPECT_FALSE(file.commit());
    QString reason;
    EXPECT_FALSE(WholeFile::writeAll(path("no/such/folder/out.csv"), "x", &reason));
    EXPECT_EQ(reason, file.errorString());
}

TEST_F(WholeFileTest, AFileGivenUpLeavesTheOldOneAndNoTemporary)
{
    put(path("out.json"), "{}\n");
    {
        WholeFile file(path("out.json"));
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("{\"half\":"));
    }
    {
        WholeFile file(path("out.json"));
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("[1,"));
        file.cancel();
        EXPECT_FALSE(file.commit()) << "a cancelled file is not committed later";
    }
    EXPECT_EQ(get(path("out.json")), QByteArray("{}\n"));
    EXPECT_EQ(filesIn(m_dir.path()), QStringList{QStringLiteral("out.json")});
}

} // namespace
