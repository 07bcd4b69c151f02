// The desktop's standard keys for the tool bar's commands, and Quit.
#pragma once

#include <QKeySequence>
#include <initializer_list>

class QAbstractButton;
class QAction;
class QWidget;

namespace ToolBarShortcuts {

struct Command
{
    QAbstractButton *button;
    QKeySequence::StandardKey key;
};

// Gives each button the desktop's keys for its command, anywhere in window: a key press
// clicks the button, as the mouse would, so a disabled button does nothing. The button's
// tool tip names the keys after its hint: "New IP address list (Ctrl+N)".
void give(QWidget *window, std::initializer_list<Command> commands);

// The desktop's Quit keys (Ctrl+Q) close window, as its close box does.
QAction *addQuit(QWidget *window);

// A hint followed by the first of the keys, as the desktop writes them.
QString toolTipWithKeys(const QString &hint, QKeySequence::StandardKey key);

} // namespace ToolBarShortcuts
