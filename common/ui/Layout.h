// Small helpers that every tab uses to build its controls as the window's layout gives them:
// named after the layout, at least their designed size, growing where the desktop's font
// needs room.
#pragma once

#include <QString>
#include <initializer_list>

class PanelBar;
class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class RxSpinEdit;

namespace Layout {

template <class Widget> Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, int width = 70);
QLabel *label(QWidget *parent, const char *name, const QString &text, bool bold = false);

struct SpinDesign
{
    const char *name;
    int minimum, maximum, step, value, maxLength;
};
// A spin field named after design, its accessible name role.
RxSpinEdit *spin(QWidget *parent, const SpinDesign &design, int width, const QString &role);

// A plain-text pane: read-only ones keep no undo history.
QPlainTextEdit *pane(QWidget *parent, const char *name, bool readOnly, bool wrap,
                     const QString &role);
QFrame *frame(QWidget *parent, const char *name, int height, int shape);
PanelBar *panelBar(QWidget *parent, const char *name, const QString &role);
// An editable combo whose owner keeps its drop-down items (Enter adds none).
QComboBox *combo(QWidget *parent, const char *name, int width, const QString &role);

// The top-to-bottom layout of a tab page, without margins.
QVBoxLayout *pageLayout(QWidget *page);
// The keyboard order of a tab's controls.
void chainTabOrder(std::initializer_list<QWidget *> order);

} // namespace Layout
