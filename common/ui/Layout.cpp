// Small helpers that every tab uses to build its controls.
#include "common/ui/Layout.h"

#include "common/ui/EditableCombo.h"
#include "common/ui/PanelBar.h"
#include "common/ui/PlainTextEditor.h"
#include "common/ui/RxSpinEdit.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Layout {

QPushButton *button(QWidget *parent, const char *name, const QString &text, int width)
{
    auto *result = named(new QPushButton(text, parent), name);
    result->setMinimumSize(width, 25);
    return result;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, bool bold)
{
    auto *result = named(new QLabel(text, parent), name);
    if (bold) {
        QFont font = result->font();
        font.setBold(true);
        result->setFont(font);
    }
    return result;
}

RxSpinEdit *spin(QWidget *parent, const SpinDesign &design, int width, const QString &role)
{
    auto *result = named(new RxSpinEdit(parent), design.name);
    result->setRange(design.minimum, design.maximum);
    result->setSingleStep(design.step);
    result->setValue(design.value);
    result->setMaxLength(design.maxLength);
    result->setMinimumWidth(width);
    result->setAccessibleName(role);
    return result;
}

QPlainTextEdit *pane(QWidget *parent, const char *name, bool readOnly, bool wrap,
                     const QString &role)
{
    // Guarded against a paste that brings no text (an empty clipboard).
    auto *result = named(new PlainTextEditor(parent), name);
    result->setReadOnly(readOnly);
    // Nobody undoes in a pane only the program writes; its undo history would keep a copy of
    // every append and make appends slower as the pane grows.
    if (readOnly)
        result->document()->setUndoRedoEnabled(false);
    result->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    result->setTabChangesFocus(true);
    result->setAccessibleName(role);
    return result;
}

QFrame *frame(QWidget *parent, const char *name, int height, int shape)
{
    auto *result = named(new QFrame(parent), name);
    result->setFrameStyle(shape);
    result->setMinimumHeight(height);
    result->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return result;
}

PanelBar *panelBar(QWidget *parent, const char *name, const QString &role)
{
    auto *result = named(new PanelBar(parent), name);
    result->setAccessibleName(role);
    return result;
}

QComboBox *combo(QWidget *parent, const char *name, int width, const QString &role)
{
    auto *result = named(new EditableCombo(parent), name);
    result->setEditable(true);
    // The owners keep the drop-down items themselves; Enter must not add to them.
    result->setInsertPolicy(QComboBox::NoInsert);
    result->setMinimumWidth(width);
    result->setAccessibleName(role);
    return result;
}

QVBoxLayout *pageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

void chainTabOrder(std::initializer_list<QWidget *> order)
{
    QWidget *previous = nullptr;
    for (QWidget *widget : order) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

} // namespace Layout
