// The settings of the HTTP(S) checks: the statuses' text, and their section of the settings
// file.
#include "check/CheckSettings.h"
#include "common/IniFile.h"

#include "support/RowName.h"
#include <gtest/gtest.h>

namespace {

struct StatusCase
{
    const char *name;
    const char *text;
    bool reads;
    const char *plain; // the text written back
};

void PrintTo(const StatusCase &c, std::ostream *os)
{
    *os << c.name;
}

class Statuses : public ::testing::TestWithParam<StatusCase>
{};

TEST_P(Statuses, ReadAsRanges)
{
    const StatusCase &c = GetParam();
    const auto statuses = CheckSettings::parseStatuses(QString::fromUtf8(c.text));
    ASSERT_EQ(statuses.has_value(), c.reads);
    if (statuses) {
        EXPECT_EQ(CheckSettings::statusesText(*statuses), QString::fromUtf8(c.plain));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Statuses,
                         ::testing::Values(StatusCase{"the default", "200-399", true, "200-399"},
                                           StatusCase{"codes and ranges with blanks",
                                                      " 200 - 204 , 301,302 ", true,
                                                      "200-204,301,302"},
                                           StatusCase{"one code", "204", true, "204"},
                                           StatusCase{"empty", "", false, ""},
                                           StatusCase{"a word", "2xx", false, ""},
                                           StatusCase{"a range backwards", "299-200", false, ""},
                                           StatusCase{"below 100", "99", false, ""},
                                           StatusCase{"four digits", "1000", false, ""},
                                           StatusCase{"an empty piece", "200,,204", false, ""},
                                           StatusCase{"a sign", "+200", false, ""}),
                         TestSupport::NamedRow());

TEST(CheckSettings, TheDefaultsTakeEvery2xxAnd3xxAndNothingElse)
{
    const CheckSettings s;
    EXPECT_TRUE(s.statusExpected(200));
    EXPECT_TRUE(s.statusExpected(399));
    EXPECT_FALSE(s.statusExpected(199));
    EXPECT_FALSE(s.statusExpected(400));
    EXPECT_FALSE(s.statusExpected(503));
    EXPECT_FALSE(s.followRedirects);
    EXPECT_EQ(s.userAgentOrDefault(), QStringLiteral("Vexmar/0.97"));
}

TEST(CheckSettings, TheirSectionReadsBackWhatWasWrittenAndDefaultsLeaveNoTrace)
{
    IniFile ini;
    CheckSettings().write(ini, QStringLiteral("Checks"));
    EXPECT_FALSE(ini.toBytes().contains("Checks")) << ini.toBytes().toStdString();

    CheckSettings s;
    s.statuses = {{200, 204}, {301, 301}};
    s.findText = QStringLiteral("\"quoted\" ok");
    s.followRedirects = true;
    s.caFile = QStringLiteral("/etc/ssl/ours.crt");
    s.userAgent = QStringLiteral("probe-a");
    s.write(ini, QStringLiteral("Checks"));
    IniFile again;
    again.parse(QString::fromUtf8(ini.toBytes()));
    EXPECT_EQ(CheckSettings::read(again, QStringLiteral("checks")), s);
}

TEST(CheckSettings, UnreadableKeysKeepTheDefaults)
{
    IniFile ini;
    ini.parse(u"[Checks]\nHttpStatus=2xx\nHttpFollowRedirects=maybe\nHttpFindText= up \n");
    const CheckSettings s = CheckSettings::read(ini, QStringLiteral("Checks"));
    EXPECT_EQ(s.statusesText(), QStringLiteral("200-399"));
    EXPECT_FALSE(s.followRedirects);
    EXPECT_EQ(s.findText, QStringLiteral("up"));
}

} // namespace
