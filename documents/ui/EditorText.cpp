// The Input editor's text as whole lines.
#include "documents/ui/EditorText.h"

#include "common/Pump.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

EditorText::EditorText(QPlainTextEdit *editor) : m_editor(editor) {}

QStringList EditorText::lines() const
{
    QStringList result;
    if (!m_editor)
        return result;
    const QTextDocument *document = m_editor->document();
    if (document->isEmpty())
        return result;
    result.reserve(document->blockCount());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        result.append(block.text());
    return result;
}

void EditorText::setLines(const QStringList &lines)
{
    if (m_editor)
        m_editor->setPlainText(lines.join(QLatin1Char('\n')));
}

void EditorText::clear()
{
    if (m_editor)
        m_editor->clear();
}

void EditorText::loadLines(const QStringList &lines)
{
    if (lines.size() <= LinesPerSlice) {
        setLines(lines);
        return;
    }
    QPointer<QPlainTextEdit> editor = m_editor;
    if (!editor)
        return;
    const bool wasReadOnly = editor->isReadOnly();
    editor->setReadOnly(true);
    editor->setUpdatesEnabled(false);
    QTextDocument *document = editor->document();
    const bool undo = document->isUndoRedoEnabled();
    // Switching it off drops the old text's history.
    document->setUndoRedoEnabled(false);
    editor->clear();
    QTextCursor cursor(document);
    for (qsizetype first = 0; first < lines.size(); first += LinesPerSlice) {
        const qsizetype count = std::min<qsizetype>(LinesPerSlice, lines.size() - first);
        QString slice = lines.sliced(first, count).join(QLatin1Char('\n'));
        if (first > 0)
            slice.prepend(QLatin1Char('\n'));
        cursor.insertText(slice);
        Pump::once();
        if (!editor)
            return;
    }
    document->setUndoRedoEnabled(undo);
    document->setModified(false);
    editor->setTextCursor(QTextCursor(document));
    editor->horizontalScrollBar()->setValue(0);
    editor->verticalScrollBar()->setValue(0);
    editor->setUpdatesEnabled(true);
    editor->setReadOnly(wasReadOnly);
}
