// An item delegate that shows a cell's whole text as its tooltip when the cell cuts it.
#pragma once

#include <QStyledItemDelegate>

// The columns keep the widths the user or the settings gave them, so a long name or outcome
// ("Destination host unreachable") may be cut short with an ellipsis; hovering over such a
// cell shows all of it. A cell whose text fits shows the model's own tooltip, if any.
class ClippedTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ClippedTextDelegate(QObject *parent = nullptr);

    // Whether the cell's text is drawn whole in the place option gives it.
    bool textFits(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};
