// Reading the command line of vexmar, the window.
#include "app/VexmarCommandLine.h"

#include "app/ProgramFiles.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace {

const QString Program = QStringLiteral("vexmar");
const QString Version = QStringLiteral("0.97");

// The options QGuiApplication and QApplication read themselves, with one dash or two.
struct QtOption
{
    const char *name;
    bool takesValue;
};
constexpr QtOption QtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"session", true},
    {"display", true},         {"geometry", true},
    {"style", true},           {"stylesheet", true},
    {"qmljsdebugger", false},  {"reverse", false},
    {"widgetcount", false},    {"nograb", false},
    {"dograb", false},         {"sync", false},
};

// How many arguments from arguments[i] on are a Qt option: 0, 1, or 2 with its value.
int qtOptionLength(const QStringList &arguments, qsizetype i)
{
    QStringView argument = arguments[i];
    if (argument.startsWith(u"--"))
        argument = argument.sliced(1);
    if (!argument.startsWith(u'-') || argument.size() < 2)
        return 0;
    argument = argument.sliced(1);
    const qsizetype equals = argument.indexOf(u'=');
    const QStringView name = equals < 0 ? argument : argument.first(equals);
    for (const QtOption &option : QtOptions) {
        if (name != QLatin1String(option.name))
            continue;
        const bool valueFollows = option.takesValue && equals < 0 && i + 1 < arguments.size();
        return valueFollows ? 2 : 1;
    }
    return 0;
}

VexmarCommandLine failure(const QString &reason)
{
    VexmarCommandLine line;
    line.action = VexmarCommandLine::Action::Fail;
    line.message = Program + QStringLiteral(": ") + reason + QStringLiteral("\nTry '") + Program +
                   QStringLiteral(" --help' for more information.\n");
    return line;
}

} // namespace

VexmarCommandLine VexmarCommandLine::parse(const QStringList &arguments, const QString &currentDir)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Vexmar %1, a desktop network checker: it pings the hosts of a list\n"
                       "again and again and shows which of them answer.")
            .arg(Version));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(
        QStringLiteral("list"),
        QStringLiteral("A list file (.IP) to open instead of the list of the last run."),
        QStringLiteral("[list]"));

    QStringList ours;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        optionsEnded = optionsEnded || arguments[i] == QLatin1String("--");
        const int length = i == 0 || optionsEnded ? 0 : qtOptionLength(arguments, i);
        if (length == 0)
            ours.append(arguments[i]);
        i += qMax(length - 1, 0);
    }
    if (ours.isEmpty())
        ours.append(Program);
    if (!parser.parse(ours))
        return failure(parser.errorText());

    VexmarCommandLine line;
    if (parser.isSet(help)) {
        line.action = Action::ShowHelp;
        // The usage line names the program as installed, however it was started (without an
        // application object the parser would not know the name at all).
        const QString help = parser.helpText();
        line.message = QStringLiteral("Usage: ") + Program + QStringLiteral(" [options] [list]") +
                       help.mid(help.indexOf(u'\n'));
        return line;
    }
    if (parser.isSet(version)) {
        line.action = Action::ShowVersion;
        line.message = Program + QLatin1Char(' ') + Version + QLatin1Char('\n');
        return line;
    }
    const QStringList lists = parser.positionalArguments();
    if (lists.size() > 1)
        return failure(QStringLiteral("one list file at a time, but %1 were given: %2.")
                           .arg(lists.size())
                           .arg(lists.join(QStringLiteral(", "))));
    if (!lists.isEmpty()) {
        if (lists.first().isEmpty())
            return failure(QStringLiteral("the list file's name is empty."));
        line.listFile = QDir::cleanPath(QDir(currentDir).absoluteFilePath(lists.first()));
    }
    return line;
}

QStringList VexmarCommandLine::arguments(int argc, char **argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(QFile::decodeName(argv[i]));
    return list;
}

QString VexmarCommandLine::firstList(const QString &fromCommandLine, const QString &remembered,
                                     const QString &examplePath)
{
    if (!fromCommandLine.isEmpty())
        return fromCommandLine;
    // Exactly the bare name, letter case included: the example as the program names it, not
    // a file of that name in the current folder.
    if (remembered == QLatin1String(ProgramFiles::ExampleName))
        return examplePath;
    return remembered;
}
