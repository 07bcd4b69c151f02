// What an item view shows as the tooltip of a cell when the mouse rests on it.
#pragma once

#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

namespace TestSupport {

// The tooltip shown for index, or an empty text when none is shown. A tooltip still up from
// before is let go first, so that it is not taken for the cell's.
inline QString toolTipOf(QAbstractItemView *view, const QModelIndex &index)
{
    QToolTip::hideText();
    pumpUntil([] { return !QToolTip::isVisible(); }, 2000);
    const QPoint at = view->visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace TestSupport
