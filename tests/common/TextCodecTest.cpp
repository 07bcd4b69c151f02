// Bytes of list and settings files to lines and back: the encodings, the line breaks, files
// that are no text, and writes that fail.
#include "common/TextCodec.h"

#include "TempFileTest.h"
#include "support/RowName.h"
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TextCodec::Encoding;

// Checks the way from file bytes to lines and back. Tables drive the decoding and the splitting of
// text in memory; the later tests go through real files in a temporary folder. Reading tries the
// stricter encodings first and falls back to Windows-1252, while writing gives UTF-8 with CR LF.
// Failures must leave a message that names the file, and a failed write must leave the old file as
// it was.
struct DecodeCase
{
    const char *name;
    QByteArray bytes;
    QString text;
    Encoding encoding;
};

// GoogleTest finds this by the type's namespace, so it has to stay beside DecodeCase. A failed row
// then prints its name instead of a dump of the struct.
void PrintTo(const DecodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class Decode : public ::testing::TestWithParam<DecodeCase>
{};

TEST_P(Decode, TakesUtf8WhenValidElseWindows1252)
{
    const TextCodec::Decoded decoded = TextCodec::decode(GetParam().bytes);
    EXPECT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_EQ(decoded.text, GetParam().text);
    EXPECT_EQ(decoded.encoding, GetParam().encoding);
}

// One invalid sequence turns the whole text to Windows-1252: C0 80 78 is an overlong form and
// reads as three characters, U+00C0, U+20AC and x. Some literals are split because a hex escape
// would swallow a following letter such as a, and those with zero bytes give their length because
// a plain literal would end at the first one.
INSTANTIATE_TEST_SUITE_P(
    Table, Decode,
    ::testing::Values(
        DecodeCase{"ascii", "host;desc\r\n", QStringLiteral("host;desc\r\n"), Encoding::Utf8},
        DecodeCase{"empty", "", QString(), Encoding::Utf8},
        DecodeCase{"utf8", "Kr\xC3\xA1l", QStringLiteral(u"Kr\u00E1l"), Encoding::Utf8},
        DecodeCase{"bom dropped",
                   "\xEF\xBB\xBF"
                   "a",
                   QStringLiteral("a"), Encoding::Utf8},
        DecodeCase{"cp1252 letter", "Kr\xE1l", QStringLiteral(u"Kr\u00E1l"), Encoding::Windows1252},
        DecodeCase{"cp1252 euro and quotes", "\x80\x93\x94", QStringLiteral(u"\u20AC\u201C\u201D"),
                   Encoding::Windows1252},
        DecodeCase{"undefined byte keeps its code point", "\x81\x8D\x8F\x90\x9D",
                   QStringLiteral(u"\u0081\u008D\u008F\u0090\u009D"), Encoding::Windows1252},
        DecodeCase{"overlong utf8 is no utf8", "\xC0\x80x", QStringLiteral(u"\u00C0\u20ACx"),
                   Encoding::Windows1252},
        DecodeCase{"encoded surrogate is no utf8", "\xED\xA0\x80",
                   QStringLiteral(u"\u00ED\u00A0\u20AC"), Encoding::Windows1252},
        DecodeCase{"four byte utf8", "\xF0\x9F\x98\x80", QStringLiteral(u"\U0001F600"),
                   Encoding::Utf8},
        DecodeCase{"above the last code point", "\xF4\x90\x80\x80",
                   QStringLiteral(u"\u00F4\u0090\u20AC\u20AC"), Encoding::Windows1252},
        DecodeCase{"truncated sequence", "ab\xC3", QStringLiteral(u"ab\u00C3"),
                   Encoding::Windows1252},
        DecodeCase{"utf16 little endian",
                   QByteArray("\xFF\xFE"
                              "a\0\xE1\0",
                              6),
                   QStringLiteral(u"a\u00E1"), Encoding::Utf16LittleEndian},
        DecodeCase{"utf16 big endian", QByteArray("\xFE\xFF\0a", 4), QStringLiteral("a"),
                   Encoding::Utf16BigEndian}),
    TestSupport::NamedRow());

TEST(TextCodec, BytesHoldingANulAreNoText)
{
    // The three arrays reach the check by different ways: valid UTF-8, Windows-1252 because of the
    // lone E1, and UTF-16, where the character itself is U+0000. The zero bytes that belong to
    // ordinary UTF-16 letters must not be refused, as the table above shows.
    for (const QByteArray &bytes : {QByteArray("a\0b", 3), QByteArray("\xE1\0", 2),
                                    QByteArray("\xFF\xFE"
                                               "a\0\0\0",
                                               6)}) {
        const TextCodec::Decoded decoded = TextCodec::decode(bytes);
        EXPECT_FALSE(decoded.ok());
        EXPECT_TRUE(decoded.text.isEmpty());
    }
}

TEST(TextCodec, EveryWindows1252ByteMapsToItsOwnCharacter)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = TextCodec::fromWindows1252(all);
    // Stops the test on a wrong length, since the loop below indexes the text by byte value.
    ASSERT_EQ(text.size(), 256);
    // 256 different characters mean that no two bytes fall together, so the fallback loses nothing
    // of the file.
    EXPECT_EQ(QSet<QChar>(text.begin(), text.end()).size(), 256);
    for (int b = 0; b < 256; ++b) {
        // From 0x80 to 0x9F Windows-1252 leaves Latin-1, as with 0x80 for U+20AC, so the code
        // point equals the byte only outside that range.
        if (b < 0x80 || b >= 0xA0) {
            EXPECT_EQ(text[b].unicode(), b);
        }
    }
}

