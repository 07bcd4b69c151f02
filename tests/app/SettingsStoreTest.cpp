// The settings store without a window: properties handed in as functions.
#include "app/SettingsStore.h"
#include "common/IniFile.h"

#include "support/RowName.h"
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace {

// Exercises SettingsStore on INI text parsed in memory, so no window opens and no file is touched.
// A test builds a store from window functions and a list of properties, parses a text, then calls
// readFrom or writeTo and looks at the captured variables or the changed IniFile. The functions
// hold references to locals of the test, so those variables are declared before the store and
// outlive it. Tests that read give FormVersion=54, and fixedWindow supplies window answers that do
// not depend on the machine.
WindowAccess fixedWindow()
{
    WindowAccess window;
    window.placement = [] { return WindowPlacement{0, 1, {-1, -1, -1, -1}, {10, 20, 510, 320}}; };
    window.setPlacement = [](const WindowPlacement &) {};
    window.pixelsPerInch = [] { return 96; };
    window.resolution = [] { return QSize(1024, 768); };
    return window;
}

TEST(SettingsStore, APropertyThatFailsLeavesTheOthersTheirValues)
{
    int first = 0;
    int third = 0;
    // The dot in a property name becomes an underscore in the file, so "A.Value" is read from the
    // key A_Value. The failing setter stands in the middle: a read that stopped at the exception
    // would set first to 1 but leave third at 0.
    std::vector<StoredProp> props{
        {QStringLiteral("A.Value"),
         StoredProp::Integer{[&] { return first; }, [&](int v) { first = v; }}},
        {QStringLiteral("B.Value"),
         StoredProp::Integer{[] { return 0; },
                             [](int) { throw std::runtime_error("cannot be set"); }}},
        {QStringLiteral("C.Value"),
         StoredProp::Integer{[&] { return third; }, [&](int v) { third = v; }}},
    };
    SettingsStore store(fixedWindow(), std::move(props));
    IniFile ini;
    ini.parse(u"[TForm_Main]\nFormVersion=54\nA_Value=1\nB_Value=2\nC_Value=3\n");
    store.readFrom(ini);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(third, 3);
}

TEST(SettingsStore, ASectionOfItsOwnIsReadAfterThePropertiesAndWrittenWhole)
{
    int limit = 0;
    QString read;
    SettingsStore store(fixedWindow(), {});
    store.addSection({QStringLiteral("History"),
                      [&](const IniFile &ini, const QString &section) {
                          read = ini.readString(section, u"SizeLimitMB", QString());
                      },
                      [&](IniFile &ini, const QString &section) {
                          ini.writeString(section, u"SizeLimitMB", QString::number(limit));
                      }});
    IniFile ini;
    ini.parse(u"[TForm_Main]\nFormVersion=54\n[History]\nSizeLimitMB=300\nOld=1\n");
    store.readFrom(ini);
    EXPECT_EQ(read, QStringLiteral("300"));
    limit = 128;
    // Writing replaces the section instead of merging into it. The parsed text held
    // SizeLimitMB=300 and Old=1; afterwards only SizeLimitMB=128 is there, because the writer
    // names no other key.
    store.writeTo(ini, SettingsStore::Moment::Running);
    EXPECT_EQ(ini.keys(u"History"), QStringList{QStringLiteral("SizeLimitMB")});
    EXPECT_EQ(ini.readString(u"History", u"SizeLimitMB", QString()), QStringLiteral("128"));
    EXPECT_EQ(ini.sections().first(), QStringLiteral("TForm_Main"));
}

TEST(SettingsStore, AColumnSectionIsWrittenAfreshWithoutTheKeysOfOlderColumns)
{
    ColumnSet columns(2, ColumnInfo{});
    std::vector<StoredProp> props{
        {QStringLiteral("View.Columns"),
         StoredProp::Columns{[&] { return columns; }, [&](const ColumnSet &c) { columns = c; }}},
    };
    SettingsStore store(fixedWindow(), std::move(props));
    IniFile ini;
    ini.parse(u"[TForm_Main]\nKept=yes\nView_Columns.Count=3\n"
              "[TForm_Main.View_Columns]\nItem2_Width=80\n[Other]\nKey=1\n");
    store.writeTo(ini, SettingsStore::Moment::Running);
    EXPECT_EQ(ini.readString(u"TForm_Main", u"View_Columns.Count", QString()), QStringLiteral("2"));
    EXPECT_FALSE(ini.contains(u"TForm_Main.View_Columns", u"Item2_Width"));
    // Two columns with eight stored properties each give 16 keys. The width of a third column,
    // Item2_Width, is gone because the live set has indexes 0 and 1 only.
    EXPECT_EQ(ini.keys(u"TForm_Main.View_Columns").size(), 16);
    EXPECT_EQ(ini.readString(u"TForm_Main", u"Kept", QString()), QStringLiteral("yes"));
    EXPECT_EQ(ini.readString(u"Other", u"Key", QString()), QStringLiteral("1"));
    // The column section stood between the other two in the parsed text. It now comes last, which
    // shows that it was removed and appended anew.
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("TForm_Main"), QStringLiteral("Other"),
                                           QStringLiteral("TForm_Main.View_Columns")}));
}

// The window's place as the file gives it: taken only where it has a size a window can have.
// The bad edges come from a damaged file: in the wrong order, or so far apart that the size
// does not fit a number.
struct PlaceCase
{
    const char *name;
    const char *normPos;
    bool taken;
};

class SettingsStorePlace : public ::testing::TestWithParam<PlaceCase>
{};

TEST_P(SettingsStorePlace, IsTakenOnlyAtASizeAWindowCanHave)
{
    WindowAccess window = fixedWindow();
    // Stays empty unless the store calls setPlacement, which tells a refused place apart from one
    // that was applied.
    std::optional<WindowPlacement> set;
    window.setPlacement = [&](const WindowPlacement &placement) { set = placement; };
    SettingsStore store(window, {});
    IniFile ini;
    ini.parse(QString(QStringLiteral("[TForm_Main]\nFormVersion=54\nPixelsPerInch=96\nNormPos=") +
                      QLatin1String(GetParam().normPos)));
    store.readFrom(ini);
    EXPECT_EQ(set.has_value(), GetParam().taken);
}

// The four numbers are left, top, right and bottom, so 30,40,630,440 is 600 by 400. The limit of
// 16777215 is Qt's largest widget size, and one more is refused. From -2147483648 to 2147483647
// the width would be 4294967295, beyond a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsStorePlace,
    ::testing::Values(
        PlaceCase{"an ordinary place", "30,40,630,440", true},
        PlaceCase{"the widest a window can be", "0,0,16777215,400", true},
        PlaceCase{"a width too large for a number", "-2147483648,0,2147483647,400", false},
        PlaceCase{"a height too large for a number", "0,-2147483648,600,2147483647", false},
        PlaceCase{"hex edges too far apart", "$80000000,0,$7FFFFFFF,400", false},
        PlaceCase{"wider than a window can be", "0,0,16777216,400", false},
        PlaceCase{"the bottom above the top", "0,0,600,-5", false},
        PlaceCase{"the right edge left of the left edge", "600,0,0,400", false}),
    TestSupport::NamedRow());

} // namespace
