// Binds the list document to the window's widgets.
#include "documents/ui/DocumentController.h"

#include "common/ui/PanelBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

DocumentController::DocumentController(RunController &run, const DocumentWidgets &widgets,
                                       QObject *parent)
    : QObject(parent), m_w(widgets), m_editorObject(widgets.RichEdit_Input),
      m_text(widgets.RichEdit_Input), m_dialogs(widgets.DialogOwner),
      m_document(new ListDocument(run, m_text, m_dialogs, this))
{
    m_dialogs.setExamplePath([document = m_document] { return document->examplePath(); });
    bindState();
    bindCommands();
}

void DocumentController::bindState()
{
    ListDocument &document = *m_document;
    PanelBar *bar = m_w.StatusBar_Input;
    const auto showModified = [bar](bool modified) {
        bar->setPanelText(ModifiedPanel, ListDocument::modifiedText(modified));
    };
    showModified(document.inputModified());
    connect(&document, &ListDocument::inputModifiedChanged, bar, showModified);

    QPlainTextEdit *editor = m_w.RichEdit_Input;
    const auto showInsertMark = [bar, editor](const QString &mark) {
        bar->setPanelText(InsertPanel, mark);
        editor->setOverwriteMode(mark != QLatin1String("Insert"));
    };
    showInsertMark(document.insertMark());
    connect(&document, &ListDocument::insertMarkChanged, editor, showInsertMark);

    connect(&document, &ListDocument::busyCursor, this, [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });

    connect(editor, &QPlainTextEdit::textChanged, &document, &ListDocument::RichEdit_InputChange);
    connect(editor, &QPlainTextEdit::cursorPositionChanged, this, &DocumentController::showCaret);
    editor->installEventFilter(this);
}

void DocumentController::bindCommands()
{
    connect(m_w.Button5, &QAbstractButton::clicked, m_document, &ListDocument::Button5Click);
}

void DocumentController::showCaret()
{
    // Line and column of the caret, both from 1, as the panel's "1:1" begins.
    const QTextCursor caret = m_w.RichEdit_Input->textCursor();
    m_w.StatusBar_Input->setPanelText(CaretPanel, QString::number(caret.blockNumber() + 1) +
                                                      QLatin1Char(':') +
                                                      QString::number(caret.positionInBlock() + 1));
}

bool DocumentController::eventFilter(QObject *watched, QEvent *event)
{
    // The key still reaches the editor: Shift+Insert pastes and Ctrl+Insert copies as usual.
    // Compared as plain objects: the editor sends events while it is destroyed, when it is
    // no longer an editor.
    if (event->type() == QEvent::KeyPress && watched == m_editorObject &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Insert)
        m_document->RichEdit_InputKeyDown(ListDocument::InsertKey,
                                          static_cast<QKeyEvent *>(event)->modifiers());
    return QObject::eventFilter(watched, event);
}