struct SplitCase
{
    const char *name;
    QString text;
    QStringList lines;
};

class SplitLines : public ::testing::TestWithParam<SplitCase>
{};

TEST_P(SplitLines, AcceptsCrLfLfAndALoneCr)
{
    EXPECT_EQ(TextCodec::splitLines(GetParam().text), GetParam().lines);
}

// A break ends a line instead of opening a new one, so "a\r\n" is one line and "a\n\n" is two. CR
// LF has to be matched as a pair before a lone CR: "a\r\r\nb" is a CR, then a CR LF, and gives
// just one empty line between a and b.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitLines,
    ::testing::Values(
        SplitCase{"empty", QString(), {}},
        SplitCase{"one line without a break", QStringLiteral("a"), {"a"}},
        SplitCase{"one line ended by crlf", QStringLiteral("a\r\n"), {"a"}},
        SplitCase{"crlf between lines", QStringLiteral("a\r\nb"), {"a", "b"}},
        SplitCase{"lf between and after lines", QStringLiteral("a\nb\n"), {"a", "b"}},
        SplitCase{"lone cr between lines", QStringLiteral("a\rb"), {"a", "b"}},
        SplitCase{"lf then crlf make an empty line", QStringLiteral("a\n\r\nb"), {"a", "", "b"}},
        SplitCase{"cr then crlf make an empty line", QStringLiteral("a\r\r\nb"), {"a", "", "b"}},
        SplitCase{"crlf alone is one empty line", QStringLiteral("\r\n"), {""}},
        SplitCase{"two lf make an empty last line", QStringLiteral("a\n\n"), {"a", ""}}),
    TestSupport::NamedRow());

TEST(TextCodec, EncodesEachLineAsUtf8EndedByCrLf)
{
    EXPECT_EQ(TextCodec::encodeLines({QStringLiteral("a"), QString(), QStringLiteral(u"\u00E1")}),
              QByteArray("a\r\n\r\n\xC3\xA1\r\n"));
    // No lines give no bytes at all, whereas an empty line within a list still gets its CR LF.
    EXPECT_TRUE(TextCodec::encodeLines({}).isEmpty());
}

TEST(TextCodec, TrimsBlanksAndControlCharactersAtBothEnds)
{
    EXPECT_EQ(TextCodec::trimBlanksAndControls(u" \t\x01 a b \r\n\x7F"), QStringLiteral("a b"));
    // Trimming goes beyond ASCII: the no-break space U+00A0 and the control character U+0085 are
    // taken off too.
    EXPECT_EQ(TextCodec::trimBlanksAndControls(u"\u00A0x\u0085"), QStringLiteral("x"));
    EXPECT_EQ(TextCodec::trimBlanksAndControls(u" \x02 "), QString());
}

using TextFiles = TempFileTest;

