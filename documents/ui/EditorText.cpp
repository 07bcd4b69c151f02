// The Input editor's text as whole lines.
#include "documents/ui/EditorText.h"

#include "common/Pump.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

EditorText::EditorText(QPlainTextEdit *editor, QObject *parent)
    : InputWriter(parent), m_editor(editor)
{}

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

void EditorText::replaceWhole(const std::function<void(const Append &)> &write)
{
    const QPointer<QPlainTextEdit> editor = m_editor;
    if (!editor)
        return;
    // One edit block with painting held back is the bulk change: the editor lays out and
    // paints the new text once at the end (line by line it costs some ten times as long at
    // 65,536 lines), the whole change is one undo step and one change notice. The user's
    // keys stay out of the list until it is written.
    const bool wasReadOnly = editor->isReadOnly();
    editor->setReadOnly(true);
    editor->setUpdatesEnabled(false);
    QTextDocument *document = editor->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // The old text goes in slices from its end, the window served between them: at once,
    // 65,536 lines keep it deaf for a good part of a tenth of a second.
    while (document->blockCount() > 1) {
        cursor.setPosition(
            document->findBlockByNumber(qMax(0, document->blockCount() - LinesPerSlice))
                .position());
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        Pump::once();
        if (!editor)
            return;
    }
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    bool first = true;
    write([&](const QString &line) {
        if (!editor)
            return;
        if (!first)
            cursor.insertBlock();
        first = false;
        cursor.insertText(line);
    });
    if (!editor)
        return;
    cursor.endEditBlock();
    editor->setUpdatesEnabled(true);
    editor->setReadOnly(wasReadOnly);
}

void EditorText::beginLines()
{
    if (!m_editor)
        return;
    m_wasReadOnly = m_editor->isReadOnly();
    m_editor->setReadOnly(true);
    m_editor->clear();
}

void EditorText::appendLine(const QString &line)
{
    if (m_editor)
        m_editor->appendPlainText(line);
}

void EditorText::endLines()
{
    if (m_editor)
        m_editor->setReadOnly(m_wasReadOnly);
}
