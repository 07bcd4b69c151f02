// An editable drop-down list that pastes only text and is named after its label.
#include "common/ui/EditableCombo.h"

#include "common/ui/PlainTextEditor.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

bool clipboardHoldsText(QClipboard::Mode mode)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (mode == QClipboard::Selection && !clipboard->supportsSelection())
        return false;
    return PlainTextEditor::holdsText(clipboard->mimeData(mode));
}

class EditableComboAccessible : public QAccessibleWidget
{
public:
    explicit EditableComboAccessible(QComboBox *combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox)
    {}

    QComboBox *combo() const { return static_cast<QComboBox *>(object()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return combo()->currentText();
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        QString name = combo()->accessibleName();
        if (name.isEmpty()) {
            const auto labels = relations(QAccessible::Label);
            if (!labels.isEmpty())
                name = labels.first().first->text(QAccessible::Name).trimmed();
        }
        return name;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = combo()->view()->isVisible();
        s.editable = combo()->isEditable();
        return s;
    }

    // The drop-down list, then the editor.
    int childCount() const override { return combo()->lineEdit() ? 2 : 1; }
    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->lineEdit())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == combo()->view())
            return 0;
        if (combo()->lineEdit() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QLineEdit *editor = combo()->lineEdit();
        if (editor && editor->rect().contains(editor->mapFromGlobal(QPoint(x, y))))
            return child(1);
        return nullptr;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return;
        if (combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *editableComboAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(EditableCombo::staticMetaObject.className()))
        return new EditableComboAccessible(static_cast<QComboBox *>(object));
    return nullptr;
}

} // namespace

PasteGuardedLineEdit::PasteGuardedLineEdit(QWidget *parent) : QLineEdit(parent) {}

void PasteGuardedLineEdit::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Shift+Insert pastes the selection, as the line editor itself reads the keys.
    const bool selection = event->key() == Qt::Key_Insert &&
                           event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
    if (event == QKeySequence::Paste &&
        !clipboardHoldsText(selection ? QClipboard::Selection : QClipboard::Clipboard)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void PasteGuardedLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton && !clipboardHoldsText(QClipboard::Selection)) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

EditableCombo::EditableCombo(QWidget *parent) : QComboBox(parent)
{
    // Ours are asked before Qt's, for this class only.
    QAccessible::installFactory(&editableComboAccessible);
    setEditable(true);
    setLineEdit(new PasteGuardedLineEdit(this));
}
