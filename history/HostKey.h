// What the history knows a host by across runs: its name and number as the list wrote them,
// and which of the list's entries with that name and number it is.
#pragma once

#include <QHashFunctions>
#include <QString>

struct HostKey
{
    QString name;
    QString number;
    // 0 for the first entry of the list with this name and number, 1 for the second, ...
    int occurrence = 0;

    bool isNull() const { return name.isEmpty() && number.isEmpty(); }
    // The texts as the file keeps them: never null, which SQL would not compare equal.
    static QString stored(const QString &text) { return text.isNull() ? QStringLiteral("") : text; }
    bool operator==(const HostKey &) const = default;
};

inline size_t qHash(const HostKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.number, key.occurrence);
}
