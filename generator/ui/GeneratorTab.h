// The IP Generator tab: the range's fields, the mask, the commands and the pane of generated
// addresses.
#pragma once

#include <QWidget>

class CommandGate;
class GeneratorController;
class InputWriter;
class PanelBar;
class QComboBox;
class QFrame;
class QPlainTextEdit;
class QPushButton;
class RxSpinEdit;

// The controls are public members named as the window's layout names them.
class GeneratorTab : public QWidget
{
    Q_OBJECT
public:
    // gate must outlive the tab's runs; input is the Input editor as the Input tab offers it.
    GeneratorTab(CommandGate &gate, InputWriter &input, QWidget *parent = nullptr);

    QFrame *Bevel2 = nullptr;
    RxSpinEdit *RxSpinEdit1 = nullptr, *RxSpinEdit2 = nullptr, *RxSpinEdit3 = nullptr;
    RxSpinEdit *RxSpinEdit4 = nullptr, *RxSpinEdit5 = nullptr, *RxSpinEdit6 = nullptr;
    QComboBox *ComboBox_Mask = nullptr;
    QPushButton *Button_Mask = nullptr, *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr;
    QPushButton *Button4 = nullptr, *Button7 = nullptr;
    QPlainTextEdit *RichEdit_Gen = nullptr;
    PanelBar *StatusBar_Gen = nullptr;

    // The tab's commands (the first activation runs Local IP, the window's creation gives the
    // mask its start value).
    GeneratorController *generator() const { return m_controller; }
    // Esc: Cancel while a run shows it. True when it was pressed.
    bool pressCancelButton();

Q_SIGNALS:
    // ">> Input  " wrote every line: the Input tab should be shown.
    void inputTabRequested();

private:
    void buildControls();

    GeneratorController *m_controller = nullptr;
};
