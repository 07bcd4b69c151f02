// The columns of one report table, every property of each, as the window shows them and the
// settings file keeps them.
#pragma once

#include "common/ColumnInfo.h"

#include <QObject>
#include <functional>

class QTableView;

// The one owner of a table's column set. The table's header shows the widths and the limits
// and is where the user changes a width, which columns() reads back. The model decides how
// many columns there are and draws their captions and alignment: a model that keeps a column
// set of its own is handed every set given here (setModelColumns), so the two never differ;
// a model without one keeps its own header, and the captions are read from it.
class ColumnLayout : public QObject
{
    Q_OBJECT
public:
    using ModelColumns = std::function<void(const ColumnSet &)>;

    // Lives as long as the table (its child).
    explicit ColumnLayout(QTableView *table);

    // Hands the current set to the model at once and every later set as it is given. An
    // empty function lets the model's header stand alone again.
    void setModelColumns(ModelColumns follow);

    void setColumns(const ColumnSet &columns);
    // The columns the table shows: the captions as its header shows them, the widths as they
    // are now, the other properties as last given.
    ColumnSet columns() const;
    // The set as last given, widths included (the widths the table started with).
    const ColumnSet &given() const { return m_columns; }

    // Gives the header the set's widths again; a new model resets them.
    void apply();

private:
    void keepLimits(int section, int oldSize, int newSize);

    QTableView *m_table;
    ColumnSet m_columns;
    ModelColumns m_follow;
};
