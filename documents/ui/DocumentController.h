// Binds the Input tab's editor, its status bar and its ">> Ping  " button to the list document.
#pragma once

#include "documents/ListDocument.h"
#include "documents/ui/EditorText.h"
#include "documents/ui/WidgetDocumentDialogs.h"

#include <QObject>

class PanelBar;
class RunController;
class QAbstractButton;
class QPlainTextEdit;

// The widgets the controller binds, named as the Input tab names them. All must be set.
struct DocumentWidgets
{
    QWidget *DialogOwner = nullptr; // the dialogs and boxes belong to its window
    QPlainTextEdit *RichEdit_Input = nullptr;
    PanelBar *StatusBar_Input = nullptr;
    QAbstractButton *Button5 = nullptr; // ">> Ping  "
};

// The document holds the states; the widgets show them. The Insert key flips the mark and the
// editor's own overwrite mode with it. The caption, the shown tab and the tool bar's New, Open
// and Save are the window's: it connects them to the document.
class DocumentController : public QObject
{
    Q_OBJECT
public:
    // The panels of the Input status bar.
    enum Panel { CaretPanel, ModifiedPanel, InsertPanel };

    DocumentController(RunController &run, const DocumentWidgets &widgets,
                       QObject *parent = nullptr);

    ListDocument &document() { return *m_document; }
    EditorText &text() { return m_text; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindState();
    void bindCommands();
    void showCaret();

    DocumentWidgets m_w;
    const QObject *m_editorObject = nullptr;
    EditorText m_text;
    WidgetDocumentDialogs m_dialogs;
    ListDocument *m_document = nullptr;
};
