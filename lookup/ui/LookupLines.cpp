// The Output lines of the name lookups' answers.
#include "lookup/ui/LookupLines.h"

namespace LookupLines {

void append(QStringList &lines, const LookupResult &result)
{
    if (!result.found()) {
        lines.append(QStringLiteral("NOT FOUND, ERROR #") + QString::number(result.errorCode));
        return;
    }
    if (result.purpose != LookupResult::Purpose::Destination)
        lines.append(result.answers);
}

QStringList of(const LookupResult &result)
{
    QStringList lines;
    append(lines, result);
    return lines;
}

QStringList of(const LookupResults &results)
{
    QStringList lines;
    lines.reserve(results.size());
    for (const LookupResult &result : results)
        append(lines, result);
    return lines;
}

} // namespace LookupLines
