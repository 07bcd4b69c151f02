// Where the program keeps its settings and finds its files, what its command line asks, and
// how a remembered window place is fitted onto the screens: the rules without a window.
#include "app/ProgramFiles.h"
#include "app/ScreenFit.h"
#include "app/SettingsLocation.h"
#include "app/VexmarCommandLine.h"
#include "common/TempFileTest.h"
#include "support/RowName.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each row of a table is named by its name.
template <class Case>
requires requires(const Case &c)
{
    c.name;
}
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

const QString AppDir = QStringLiteral("/opt/vexmar/bin/");
const QString UserDir = QStringLiteral("/home/u/.config/vexmar/");

struct LocationCase
{
    const char *name;
    SettingsLocation::Facts facts;
    QString userDir;
    QString read, write;
    bool portable;
};

class SettingsLocationTable : public ::testing::TestWithParam<LocationCase>
{};

TEST_P(SettingsLocationTable, ChoosesWhereToReadAndWrite)
{
    const LocationCase &c = GetParam();
    const SettingsLocation location = SettingsLocation::choose(AppDir, c.userDir, c.facts);
    EXPECT_EQ(location.readPath(), c.read);
    EXPECT_EQ(location.writePath(), c.write);
    EXPECT_EQ(location.isPortable(), c.portable);
}

const QString Beside = AppDir + QStringLiteral("Vexmar.INI");
const QString Own = UserDir + QStringLiteral("Vexmar.INI");

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsLocationTable,
    ::testing::Values(LocationCase{"a folder of its own that can be written",
                                   {false, true, false},
                                   UserDir,
                                   Beside,
                                   Beside,
                                   true},
                      LocationCase{"its own folder wins over a file of the user's",
                                   {false, true, true},
                                   UserDir,
                                   Beside,
                                   Beside,
                                   true},
                      LocationCase{"a read-only folder starts from the file beside",
                                   {false, false, false},
                                   UserDir,
                                   Beside,
                                   Own,
                                   false},
                      LocationCase{"a read-only folder once the user's file is there",
                                   {false, false, true},
                                   UserDir,
                                   Own,
                                   Own,
                                   false},
                      LocationCase{"an installed program writes no file into its tree",
                                   {true, true, false},
                                   UserDir,
                                   Beside,
                                   Own,
                                   false},
                      LocationCase{"an installed program reads the user's file",
                                   {true, true, true},
                                   UserDir,
                                   Own,
                                   Own,
                                   false},
                      LocationCase{"no home folder leaves the file beside",
                                   {true, false, false},
                                   QString(),
                                   Beside,
                                   Beside,
                                   true}),
    TestSupport::NamedRow());

class ProgramFolders : public TempFileTest
{
protected:
    // A tree as cmake --install lays it out: bin/ and share/vexmar/.
    QString installedTree()
    {
        EXPECT_TRUE(QDir().mkpath(path(QStringLiteral("bin"))));
        EXPECT_TRUE(QDir().mkpath(path(QStringLiteral("share/vexmar"))));
        return path(QStringLiteral("bin/"));
    }
    // The user's data folder home-data/ and the desktop's desktop-a/ and desktop-b/, for the
    // test's life: on a machine where Vexmar is installed, /usr/share/vexmar/ would hold the
    // files looked for.
    void useOwnDataFolders()
    {
        m_dataHome = std::make_unique<TestSupport::ScopedEnvironment>(
            "XDG_DATA_HOME", path(QStringLiteral("home-data")).toLocal8Bit());
        m_dataDirs = std::make_unique<TestSupport::ScopedEnvironment>(
            "XDG_DATA_DIRS",
            (path(QStringLiteral("desktop-a")) + u':' + path(QStringLiteral("desktop-b")))
                .toLocal8Bit());
    }

private:
    std::unique_ptr<TestSupport::ScopedEnvironment> m_dataHome, m_dataDirs;
};

TEST_F(ProgramFolders, ACopyInAFolderOfItsOwnKeepsItsSettingsBesideItself)
{
    const QString appDir = path(QString()) + QLatin1Char('/');
    const SettingsLocation location = SettingsLocation::find(appDir, UserDir);
    EXPECT_TRUE(location.isPortable());
    EXPECT_EQ(location.writePath(), appDir + QStringLiteral("Vexmar.INI"));
    EXPECT_FALSE(ProgramFiles::isInstalled(appDir));
}

