// Binds the Setup tab's parameters to the engine.
#include "ping/ui/SetupController.h"

#include "common/ui/RxSlider.h"
#include "common/ui/RxSpinEdit.h"
#include "ping/RunController.h"

#include <QCheckBox>
#include <QSignalBlocker>

SetupController::SetupController(RunController &run, const SetupWidgets &widgets, QObject *parent)
    : QObject(parent), m_run(run), m_widgets(widgets)
{
    const SetupWidgets &w = m_widgets;
    Q_ASSERT(w.RxSpinEdit_Bytes && w.RxSpinEdit_TimeOut && w.RxSpinEdit_Per &&
             w.RxSpinEdit_PerBad && w.RxSlider_Status && w.RxSpinEdit_Threads &&
             w.RxSpinEdit_Wait && w.CheckBox_Nonstop);
    // The run itself is captured, not this: GCC 12 with UBSan lost the controller captured
    // through the outer lambda and reported a member access through a null pointer.
    auto bindSpin = [this](RxSpinEdit *edit, void (RunController::*handler)(int)) {
        RunController *run = &m_run;
        connect(edit, &RxSpinEdit::changed, this,
                [run, edit, handler] { (run->*handler)(edit->intValue()); });
    };
    bindSpin(w.RxSpinEdit_Bytes, &RunController::RxSpinEdit_BytesChange);
    bindSpin(w.RxSpinEdit_TimeOut, &RunController::RxSpinEdit_TimeOutChange);
    bindSpin(w.RxSpinEdit_Per, &RunController::RxSpinEdit_PerChange);
    bindSpin(w.RxSpinEdit_PerBad, &RunController::RxSpinEdit_PerBadChange);
    bindSpin(w.RxSpinEdit_Threads, &RunController::RxSpinEdit_ThreadsChange);
    bindSpin(w.RxSpinEdit_Wait, &RunController::RxSpinEdit_WaitChange);
    connect(w.RxSlider_Status, &QSlider::valueChanged, &m_run,
            &RunController::RxSlider_StatusChange);
    // toggled, not clicked: a state set by the program runs the handling as a click would.
    connect(w.CheckBox_Nonstop, &QCheckBox::toggled, &m_run, &RunController::CheckBox_NonstopClick);

    // The engine starts from the controls as they stand. The parameters' own Wait, which
    // nobody reads, keeps its start value; the wait between passes is the field's.
    for (const SetupParams::Param &param : SetupParams::all()) {
        RxSpinEdit *edit = spinOf(param.field);
        if (param.field == SetupParams::Wait)
            m_run.setWaitValue(edit->intValue());
        else if (edit)
            m_run.setSetupValue(param.field, edit->intValue());
    }
    m_run.setSetupValue(SetupParams::StatusLimit, w.RxSlider_Status->value());
    m_run.CheckBox_NonstopClick(w.CheckBox_Nonstop->isChecked());
    w.RxSpinEdit_Wait->setEnabled(m_run.isWaitEnabled());
    showPerBadMaximum(m_run.perBadMaximum());

    connect(&m_run, &RunController::setupValueChanged, this, &SetupController::showValue);
    connect(&m_run, &RunController::nonstopCheckedChanged, w.CheckBox_Nonstop,
            &QCheckBox::setChecked);
    connect(&m_run, &RunController::waitEnabledChanged, w.RxSpinEdit_Wait, &RxSpinEdit::setEnabled);
    connect(&m_run, &RunController::perBadMaximumChanged, this,
            &SetupController::showPerBadMaximum);
}

RxSpinEdit *SetupController::spinOf(SetupParams::Field field) const
{
    switch (field) {
    case SetupParams::Bytes:
        return m_widgets.RxSpinEdit_Bytes;
    case SetupParams::TimeOut:
        return m_widgets.RxSpinEdit_TimeOut;
    case SetupParams::Per:
        return m_widgets.RxSpinEdit_Per;
    case SetupParams::PerBad:
        return m_widgets.RxSpinEdit_PerBad;
    case SetupParams::Threads:
        return m_widgets.RxSpinEdit_Threads;
    case SetupParams::Wait:
        return m_widgets.RxSpinEdit_Wait;
    case SetupParams::StatusLimit:
    case SetupParams::FieldCount:
        break;
    }
    return nullptr;
}

void SetupController::showValue(SetupParams::Field field, int value)
{
    // The engine has the value already: the control only shows it.
    if (RxSpinEdit *edit = spinOf(field)) {
        if (edit->intValue() != value) {
            const QSignalBlocker blocker(edit);
            edit->setValue(value);
        }
    } else if (field == SetupParams::StatusLimit) {
        const QSignalBlocker blocker(m_widgets.RxSlider_Status);
        m_widgets.RxSlider_Status->setValue(value);
    }
}

void SetupController::showPerBadMaximum(int maximum)
{
    // A spin box clamps its value into a new range; the field must keep its value (and so
    // PerBad) even above the new top, as a typed value outside the range stays until the
    // field loses the focus. Its change notice is held back: nothing changed for PerBad.
    // The bottom is set with the top: a spin box pulls its minimum down to a maximum below it,
    // and it would stay there once the top rose again.
    RxSpinEdit *edit = m_widgets.RxSpinEdit_PerBad;
    const QString text = edit->editor()->text();
    const QSignalBlocker blocker(edit);
    const int minimum = SetupParams::param(SetupParams::PerBad).minimum;
    edit->setRange(minimum, qMax(minimum, maximum));
    if (edit->editor()->text() != text)
        edit->editor()->setText(text);
}
