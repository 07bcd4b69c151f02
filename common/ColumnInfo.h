// One column of a report view, as the views show it and the settings file keeps it.
#pragma once

#include <QList>
#include <QString>

struct ColumnInfo
{
    enum class Align { Left, Right, Center };

    Align Alignment = Align::Left;
    bool AutoSize = false;
    QString Caption;
    int ImageIndex = -1;
    int MaxWidth = 0; // 0: no maximum
    int MinWidth = 0;
    int Tag = 0;
    int Width = 50; // pixels

    bool operator==(const ColumnInfo &) const = default;
};

using ColumnSet = QList<ColumnInfo>;

// A column as a window's design gives it; the rest keeps its defaults.
inline ColumnInfo designColumn(const char *caption, int width, int minWidth = 0,
                               ColumnInfo::Align alignment = ColumnInfo::Align::Left)
{
    ColumnInfo info;
    info.Caption = QString::fromLatin1(caption);
    info.Width = width;
    info.MinWidth = minWidth;
    info.Alignment = alignment;
    return info;
}