// Made read-only on purpose, by its mode, which root's writes would pass by.
TEST_F(ProgramFolders, AReadOnlyFileOrFolderBesideTheProgramGivesOnlyStartingValues)
{
    const QString appDir = path(QString()) + QLatin1Char('/');
    const QString beside = appDir + QStringLiteral("Vexmar.INI");
    put(beside, "[TForm_Main]\r\n");
    ASSERT_TRUE(QFile::setPermissions(beside, QFile::ReadOwner | QFile::ReadGroup));
    SettingsLocation location = SettingsLocation::find(appDir, UserDir);
    EXPECT_FALSE(location.isPortable());
    EXPECT_EQ(location.readPath(), beside);
    EXPECT_EQ(location.writePath(), Own);

    ASSERT_TRUE(QFile::remove(beside));
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(path(QString()), readOnly));
    location = SettingsLocation::find(appDir, UserDir);
    QFile::setPermissions(path(QString()), readOnly | QFile::WriteOwner);
    EXPECT_FALSE(location.isPortable());
    EXPECT_EQ(location.writePath(), Own);
}

TEST_F(ProgramFolders, TheUsersOwnFileIsReadOnceItIsThere)
{
    const QString appDir = installedTree();
    const QString userDir = path(QStringLiteral("config/vexmar/"));
    EXPECT_EQ(SettingsLocation::find(appDir, userDir).readPath(), appDir + "Vexmar.INI");
    ASSERT_TRUE(QDir().mkpath(userDir));
    put(userDir + QStringLiteral("Vexmar.INI"), "[TForm_Main]\r\n");
    const SettingsLocation location = SettingsLocation::find(appDir, userDir);
    EXPECT_EQ(location.readPath(), userDir + QStringLiteral("Vexmar.INI"));
    EXPECT_EQ(location.writePath(), userDir + QStringLiteral("Vexmar.INI"));
}

TEST_F(ProgramFolders, TheUsersFolderFollowsXdgConfigHome)
{
    const TestSupport::ScopedEnvironment configHome("XDG_CONFIG_HOME",
                                                    path(QStringLiteral("cfg")).toLocal8Bit());
    EXPECT_EQ(SettingsLocation::userDir(), path(QStringLiteral("cfg/vexmar/")));
}

TEST_F(ProgramFolders, FilesAreFoundBesideTheProgramFirstThenInTheInstalledDataFolder)
{
    useOwnDataFolders();
    const QString appDir = installedTree();
    EXPECT_TRUE(ProgramFiles::isInstalled(appDir));
    EXPECT_EQ(ProgramFiles::searchFolders(appDir),
              QStringList({appDir, path(QStringLiteral("share/vexmar/")),
                           path(QStringLiteral("home-data/vexmar/")),
                           path(QStringLiteral("desktop-a/vexmar/")),
                           path(QStringLiteral("desktop-b/vexmar/"))}));
    EXPECT_EQ(ProgramFiles::installedDataDir(appDir), path(QStringLiteral("share/vexmar/")));
    const QString installed = path(QStringLiteral("share/vexmar/Example.IP"));
    const QString beside = appDir + QStringLiteral("Example.IP");

    EXPECT_EQ(ProgramFiles::examplePath(appDir), beside) << "found nowhere: named beside";
    put(installed, "127.0.0.1\r\n");
    EXPECT_EQ(ProgramFiles::examplePath(appDir), installed);
    put(beside, "127.0.0.2\r\n");
    EXPECT_EQ(ProgramFiles::examplePath(appDir), beside);

    put(path(QStringLiteral("share/vexmar/Vexmar.html")), "<html></html>");
    EXPECT_EQ(ProgramFiles::helpPath(appDir), path(QStringLiteral("share/vexmar/Vexmar.html")));
}

