// The column set of a report table: widths and limits on its header, the rest to its model.
#include "common/ui/ColumnLayout.h"

#include <QHeaderView>
#include <QTableView>

ColumnLayout::ColumnLayout(QTableView *table) : QObject(table), m_table(table)
{
    QHeaderView *header = table->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, &ColumnLayout::keepLimits);
    // A new model, or a model that changes its number of columns, gives the header sections
    // of the default width.
    connect(header, &QHeaderView::sectionCountChanged, this, &ColumnLayout::apply);
}

void ColumnLayout::setModelColumns(ModelColumns follow)
{
    m_follow = std::move(follow);
    if (m_follow && !m_columns.isEmpty())
        m_follow(m_columns);
    apply();
}

void ColumnLayout::setColumns(const ColumnSet &columns)
{
    m_columns = columns;
    if (m_follow)
        m_follow(m_columns);
    apply();
}

ColumnSet ColumnLayout::columns() const
{
    ColumnSet result;
    const QAbstractItemModel *items = m_table->model();
    const QHeaderView *header = m_table->horizontalHeader();
    for (int i = 0; items && i < header->count(); ++i) {
        ColumnInfo column = m_columns.value(i);
        column.Caption = items->headerData(i, Qt::Horizontal).toString();
        column.Width = header->sectionSize(i);
        result.append(column);
    }
    return result;
}

void ColumnLayout::apply()
{
    QHeaderView *header = m_table->horizontalHeader();
    for (int i = 0; i < header->count() && i < m_columns.size(); ++i)
        header->resizeSection(i, qMax(0, m_columns[i].Width));
    m_table->viewport()->update();
}

void ColumnLayout::keepLimits(int section, int oldSize, int newSize)
{
    Q_UNUSED(oldSize);
    if (section >= m_columns.size())
        return;
    const ColumnInfo &column = m_columns[section];
    int bounded = qMax(newSize, column.MinWidth);
    if (column.MaxWidth > 0)
        bounded = qMin(bounded, column.MaxWidth);
    if (bounded != newSize)
        m_table->horizontalHeader()->resizeSection(section, bounded);
}