TEST_F(TextFiles, WrittenLinesReadBackTheSame)
{
    // The empty line and the one starting with a semicolon must come back as they are; list syntax
    // means nothing at this level.
    const QStringList lines = {QStringLiteral(u"router;Kr\u00E1l"), QString(),
                               QStringLiteral("; end")};
    QString error;
    ASSERT_TRUE(TextCodec::writeLinesFile(path("a.IP"), lines, &error)) << error.toStdString();
    EXPECT_EQ(get(path("a.IP")), QByteArray("router;Kr\xC3\xA1l\r\n\r\n; end\r\n"));
    EXPECT_EQ(TextCodec::readLinesFile(path("a.IP"), &error), lines);
}

TEST_F(TextFiles, AWindowsListReadsWithItsAccents)
{
    // E8 followed by a semicolon is no valid UTF-8, so the whole file reads as Windows-1252 and 93
    // and 94 become curly quotes. The last line counts although no break ends it.
    put(path("w.IP"), "pc\xE8;\x93x\x94\r\nlast");
    QString error;
    EXPECT_EQ(TextCodec::readLinesFile(path("w.IP"), &error),
              QStringList({QStringLiteral(u"pc\u00E8;\u201Cx\u201D"), QStringLiteral("last")}));
}

TEST_F(TextFiles, UnreadableFilesGiveAnErrorNamingThem)
{
    // Each file fails for its own reason: it is missing, holds zero bytes, is longer than the
    // limit, is a folder, or has no end. The five bytes of bin.IP are far below the limit, so only
    // their content can be the cause.
    put(path("bin.IP"), QByteArray("MZ\0\0\x90", 5));
    put(path("big.IP"), QByteArray(2048, 'a'));
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.IP"));
    for (const QString &file : {path("missing.IP"), path("bin.IP"), path("big.IP"),
                                path("folder.IP"), QStringLiteral("/dev/zero")}) {
        QString error;
        // The limit of 1024 bytes is half the size of big.IP. For /dev/zero the call has to come
        // back at all, so reading to the end first and measuring later would not do.
        EXPECT_FALSE(TextCodec::readLinesFile(file, &error, 1024)) << file.toStdString();
        EXPECT_TRUE(error.contains(file)) << error.toStdString();
    }
}

TEST_F(TextFiles, AWriteThatCannotStartNamesTheFile)
{
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.IP"));
    // The first path lacks its folders; the second is taken by a folder, which a file cannot
    // replace.
    for (const QString &file : {path("no/such/dir/a.IP"), path("folder.IP")}) {
        QString error;
        EXPECT_FALSE(TextCodec::writeLinesFile(file, {QStringLiteral("x")}, &error));
        EXPECT_TRUE(error.contains(file)) << error.toStdString();
    }
}

struct WriteSize
{
    const char *name;
    int lines;
};

// TempFileTest is already a GoogleTest fixture, so only the parameter interface is added.
// TestWithParam would bring in a second Test base and make its members ambiguous.
class FailedWrite : public TempFileTest, public ::testing::WithParamInterface<WriteSize>
{};

// A file cut off by a full disk: a short file (which the write buffers whole) as well as a
// long one must leave the old file whole.
TEST_P(FailedWrite, LeavesTheOldFileWhole)
{
    put(path("a.IP"), "old\r\n");
    QString error;
    bool written = true;
    {
        // The limit holds for every file of the process, so it lives in a block of its own and is
        // lifted before the checks below report or read anything. If the assertion leaves the test
        // early, the destructor still restores it.
        FileSizeLimit limit(256);
        ASSERT_TRUE(limit.isSet());
        written = TextCodec::writeLinesFile(
            path("a.IP"), QStringList(GetParam().lines, QStringLiteral("0123456789")), &error);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.contains(path("a.IP"))) << error.toStdString();
    EXPECT_EQ(get(path("a.IP")), QByteArray("old\r\n"));
    // The old file must also be alone in the listing, so a part-written file left under another
    // ordinary name fails the test.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("a.IP")}));
}

// Each line takes 12 bytes with its CR LF, so 30 lines make 360 bytes and 2000 make 24000. Both
// exceed the limit of 256, but the short one may not reach the disk until the buffer is flushed,
// so an error that shows up only then has to be noticed as well.
INSTANTIATE_TEST_SUITE_P(Sizes, FailedWrite,
                         ::testing::Values(WriteSize{"short file", 30},
                                           WriteSize{"long file", 2000}),
                         TestSupport::NamedRow());

} // namespace
