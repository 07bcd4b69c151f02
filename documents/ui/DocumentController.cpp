// Binds the list document to the window's widgets.
#include "documents/ui/DocumentController.h"

#include "common/ui/PanelBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBlock>

DocumentController::DocumentController(PingRun &run, const DocumentWidgets &widgets,
                                       QObject *parent)
    : QObject(parent), m_w(widgets), m_editorObject(widgets.RichEdit_Input),
      m_text(widgets.RichEdit_Input), m_dialogs(widgets.Form_Main),
      m_document(new ListDocument(run, m_text, m_dialogs, this))
{
    m_dialogs.setExamplePath([document = m_document] { return document->examplePath(); });
    bindState();
    bindCommands();
}

void DocumentController::bindState()
{
    ListDocument &document = *m_document;
    document.setFileName(m_w.Edit_File->text());
    connect(m_w.Edit_File, &QLineEdit::textChanged, &document, &ListDocument::setFileName);
    connect(&document, &ListDocument::fileNameChanged, m_w.Edit_File, &QLineEdit::setText);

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

    connect(&document, &ListDocument::captionChanged, m_w.Form_Main, &QWidget::setWindowTitle);
    connect(&document, &ListDocument::busyCursor, this, [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    connect(&document, &ListDocument::pageRequested, m_w.PageControl,
            [this](ListDocument::Page page) {
                m_w.PageControl->setCurrentWidget(
                    page == ListDocument::Page::Input ? m_w.TabSheet_Input : m_w.TabSheet_Ping);
            });

    connect(editor, &QPlainTextEdit::textChanged, &document, &ListDocument::RichEdit_InputChange);
    connect(editor, &QPlainTextEdit::cursorPositionChanged, this, &DocumentController::showCaret);
    editor->installEventFilter(this);
}

void DocumentController::bindCommands()
{
    ListDocument &document = *m_document;
    connect(m_w.ToolButton1, &QAbstractButton::clicked, &document, &ListDocument::ToolButton1Click);
    connect(m_w.ToolButton2, &QAbstractButton::clicked, &document, &ListDocument::ToolButton2Click);
    connect(m_w.ToolButton3, &QAbstractButton::clicked, &document, &ListDocument::ToolButton3Click);
    connect(m_w.Button5, &QAbstractButton::clicked, &document, &ListDocument::Button5Click);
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
