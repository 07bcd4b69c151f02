// The settings of the HTTP(S) checks: which statuses are good, a text the answer must hold,
// whether redirects are followed, the CA file and the user agent, kept in a section of their
// own of the settings file.
#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

class IniFile;

struct CheckSettings
{
    static constexpr const char *Section = "Checks";
    // The statuses good by default: 2xx and 3xx.
    static constexpr const char *DefaultStatuses = "200-399";

    // Good statuses as ranges, from and to both included; never empty.
    QList<std::pair<int, int>> statuses{{200, 399}};
    QString findText;             // a text the answer's body must hold; empty: not looked for
    bool followRedirects = false; // off: a redirect is the answer (good as a 3xx by default)
    QString caFile;               // verify servers against this file alone; empty: the system's
    QString userAgent;            // empty: "Vexmar/" and the version

    // Statuses written as numbers and ranges of 100 to 999 joined by commas ("200-299,301");
    // nothing for any other text, an empty one included.
    static std::optional<QList<std::pair<int, int>>> parseStatuses(const QString &text);
    static QString statusesText(const QList<std::pair<int, int>> &statuses);
    QString statusesText() const { return statusesText(statuses); }
    bool statusExpected(int status) const;
    QString userAgentOrDefault() const;

    // Missing or unreadable keys keep the defaults. Only what differs from the defaults is
    // written, so that the file of a program left at its defaults has no trace of the section.
    static CheckSettings read(const IniFile &ini, const QString &section);
    void write(IniFile &ini, const QString &section) const;

    bool operator==(const CheckSettings &) const = default;
};