// Found nowhere with the program, a file comes from the user's data folder, then from the
// desktop's in their order.
TEST_F(ProgramFolders, FilesNotWithTheProgramComeFromTheDesktopsDataFoldersInOrder)
{
    useOwnDataFolders();
    const QString appDir = installedTree();
    const auto inFolder = [this](const char *folder) {
        return path(QLatin1String(folder) + QStringLiteral("/vexmar/Example.IP"));
    };
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("desktop-b/vexmar"))));
    put(inFolder("desktop-b"), "127.0.0.4\r\n");
    EXPECT_EQ(ProgramFiles::examplePath(appDir), inFolder("desktop-b"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("desktop-a/vexmar"))));
    put(inFolder("desktop-a"), "127.0.0.3\r\n");
    EXPECT_EQ(ProgramFiles::examplePath(appDir), inFolder("desktop-a"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("home-data/vexmar"))));
    put(inFolder("home-data"), "127.0.0.2\r\n");
    EXPECT_EQ(ProgramFiles::examplePath(appDir), inFolder("home-data"));
    put(path(QStringLiteral("share/vexmar/Example.IP")), "127.0.0.1\r\n");
    EXPECT_EQ(ProgramFiles::examplePath(appDir), path(QStringLiteral("share/vexmar/Example.IP")));
}

TEST(ProgramFiles, TheDesktopsDataFoldersComeAfterTheProgramsOwn)
{
    const QStringList folders = ProgramFiles::searchFolders(AppDir);
    ASSERT_GE(folders.size(), 3);
    EXPECT_EQ(folders[0], AppDir);
    EXPECT_EQ(folders[1], QStringLiteral("/opt/vexmar/share/vexmar/"));
    for (const QString &folder : folders)
        EXPECT_TRUE(folder.endsWith(QLatin1Char('/'))) << folder.toStdString();
}

struct CommandCase
{
    const char *name;
    QStringList arguments; // after the program's name
    VexmarCommandLine::Action action;
    QString listFile;
    QString messageHolds;
};

class CommandLineTable : public ::testing::TestWithParam<CommandCase>
{};

TEST_P(CommandLineTable, IsRead)
{
    const CommandCase &c = GetParam();
    const VexmarCommandLine line =
        VexmarCommandLine::parse(QStringList{QStringLiteral("/usr/bin/vexmar")} + c.arguments,
                                 QStringLiteral("/home/u/lists"));
    EXPECT_EQ(line.action, c.action) << line.message.toStdString();
    EXPECT_EQ(line.listFile, c.listFile);
    EXPECT_TRUE(line.message.contains(c.messageHolds)) << line.message.toStdString();
    EXPECT_EQ(line.exitCode(), c.action == VexmarCommandLine::Action::Fail ? 2 : 0);
    if (c.action != VexmarCommandLine::Action::Run) {
        EXPECT_TRUE(line.message.endsWith(QLatin1Char('\n')));
    }
}

using A = VexmarCommandLine::Action;
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineTable,
    ::testing::Values(
        CommandCase{"nothing", {}, A::Run, QString(), QString()},
        CommandCase{"a list in the current folder",
                    {"office.IP"},
                    A::Run,
                    "/home/u/lists/office.IP",
                    QString()},
        CommandCase{"a list elsewhere", {"../net/../all.IP"}, A::Run, "/home/u/all.IP", QString()},
        CommandCase{"an absolute list", {"/srv/a b.IP"}, A::Run, "/srv/a b.IP", QString()},
        CommandCase{"help", {"--help"}, A::ShowHelp, QString(), "Usage: vexmar [options] [list]"},
        CommandCase{"help short", {"-h"}, A::ShowHelp, QString(), "--version"},
        CommandCase{"version", {"--version"}, A::ShowVersion, QString(), "vexmar 0.97\n"},
        CommandCase{"version short", {"-v"}, A::ShowVersion, QString(), "vexmar 0.97\n"},
        CommandCase{"an unknown option",
                    {"--bogus"},
                    A::Fail,
                    QString(),
                    "vexmar: Unknown option 'bogus'."},
        CommandCase{"an unknown single-dash word", {"-bogus"}, A::Fail, QString(), "'bogus'"},
        CommandCase{"two lists",
                    {"a.IP", "b.IP"},
                    A::Fail,
                    QString(),
                    "one list file at a time, but 2 were given: a.IP, b.IP."},
        CommandCase{"an empty list name", {""}, A::Fail, QString(), "empty"},
        CommandCase{
            "Qt's options with their values",
            {"-platform", "offscreen", "-style=fusion", "--session", "1234", "-reverse", "x.IP"},
            A::Run,
            "/home/u/lists/x.IP",
            QString()},
        CommandCase{"a name after -- is a list",
                    {"--", "-reverse"},
                    A::Run,
                    "/home/u/lists/-reverse",
                    QString()}),
    TestSupport::NamedRow());

