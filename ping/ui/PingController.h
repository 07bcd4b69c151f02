// Binds the Ping tab's run controls, its status bar and the Setup tab's ping parameters to
// the run control engine.
#pragma once

#include <QObject>

class PanelBar;
class PingRun;
class QCheckBox;
class QPushButton;
class RxSlider;
class RxSpinEdit;

// The widgets the controller binds, named as the main window's layout names them. All must
// be set.
struct PingWidgets
{
    QCheckBox *CheckBox_Ping = nullptr;
    QPushButton *Button_1Ping = nullptr;
    PanelBar *StatusBar_Ping = nullptr;
    RxSpinEdit *RxSpinEdit_Bytes = nullptr;
    RxSpinEdit *RxSpinEdit_TimeOut = nullptr;
    RxSpinEdit *RxSpinEdit_Per = nullptr;
    RxSpinEdit *RxSpinEdit_PerBad = nullptr;
    RxSlider *RxSlider_Status = nullptr;
    RxSpinEdit *RxSpinEdit_Threads = nullptr;
    RxSpinEdit *RxSpinEdit_Wait = nullptr;
    QCheckBox *CheckBox_Nonstop = nullptr;
};

// The engine holds the states (Pinging checked and enabled, "1 x Ping" enabled, the run
// message, the counters, the Wait field's enabled state, the top of "Max bad pings"); the
// widgets show them. A user's click goes to the engine; a change the engine makes is shown
// without running the click handling again. Setup changes reach the engine's handlers.
class PingController : public QObject
{
    Q_OBJECT
public:
    // The panels of the Ping status bar.
    enum Panel {
        IPLabelPanel,
        HostCountPanel,
        ThreadsLabelPanel,
        LiveWorkersPanel,
        PingsLabelPanel,
        VisitCountPanel,
        RunMessagePanel,
        PanelCount
    };

    // A status bar without panels gets the layout's seven; the engine's current state is
    // shown at once. The Wait field's value and the "Test Nonstop" state are handed to the
    // engine; the other Setup values are not (the engine starts with the same ones).
    PingController(PingRun &run, const PingWidgets &widgets, QObject *parent = nullptr);

    // Adds the seven panels of the Ping status bar with their widths and start texts.
    static void addStatusPanels(PanelBar &bar);

    const PingWidgets &widgets() const { return m_widgets; }

private:
    void bindRunControls();
    void bindSetup();
    void showPerBadMaximum(int maximum);

    PingRun &m_run;
    PingWidgets m_widgets;
};
