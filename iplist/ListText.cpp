// The list text in both directions.
#include "iplist/ListText.h"

#include "common/Pump.h"
#include "iplist/HostList.h"

namespace {

void store(HostTable &table, const TIPadr &entry)
{
    ++table.IPCount;
    if (table.IPCount % 100 == 0)
        table.IPList.resize(table.IPCount + 100);
    table.IPList[table.IPCount] = entry;
}

} // namespace

QString StripBlanks(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c != u' ' && c != u';')
            result.append(c);
    }
    return result;
}

void ParseInput(const QStringList &lines, HostTable &table)
{
    table.IPCount = 0;
    table.CommentCount = 0;
    table.IPList.clear();
    table.IPList.resize(100);
    // The length follows the steps of 100; the room for every line is taken at once, or a
    // long list would be copied to a new place at every step.
    table.IPList.reserve(lines.size() + 101);

    for (const QString &line : lines) {
        TIPadr entry;
        QString rest = line;
        const qsizetype semicolon = rest.indexOf(u';');
        if (semicolon == 0) {
            entry.IPName = rest.mid(1);
            entry.Busy = 1;
            entry.Comment = true;
            ++table.CommentCount;
            store(table, entry);
            continue;
        }
        if (semicolon > 0) {
            entry.Description = rest.mid(semicolon + 1);
            rest.truncate(semicolon);
        }
        if (const qsizetype equals = rest.indexOf(u'='); equals >= 0) {
            entry.IPNumber = StripBlanks(rest.mid(equals + 1));
            rest.truncate(equals);
        }
        const QString name = StripBlanks(rest);
        if (name.isEmpty())
            continue;
        entry.IPName = name;
        if (entry.IPNumber.isEmpty())
            entry.IPNumber = entry.IPName;
        store(table, entry);
    }

    if (table.IPCount < 2) {
        TIPadr localhost;
        localhost.IPName = QStringLiteral("localhost");
        localhost.IPNumber = QStringLiteral("127.0.0.1");
        store(table, localhost);
        store(table, localhost);
    }
}

void ParseInput(const QStringList &lines, HostList &hosts)
{
    HostTable table;
    ParseInput(lines, table);
    hosts.replace(std::move(table));
}

QString ListLine(const TIPadr &entry)
{
    if (entry.Comment)
        return u';' + entry.IPName;
    QString line = entry.IPName + QLatin1String(" = ") + entry.IPNumber;
    if (!entry.Description.isEmpty())
        line += QLatin1String(" ; ") + entry.Description;
    return line;
}

void IPListToInput(const HostList &hosts, const std::function<void(const QString &)> &appendLine)
{
    // The count is read again after every pump: a step run there may have replaced the list.
    for (int index = 1; index <= hosts.IPCount(); ++index) {
        appendLine(ListLine(hosts.entry(index)));
        Pump::once();
    }
}