TEST(CommandLine, ARefusalSaysHowToGetHelp)
{
    const VexmarCommandLine line = VexmarCommandLine::parse(
        {QStringLiteral("vexmar"), QStringLiteral("--bogus")}, QDir::rootPath());
    EXPECT_EQ(line.message, QStringLiteral("vexmar: Unknown option 'bogus'.\n"
                                           "Try 'vexmar --help' for more information.\n"));
}

struct FirstListCase
{
    const char *name;
    QString fromCommandLine, remembered, expected;
};

class FirstListTable : public ::testing::TestWithParam<FirstListCase>
{};

TEST_P(FirstListTable, IsChosen)
{
    const FirstListCase &c = GetParam();
    EXPECT_EQ(VexmarCommandLine::firstList(c.fromCommandLine, c.remembered,
                                           QStringLiteral("/usr/share/vexmar/Example.IP")),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirstListTable,
    ::testing::Values(FirstListCase{"the remembered list", "", "/home/u/a.IP", "/home/u/a.IP"},
                      FirstListCase{"the example wherever it lies", "", "Example.IP",
                                    "/usr/share/vexmar/Example.IP"},
                      FirstListCase{"another letter case is a file of the current folder", "",
                                    "example.ip", "example.ip"},
                      FirstListCase{"the command line's wins", "/home/u/b.IP", "Example.IP",
                                    "/home/u/b.IP"}),
    TestSupport::NamedRow());

struct FitCase
{
    const char *name;
    QRect window;
    QList<QRect> screens;
    QMargins frame;
    QRect expected;
};

class ScreenFitTable : public ::testing::TestWithParam<FitCase>
{};

TEST_P(ScreenFitTable, KeepsTheWindowWholeOnAScreen)
{
    const FitCase &c = GetParam();
    EXPECT_EQ(fitToScreens(c.window, c.screens, c.frame, QSize(500, 300)), c.expected);
}

const QRect Small(0, 0, 1024, 740);     // 1024 x 768 less a panel
const QRect Right(1024, 0, 1920, 1050); // a second, larger screen to its right
const QMargins Frame(4, 28, 4, 4);

INSTANTIATE_TEST_SUITE_P(
    Table, ScreenFitTable,
    ::testing::Values(
        FitCase{"a place that fits stays",
                QRect(60, 50, 700, 500),
                {Small},
                Frame,
                QRect(60, 50, 700, 500)},
        FitCase{"a bottom below the screen moves up",
                QRect(60, 400, 700, 500),
                {Small},
                Frame,
                QRect(60, 236, 700, 500)},
        FitCase{"a window from a larger screen shrinks to this one",
                QRect(100, 100, 1800, 1000),
                {Small},
                Frame,
                QRect(4, 28, 1016, 708)},
        FitCase{"a title bar above the screen moves down",
                QRect(60, 0, 700, 500),
                {Small},
                Frame,
                QRect(60, 28, 700, 500)},
        FitCase{"a place on no screen goes to the primary one",
                QRect(30000, 30000, 600, 400),
                {Small, Right},
                Frame,
                QRect(420, 336, 600, 400)},
        FitCase{"the screen holding most of it keeps it",
                QRect(1000, 100, 800, 1100),
                {Small, Right},
                Frame,
                QRect(1028, 28, 800, 1018)},
        FitCase{"never smaller than the minimum",
                QRect(0, 0, 700, 500),
                {QRect(0, 0, 400, 240)},
                QMargins(),
                QRect(0, 0, 500, 300)},
        FitCase{
            "no screens known leaves it", QRect(5, 5, 600, 400), {}, Frame, QRect(5, 5, 600, 400)}),
    TestSupport::NamedRow());

} // namespace
