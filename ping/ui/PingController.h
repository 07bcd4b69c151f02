// Binds the Ping tab's run controls and its status bar to the run control engine.
#pragma once

#include <QObject>

class PanelBar;
class RunController;
class QCheckBox;
class QPushButton;

// The widgets the controller binds, named as the main window's layout names them. All must
// be set.
struct PingWidgets
{
    QCheckBox *CheckBox_Ping = nullptr;
    QPushButton *Button_1Ping = nullptr;
    PanelBar *StatusBar_Ping = nullptr;
};

// The run controller holds the states (Pinging on and switchable, a single pass available,
// the run message, the counters); the widgets show them. The click handlers drive the
// controller; a change the controller makes is shown without running a click handler again.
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
    // shown at once.
    PingController(RunController &run, const PingWidgets &widgets, QObject *parent = nullptr);

    // Adds the seven panels of the Ping status bar with their widths and start texts.
    static void addStatusPanels(PanelBar &bar);

    const PingWidgets &widgets() const { return m_widgets; }

    // The Pinging box's click: the switch takes the box's state and runs its handling; run
    // while the box already shows the switch's state (the first activation does so), the
    // handling runs once as it is.
    void CheckBox_PingClick();
    // "1 x Ping": one pass over the list.
    void Button_1PingClick();

private:
    void bindRunControls();

    RunController &m_run;
    PingWidgets m_widgets;
};
