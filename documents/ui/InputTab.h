// The Input tab: the list's text in its editor, the ">> Ping  " button, the examples of the
// list's lines and the status bar; the list document behind them.
#pragma once

#include <QWidget>

class DocumentController;
class InputWriter;
class ListDocument;
class PanelBar;
class RunController;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The controls are public members named as the window's layout names them. Other tabs write
// into the editor only through writer().
class InputTab : public QWidget
{
    Q_OBJECT
public:
    // run must outlive the tab.
    explicit InputTab(RunController &run, QWidget *parent = nullptr);

    QPlainTextEdit *RichEdit_Input = nullptr;
    QFrame *Panel1 = nullptr;
    QPushButton *Button5 = nullptr;
    QLabel *Label8 = nullptr;
    PanelBar *StatusBar_Input = nullptr;

    // New, Open, Save, the reload, the modified mark and the caption.
    ListDocument &document() const;
    // The editor as the other tabs write a list into it.
    InputWriter &writer() const;

private:
    void buildControls();

    DocumentController *m_controller = nullptr;
};
