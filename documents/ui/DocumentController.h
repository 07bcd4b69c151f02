// Binds the Input tab's editor and status bar, the hidden file name, the toolbar's New, Open
// and Save, the ">> Ping  " button and the window caption to the list document.
#pragma once

#include "documents/ListDocument.h"
#include "documents/ui/EditorText.h"
#include "documents/ui/WidgetDocumentDialogs.h"

#include <QObject>

class PanelBar;
class PingRun;
class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

// The widgets the controller binds, named as the main window's layout names them. All must
// be set.
struct DocumentWidgets
{
    QWidget *Form_Main = nullptr; // its caption names the file; the dialogs belong to it
    QLineEdit *Edit_File = nullptr;
    QPlainTextEdit *RichEdit_Input = nullptr;
    PanelBar *StatusBar_Input = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *TabSheet_Input = nullptr;
    QWidget *TabSheet_Ping = nullptr;
    QAbstractButton *ToolButton1 = nullptr; // New
    QAbstractButton *ToolButton2 = nullptr; // Open
    QAbstractButton *ToolButton3 = nullptr; // Save
    QAbstractButton *Button5 = nullptr;     // ">> Ping  "
};

// The document holds the states; the widgets show them. The file name is shared with
// Edit_File both ways, so that the settings store may set the field's text. The Insert key
// flips the mark and the editor's own overwrite mode with it.
class DocumentController : public QObject
{
    Q_OBJECT
public:
    // The panels of the Input status bar.
    enum Panel { CaretPanel, ModifiedPanel, InsertPanel };

    DocumentController(PingRun &run, const DocumentWidgets &widgets, QObject *parent = nullptr);

    ListDocument &document() { return *m_document; }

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
