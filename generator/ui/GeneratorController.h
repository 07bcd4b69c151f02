// The IP Generator tab: binds its widgets to the generator's arithmetic. Everything runs on
// the window thread; Generate and ">> Input  " pump the queue after every line, so Cancel,
// the timer and the workers' hand-overs run in between.
#pragma once

#include "common/CommandGate.h"
#include "generator/AddressRange.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

class InputWriter;
class PanelBar;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class RxSpinEdit;

// The tab's widgets as the tab builds them (captions, ranges, start values, the mask lines and
// the status panels in place), plus the Input editor they feed, as the Input tab offers it.
struct GeneratorWidgets
{
    RxSpinEdit *RxSpinEdit1 = nullptr; // start address a
    RxSpinEdit *RxSpinEdit2 = nullptr; // b
    RxSpinEdit *RxSpinEdit3 = nullptr; // c
    RxSpinEdit *RxSpinEdit4 = nullptr; // d
    RxSpinEdit *RxSpinEdit5 = nullptr; // end's third octet c2
    RxSpinEdit *RxSpinEdit6 = nullptr; // end's fourth octet d2
    QComboBox *ComboBox_Mask = nullptr;
    QPushButton *Button_Mask = nullptr; // "^ Set ^"
    QPushButton *Button1 = nullptr;     // "Clear"
    QPushButton *Button2 = nullptr;     // "Local IP"
    QPushButton *Button3 = nullptr;     // "Generate"
    QPushButton *Button4 = nullptr;     // ">> Input  "
    QPushButton *Button7 = nullptr;     // "Cancel"
    QPlainTextEdit *RichEdit_Gen = nullptr;
    PanelBar *StatusBar_Gen = nullptr; // "Lines:", the line count, the status text
    InputWriter *Input = nullptr;
};

class GeneratorController : public QObject
{
    Q_OBJECT
public:
    using AddressSource = std::function<QStringList()>;
    using ErrorReport = std::function<void(const QString &text)>;

    // Connects the widgets' events. activateInputTab makes the Input tab the active one. Runs
    // hold gate (which must outlive the controller's runs) while they serve the window.
    GeneratorController(const GeneratorWidgets &widgets, CommandGate &gate,
                        std::function<void()> activateInputTab, QObject *parent = nullptr);

    // Where Local IP gets the machine's addresses; Generator::LocalAddressList by default.
    void setLocalAddressSource(AddressSource source);
    // Where Local IP gets the machine's IPv6 addresses, which it lists after the IPv4 ones;
    // none by default (Local IP then lists IPv4 addresses only).
    void setLocalIPv6Source(AddressSource source) { m_localIPv6Source = std::move(source); }
    bool listsLocalIPv6() const { return bool(m_localIPv6Source); }
    // How an error reaches the user; an error box over the tab's window by default.
    void setErrorReport(ErrorReport report);

    quint32 genMask() const { return m_genMask; }
    // The window's creation gives the mask its start value; afterwards only the combo does.
    void setGenMask(quint32 mask) { m_genMask = mask; }
    bool genStop() const { return m_genStop; }
    // True while Generate or ">> Input  " runs.
    bool isRunning() const
    {
        return m_gate && m_gate->isRunning(CommandGate::Command::GeneratorRun);
    }
    // The pane's lines, an empty last line not counted.
    int paneLineCount() const;

    void SetGenIdle(bool idle);
    // The buttons' handlers, under the layout's names; each does what the function it calls
    // is named for. Clear, Generate and ">> Input  " do nothing while a run is in progress, as
    // their disabled buttons say; Local IP may run in between (the first activation calls it).
    void Button1Click();     // Clear
    bool Button2Click();     // Local IP
    void Button3Click();     // Generate
    void Button4Click();     // ">> Input  "
    void Button7Click();     // Cancel
    void Button_MaskClick(); // "^ Set ^"
    void ComboBox_MaskChange();

    // Empties the pane.
    void clearPane();
    // Adds ";", 127.0.0.1 and the machine's own addresses, and sets the start fields from the
    // first of them; false when it ended early with an error, which has been reported.
    bool addLocalAddresses();
    // Writes the range of the fields into the pane, a ";" line before each subnet of the mask.
    void generateRange();
    // Moves the pane's lines into the Input editor, then shows the Input tab.
    void moveLinesToInput();
    // Ends a running Generate or ">> Input  " after its current line.
    void cancelRun();
    // Sets the fields to the whole subnet of the mask that holds the start address.
    void fitRangeToMask();
    // Takes the mask text when it reads as a mask.
    void takeMaskText();

private:
    class Run;

    void prepareWidgets();
    void connectEvents();
    Generator::GenRange readFields() const;
    void appendLine(const QString &line);
    void showEnd();
    void showLineCount();
    // False once the controller's widgets are gone (the window closed during a pump).
    bool widgetsAlive() const;

    GeneratorWidgets m_w;
    QPointer<QPlainTextEdit> m_gen;
    QPointer<InputWriter> m_input;
    QPointer<PanelBar> m_statusBar;
    QPointer<CommandGate> m_gate;
    std::function<void()> m_activateInputTab;
    AddressSource m_localAddressSource;
    AddressSource m_localIPv6Source;
    ErrorReport m_reportError;
    quint32 m_genMask = Generator::DefaultGenMask;
    bool m_genStop = true;
    // Brings the pane to its end once a frame while lines come in, see appendLine().
    QTimer m_follow;
};
