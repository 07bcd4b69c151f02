// A plain-text editor that refuses a paste without text.
#include "common/ui/PlainTextEditor.h"

#include <QMimeData>

// Asking whether a payload can go in and putting it in both pass the same holdsText test before
// Qt's own handling, so a null, textless or empty payload leaves the document unchanged.
PlainTextEditor::PlainTextEditor(QWidget *parent) : QPlainTextEdit(parent) {}

bool PlainTextEditor::holdsText(const QMimeData *source)
{
    return source && source->hasText() && !source->text().isEmpty();
}

bool PlainTextEditor::canInsertFromMimeData(const QMimeData *source) const
{
    return holdsText(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

void PlainTextEditor::insertFromMimeData(const QMimeData *source)
{
    if (holdsText(source))
        QPlainTextEdit::insertFromMimeData(source);
}
