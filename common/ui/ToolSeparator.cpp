// A gap in a tool bar.
#include "common/ui/ToolSeparator.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QStyleOption>
#include <QToolBar>

namespace {

// A tool bar whose accessible children are its widgets less its separators.
class ToolBarAccessible : public QAccessibleWidget
{
public:
    explicit ToolBarAccessible(QWidget *bar) : QAccessibleWidget(bar, QAccessible::ToolBar) {}

    // Count, index and lookup all go through shown(), so their numbering agrees: two buttons with
    // a separator between them are children 0 and 1.
    int childCount() const override { return int(shown().size()); }
    // value() gives null for an index outside the list.
    QAccessibleInterface *child(int index) const override { return shown().value(index); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(shown().indexOf(const_cast<QAccessibleInterface *>(child))) : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (QAccessibleInterface *child : shown()) {
            // Both the rectangle and the point are in screen coordinates, so nothing is mapped.
            if (child->rect().contains(x, y))
                return child;
        }
        return nullptr;
    }

private:
    // Built afresh on each call, so it follows widgets added or removed. Despite the name, hidden
    // widgets are not left out.
    QList<QAccessibleInterface *> shown() const
    {
        QList<QAccessibleInterface *> children;
        for (QObject *object : widget()->children()) {
            auto *child = qobject_cast<QWidget *>(object);
            if (!child || child->isWindow())
                continue;
            // Qt caches and owns these interfaces: the same widget gives the same pointer, which
            // indexOfChild relies on, and callers must not delete them.
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(child);
            if (face && face->role() != QAccessible::Separator)
                children.append(face);
        }
        return children;
    }
};

// Qt asks with the object's class name, then with its base classes' names until a factory answers;
// null passes the question on.
QAccessibleInterface *separatorAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(ToolSeparator::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Separator);
    if (className == QLatin1String(QToolBar::staticMetaObject.className()))
        return new ToolBarAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

ToolSeparator::ToolSeparator(QWidget *parent) : QToolButton(parent)
{
    // Installed while the window is built, before anything is shown to a screen reader; asked
    // before Qt's own factory.
    QAccessible::installFactory(&separatorAccessible);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    // Clicks go to the bar underneath, so the user cannot toggle the checkable button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(46, 22);
}

// The button's own painting is not called, so a checked state never shows.
void ToolSeparator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // At the fixed width of 46 the mark gets six pixels from x = 20, the middle of the gap.
    option.rect = QRect(width() / 2 - 3, 0, 6, height());
    option.state |= QStyle::State_Horizontal;
    style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &option, &painter, this);
}
