// The settings of the HTTP(S) checks in their own section.
#include "check/CheckSettings.h"

#include "common/IniFile.h"
#include "common/SettingsValues.h"

#include <QStringList>

namespace {

const QString StatusesKey = QStringLiteral("HttpStatus");
const QString FindTextKey = QStringLiteral("HttpFindText");
const QString FollowKey = QStringLiteral("HttpFollowRedirects");
const QString CaFileKey = QStringLiteral("HttpCaFile");
const QString UserAgentKey = QStringLiteral("HttpUserAgent");

std::optional<int> statusNumber(QStringView text)
{
    if (text.size() != 3)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value < 100)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QList<std::pair<int, int>>> CheckSettings::parseStatuses(const QString &text)
{
    QList<std::pair<int, int>> ranges;
    for (QStringView piece : QStringView(text).split(u',')) {
        piece = piece.trimmed();
        const qsizetype dash = piece.indexOf(u'-');
        const std::optional<int> from =
            statusNumber(dash < 0 ? piece : piece.first(dash).trimmed());
        const std::optional<int> to =
            dash < 0 ? from : statusNumber(piece.sliced(dash + 1).trimmed());
        if (!from || !to || *to < *from)
            return std::nullopt;
        ranges.append({*from, *to});
    }
    return ranges;
}

QString CheckSettings::statusesText(const QList<std::pair<int, int>> &statuses)
{
    QStringList pieces;
    for (const auto &[from, to] : statuses)
        pieces.append(from == to ? QString::number(from)
                                 : QStringLiteral("%1-%2").arg(from).arg(to));
    return pieces.join(u',');
}

bool CheckSettings::statusExpected(int status) const
{
    for (const auto &[from, to] : statuses) {
        if (status >= from && status <= to)
            return true;
    }
    return false;
}

QString CheckSettings::userAgentOrDefault() const
{
    return userAgent.isEmpty() ? QStringLiteral("Vexmar/" VEXMAR_VERSION) : userAgent;
}

CheckSettings CheckSettings::read(const IniFile &ini, const QString &section)
{
    CheckSettings s;
    if (const std::optional<QList<std::pair<int, int>>> statuses =
            parseStatuses(ini.readString(section, StatusesKey, QString())))
        s.statuses = *statuses;
    s.findText = ini.readString(section, FindTextKey, s.findText);
    if (const std::optional<bool> follow =
            SettingsValues::readBoolean(ini.readString(section, FollowKey, QString())))
        s.followRedirects = *follow;
    s.caFile = ini.readString(section, CaFileKey, s.caFile);
    s.userAgent = ini.readString(section, UserAgentKey, s.userAgent);
    return s;
}

void CheckSettings::write(IniFile &ini, const QString &section) const
{
    const CheckSettings defaults;
    if (statuses != defaults.statuses)
        ini.writeString(section, StatusesKey, statusesText());
    if (findText != defaults.findText)
        ini.writeString(section, FindTextKey, findText);
    if (followRedirects != defaults.followRedirects)
        ini.writeString(section, FollowKey, SettingsValues::writeBoolean(followRedirects));
    if (caFile != defaults.caFile)
        ini.writeString(section, CaFileKey, caFile);
    if (userAgent != defaults.userAgent)
        ini.writeString(section, UserAgentKey, userAgent);
}
