// Keys for the tool bar's commands.
#include "app/ToolBarShortcuts.h"

#include <QAbstractButton>
#include <QAction>
#include <QWidget>

namespace ToolBarShortcuts {

namespace {

// The action is a child of window, which deletes it. Adding it to window is what makes its keys
// live: a QAction that belongs to no widget gets no key presses.
QAction *windowAction(QWidget *window, const QList<QKeySequence> &keys)
{
    auto *action = new QAction(window);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

} // namespace

QString toolTipWithKeys(const QString &hint, QKeySequence::StandardKey key)
{
    const QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    // A platform may bind no key to a command; the hint then stays as it is, without empty
    // brackets.
    if (keys.isEmpty())
        return hint;
    return hint + QStringLiteral(" (") + keys.first().toString(QKeySequence::NativeText) +
           QLatin1Char(')');
}

void give(QWidget *window, std::initializer_list<Command> commands)
{
    for (const Command &command : commands) {
        QAbstractButton *button = command.button;
        QAction *action = windowAction(window, QKeySequence::keyBindings(command.key));
        // Name and tool tip are read here, so both must be set beforehand, and a button is given
        // once: a second round would append the keys again.
        action->setObjectName(button->objectName() + QStringLiteral("Shortcut"));
        QObject::connect(action, &QAction::triggered, button, &QAbstractButton::click);
        button->setToolTip(toolTipWithKeys(button->toolTip(), command.key));
    }
}

QAction *addQuit(QWidget *window)
{
    // A desktop of the Windows kind names no keys for Quit; Ctrl+Q is what Linux desktops use.
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (keys.isEmpty())
        keys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QAction *action = windowAction(window, keys);
    action->setObjectName(QStringLiteral("QuitShortcut"));
    // close() goes through the window's close event, which can still refuse.
    QObject::connect(action, &QAction::triggered, window, &QWidget::close);
    return action;
}

} // namespace ToolBarShortcuts
