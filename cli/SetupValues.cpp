// The Setup values a command runs with.
#include "cli/SetupValues.h"

#include "app/SettingsStore.h"
#include "cli/VexmarCliCommandLine.h"
#include "common/IniFile.h"
#include "common/SettingsValues.h"
#include "ping/RunController.h"

#include <QFile>

namespace Cli {

namespace {

const char *const SettingsOption = "settings";

QString optionHelp(SetupParams::Field field)
{
    const SetupParams::Param &param = SetupParams::param(field);
    QString range = QStringLiteral("%1 to %2").arg(param.minimum).arg(param.maximum);
    switch (field) {
    case SetupParams::Bytes:
        return QStringLiteral("Echo data bytes, ") + range + QStringLiteral(" (start value 32).");
    case SetupParams::TimeOut:
        return QStringLiteral("Reply timeout in ms, ") + range +
               QStringLiteral(" (start value 1000).");
    case SetupParams::Per:
        return QStringLiteral("Requests per host and visit, ") + range +
               QStringLiteral(" (start value 4).");
    case SetupParams::PerBad:
        return QStringLiteral("Failed requests a visit tolerates before it ends, 1 to --per "
                              "(start value 1).");
    case SetupParams::StatusLimit:
        return QStringLiteral("Reply share in percent below which a host is bad, ") + range +
               QStringLiteral(" (start value 70).");
    case SetupParams::Threads:
        return QStringLiteral("Most ping workers in a pass, ") + range +
               QStringLiteral(" (start value 4).");
    case SetupParams::Wait:
        return QStringLiteral("Seconds between passes, ") + range +
               QStringLiteral(" (start value 15).");
    case SetupParams::FieldCount:
        break;
    }
    return {};
}

} // namespace

SetupValues::SetupValues()
{
    for (const SetupParams::Param &param : SetupParams::all())
        setValue(param.field, param.start);
}

QString SetupValues::optionName(SetupParams::Field field)
{
    switch (field) {
    case SetupParams::Bytes:
        return QStringLiteral("bytes");
    case SetupParams::TimeOut:
        return QStringLiteral("timeout");
    case SetupParams::Per:
        return QStringLiteral("per");
    case SetupParams::PerBad:
        return QStringLiteral("per-bad");
    case SetupParams::StatusLimit:
        return QStringLiteral("status-limit");
    case SetupParams::Threads:
        return QStringLiteral("threads");
    case SetupParams::Wait:
    case SetupParams::FieldCount:
        break;
    }
    return QStringLiteral("wait");
}

void SetupValues::addOptions(SubcommandParser &parser, const QList<SetupParams::Field> &fields)
{
    parser.addOption({QLatin1String(SettingsOption),
                      QStringLiteral("Start from the Setup values of the program's settings file "
                                     "<file> (Vexmar.INI; only read)."),
                      QStringLiteral("file")});
    for (const SetupParams::Field field : fields)
        parser.addOption({optionName(field), optionHelp(field), QStringLiteral("n")});
}

void SetupValues::read(const SubcommandParser &parser, const QList<SetupParams::Field> &fields)
{
    if (const QString path = settingsFile(parser); !path.isEmpty())
        readSettingsFile(path);
    // In the table's order, so that --per-bad is checked against the Per in force.
    for (const SetupParams::Param &param : SetupParams::all()) {
        if (!fields.contains(param.field))
            continue;
        const int maximum = param.field == SetupParams::PerBad
                                ? SetupParams::perBadMaximum(value(SetupParams::Per))
                                : param.maximum;
        if (const std::optional<int> given =
                parser.integer(optionName(param.field), param.minimum, maximum))
            setValue(param.field, *given);
    }
    // A Per given below a PerBad of the settings file leaves PerBad as it is, as the Setup tab
    // does; visits then make Per requests.
}

QString SetupValues::settingsFile(const SubcommandParser &parser)
{
    return parser.isSet(QLatin1String(SettingsOption)) ? parser.value(QLatin1String(SettingsOption))
                                                       : QString();
}

void SetupValues::readSettingsFile(const QString &path)
{
    IniFile ini;
    if (!ini.load(path))
        throw UsageError(ini.errorString());
    const QString section = QLatin1String(SettingsStore::MainSection);
    const int version =
        SettingsValues::readInteger(ini.readString(section, u"FormVersion", QString()));
    if (version < SettingsStore::Version) {
        printError(QStringLiteral("%1 is a settings file of an older version; its values are "
                                  "not used")
                       .arg(path));
        return;
    }
    for (const SetupParams::Param &param : SetupParams::all()) {
        const QString key = QString::fromLatin1(param.key).replace(u'.', u'_');
        if (!ini.contains(section, key))
            continue;
        if (const std::optional<double> number =
                SettingsValues::readNumber(ini.readString(section, key, QString())))
            setValue(param.field,
                     SetupParams::bounded(param.field, *number, value(SetupParams::Per)));
    }
}

void SetupValues::applyTo(RunController &run) const
{
    for (const SetupParams::Param &param : SetupParams::all())
        run.setSetupValue(param.field, value(param.field));
    run.setCheckSettings(m_checks);
}

void SetupValues::addCheckOptions(SubcommandParser &parser)
{
    parser.addOption({QStringLiteral("http-status"),
                      QStringLiteral("The HTTP statuses that make an HTTP(S) check good, as "
                                     "numbers and ranges joined by commas (default 200-399)."),
                      QStringLiteral("list")});
    parser.addOption({QStringLiteral("find-text"),
                      QStringLiteral("An HTTP(S) check is good only when the answer's body holds "
                                     "<text> (its first megabyte is searched)."),
                      QStringLiteral("text")});
    parser.addOption({QStringLiteral("follow-redirects"),
                      QStringLiteral("HTTP(S) checks follow redirects (to http and https only, "
                                     "10 at most); otherwise a redirect is the answer.")});
    parser.addOption({QStringLiteral("ca-file"),
                      QStringLiteral("Verify HTTPS servers against the certificates of <file> "
                                     "(PEM) alone, instead of the system's CA store."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("user-agent"),
                      QStringLiteral("The User-Agent of HTTP(S) checks (default Vexmar/ and the "
                                     "version)."),
                      QStringLiteral("text")});
}

void SetupValues::readChecks(const SubcommandParser &parser)
{
    if (const QString path = settingsFile(parser); !path.isEmpty()) {
        IniFile ini;
        if (!ini.load(path))
            throw UsageError(ini.errorString());
        m_checks = CheckSettings::read(ini, QLatin1String(CheckSettings::Section));
    }
    if (parser.isSet(QStringLiteral("http-status"))) {
        const QString text = parser.value(QStringLiteral("http-status"));
        const auto statuses = CheckSettings::parseStatuses(text);
        if (!statuses)
            throw UsageError(QStringLiteral("--http-status must be statuses of 100 to 999 and "
                                            "ranges of them joined by commas, not '") +
                             text + u'\'');
        m_checks.statuses = *statuses;
    }
    if (parser.isSet(QStringLiteral("find-text")))
        m_checks.findText = parser.value(QStringLiteral("find-text"));
    if (parser.isSet(QStringLiteral("follow-redirects")))
        m_checks.followRedirects = true;
    if (parser.isSet(QStringLiteral("ca-file")))
        m_checks.caFile = parser.value(QStringLiteral("ca-file"));
    if (parser.isSet(QStringLiteral("user-agent")))
        m_checks.userAgent = parser.value(QStringLiteral("user-agent"));
    if (!m_checks.caFile.isEmpty()) {
        QFile file(m_checks.caFile);
        if (!file.open(QIODevice::ReadOnly))
            throw UsageError(m_checks.caFile + QStringLiteral(": ") + file.errorString());
    }
}

} // namespace Cli
