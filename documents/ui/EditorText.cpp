// The Input editor's text as whole lines.
#include "documents/ui/EditorText.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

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
