// An item delegate with the whole text of a cut cell as its tooltip.
#include "common/ui/ClippedTextDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

ClippedTextDelegate::ClippedTextDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

bool ClippedTextDelegate::textFits(const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    if (item.text.isEmpty())
        return true;
    const QWidget *widget = item.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // The place the style draws the text in, less the margins it keeps on either side.
    QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    room.adjust(margin, 0, -margin, 0);
    const QFontMetrics metrics(item.font);
    if (item.features & QStyleOptionViewItem::WrapText) {
        const QRect needed = metrics.boundingRect(
            room, Qt::TextWordWrap | Qt::TextWrapAnywhere | int(item.displayAlignment), item.text);
        return needed.height() <= room.height() && needed.width() <= room.width();
    }
    return metrics.horizontalAdvance(item.text) <= room.width();
}

bool ClippedTextDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event && view && event->type() == QEvent::ToolTip && index.isValid() &&
        !textFits(option, index)) {
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(),
                           view->viewport(), option.rect);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
