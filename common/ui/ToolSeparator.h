// A gap in a tool bar, kept out of what screen readers are shown.
#pragma once

#include <QToolButton>

// It is a button only so that its down flag, which the settings file keeps, has a place; it
// takes no clicks and shows no state. For the accessibility bus it is a separator, and the tool
// bar it stands in leaves its separators out of its children, so that a screen reader does not
// offer the gaps as check boxes among the tools.
class ToolSeparator : public QToolButton
{
    Q_OBJECT
public:
    explicit ToolSeparator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
