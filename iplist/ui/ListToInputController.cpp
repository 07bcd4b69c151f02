// The Ping tab's ">> Input  ".
#include "iplist/ui/ListToInputController.h"

#include "common/Pump.h"
#include "iplist/ListText.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

ListToInputController::ListToInputController(const HostList &hosts, CommandGate &gate,
                                             QPushButton *Button_PingToInput,
                                             QPlainTextEdit *RichEdit_Input,
                                             std::function<void()> showInputTab, QObject *parent)
    : QObject(parent), m_hosts(hosts), m_gate(gate), m_editor(RichEdit_Input),
      m_showInputTab(std::move(showInputTab))
{
    Q_ASSERT(Button_PingToInput && RichEdit_Input);
    connect(Button_PingToInput, &QPushButton::clicked, this, &ListToInputController::IPListToInput);
}

void ListToInputController::IPListToInput()
{
    // A second click from inside the pumps (the Ping tab can be shown again meanwhile) would
    // write a second list into the first; so would a click while another command writes a
    // long text into the editor.
    CommandGate::Ticket ticket = m_gate.enter(CommandGate::Command::InputWrite);
    if (!ticket)
        return;
    m_writing = std::move(ticket);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_showInputTab)
        m_showInputTab();

    // One edit block with painting held back is the bulk change: the editor lays out and
    // paints the new text once at the end (line by line it costs some ten times as long at
    // 65,536 lines), the whole change is one undo step and one change notice. The user's
    // keys stay out of the list until it is written.
    QPlainTextEdit *editor = m_editor;
    const bool wasReadOnly = editor->isReadOnly();
    editor->setReadOnly(true);
    editor->setUpdatesEnabled(false);
    QTextDocument *document = editor->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // The old text goes in slices from its end, the window served between them: at once,
    // 65,536 lines keep it deaf for a good part of a tenth of a second.
    constexpr int LinesPerSlice = 4096;
    while (document->blockCount() > 1) {
        cursor.setPosition(
            document->findBlockByNumber(qMax(0, document->blockCount() - LinesPerSlice))
                .position());
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        Pump::once();
    }
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    bool first = true;
    ::IPListToInput(m_hosts, [&](const QString &line) {
        if (!first)
            cursor.insertBlock();
        first = false;
        cursor.insertText(line);
    });
    cursor.endEditBlock();
    editor->setUpdatesEnabled(true);
    editor->setReadOnly(wasReadOnly);
    QApplication::restoreOverrideCursor();
    m_writing.release();
}
