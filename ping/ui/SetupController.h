// Binds the Setup tab's ping and run parameters to the run control engine.
#pragma once

#include "ping/SetupParams.h"

#include <QObject>
#include <array>

class RunController;
class QCheckBox;
class RxSlider;
class RxSpinEdit;

// The Setup tab's controls as the tab builds them. All must be set.
struct SetupWidgets
{
    RxSpinEdit *RxSpinEdit_Bytes = nullptr;
    RxSpinEdit *RxSpinEdit_TimeOut = nullptr;
    RxSpinEdit *RxSpinEdit_Per = nullptr;
    RxSpinEdit *RxSpinEdit_PerBad = nullptr;
    RxSlider *RxSlider_Status = nullptr;
    RxSpinEdit *RxSpinEdit_Threads = nullptr;
    RxSpinEdit *RxSpinEdit_Wait = nullptr;
    QCheckBox *CheckBox_Nonstop = nullptr;
};

// A change typed or clicked into a control runs its change handler in the engine; a value the
// engine is given (the settings file, a program's own choice) is shown on its control without
// running the handler again. The engine also holds the Wait field's enabled state and the top
// of "Max bad pings", which the controls show.
class SetupController : public QObject
{
    Q_OBJECT
public:
    // The engine takes the controls' values at once.
    SetupController(RunController &run, const SetupWidgets &widgets, QObject *parent = nullptr);

    const SetupWidgets &widgets() const { return m_widgets; }

private:
    RxSpinEdit *spinOf(SetupParams::Field field) const;
    void showValue(SetupParams::Field field, int value);
    void showPerBadMaximum(int maximum);

    RunController &m_run;
    SetupWidgets m_widgets;
};
