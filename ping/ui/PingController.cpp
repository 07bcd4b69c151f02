// Binds the Ping tab's run controls and the Setup tab's ping parameters to the engine.
#include "ping/ui/PingController.h"

#include "common/ui/PanelBar.h"
#include "common/ui/RxSlider.h"
#include "common/ui/RxSpinEdit.h"
#include "iplist/HostTableModel.h"
#include "ping/PingRun.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalBlocker>

PingController::PingController(PingRun &run, const PingWidgets &widgets, QObject *parent)
    : QObject(parent), m_run(run), m_widgets(widgets)
{
    Q_ASSERT(widgets.CheckBox_Ping && widgets.Button_1Ping && widgets.StatusBar_Ping &&
             widgets.RxSpinEdit_Bytes && widgets.RxSpinEdit_TimeOut && widgets.RxSpinEdit_Per &&
             widgets.RxSpinEdit_PerBad && widgets.RxSlider_Status && widgets.RxSpinEdit_Threads &&
             widgets.RxSpinEdit_Wait && widgets.CheckBox_Nonstop);
    if (m_widgets.StatusBar_Ping->panelCount() == 0)
        addStatusPanels(*m_widgets.StatusBar_Ping);
    bindRunControls();
    bindSetup();
}

void PingController::addStatusPanels(PanelBar &bar)
{
    using B = PanelBar::Bevel;
    bar.addPanel(30, Qt::AlignRight, B::None, QStringLiteral("IP:"));
    bar.addPanel(60, Qt::AlignHCenter, B::Lowered, QStringLiteral("0"));
    bar.addPanel(50, Qt::AlignRight, B::None, QStringLiteral("Threads:"));
    bar.addPanel(60, Qt::AlignHCenter, B::Lowered, QStringLiteral("0"));
    bar.addPanel(45, Qt::AlignHCenter, B::None, QStringLiteral("Pings:"));
    bar.addPanel(70, Qt::AlignHCenter, B::Lowered, QStringLiteral("0"));
    bar.addPanel(50, Qt::AlignLeft, B::Lowered);
}

void PingController::bindRunControls()
{
    QCheckBox *box = m_widgets.CheckBox_Ping;
    QPushButton *onePing = m_widgets.Button_1Ping;
    PanelBar *bar = m_widgets.StatusBar_Ping;
    auto showNumber = [bar](int panel) {
        return [bar, panel](int value) { bar->setPanelText(panel, QString::number(value)); };
    };

    box->setChecked(m_run.isPingChecked());
    box->setEnabled(m_run.isPingEnabled());
    onePing->setEnabled(m_run.isOnePingEnabled());
    bar->setPanelText(HostCountPanel, QString::number(m_run.hosts().hostCount()));
    bar->setPanelText(LiveWorkersPanel, QString::number(m_run.liveWorkers()));
    bar->setPanelText(VisitCountPanel, QString::number(m_run.visitCount()));
    bar->setPanelText(RunMessagePanel, m_run.runMessage());

    // clicked comes from the user only; the engine's own changes arrive through
    // pingCheckedChanged and are shown with setChecked, which does not click.
    connect(box, &QCheckBox::clicked, this, [this, box](bool checked) {
        m_run.setPingChecked(checked);
        box->setChecked(m_run.isPingChecked());
    });
    connect(onePing, &QPushButton::clicked, &m_run, &PingRun::Button_1PingClick);
    connect(&m_run, &PingRun::pingCheckedChanged, box, &QCheckBox::setChecked);
    connect(&m_run, &PingRun::pingEnabledChanged, box, &QCheckBox::setEnabled);
    connect(&m_run, &PingRun::onePingEnabledChanged, onePing, &QPushButton::setEnabled);
    connect(&m_run, &PingRun::runMessageChanged, bar,
            [bar](const QString &text) { bar->setPanelText(RunMessagePanel, text); });
    connect(&m_run, &PingRun::liveWorkersChanged, bar, showNumber(LiveWorkersPanel));
    connect(&m_run, &PingRun::visitCountChanged, bar, showNumber(VisitCountPanel));
    connect(&m_run.hosts(), &HostTableModel::hostCountChanged, bar, showNumber(HostCountPanel));
}

void PingController::bindSetup()
{
    const PingWidgets &w = m_widgets;
    // The run itself is captured, not this: GCC 12 with UBSan lost the controller captured
    // through the outer lambda and reported a member access through a null pointer.
    auto bindSpin = [this](RxSpinEdit *edit, void (PingRun::*handler)(int)) {
        PingRun *run = &m_run;
        connect(edit, &RxSpinEdit::changed, this,
                [run, edit, handler] { (run->*handler)(edit->intValue()); });
    };
    bindSpin(w.RxSpinEdit_Bytes, &PingRun::RxSpinEdit_BytesChange);
    bindSpin(w.RxSpinEdit_TimeOut, &PingRun::RxSpinEdit_TimeOutChange);
    bindSpin(w.RxSpinEdit_Per, &PingRun::RxSpinEdit_PerChange);
    bindSpin(w.RxSpinEdit_PerBad, &PingRun::RxSpinEdit_PerBadChange);
    bindSpin(w.RxSpinEdit_Threads, &PingRun::RxSpinEdit_ThreadsChange);
    bindSpin(w.RxSpinEdit_Wait, &PingRun::RxSpinEdit_WaitChange);
    connect(w.RxSlider_Status, &QSlider::valueChanged, &m_run, &PingRun::RxSlider_StatusChange);
    // toggled, not clicked: a state set by the program (the settings file) runs the
    // handling as a click would.
    connect(w.CheckBox_Nonstop, &QCheckBox::toggled, &m_run, &PingRun::CheckBox_NonstopClick);

    m_run.setWaitValue(w.RxSpinEdit_Wait->intValue());
    m_run.CheckBox_NonstopClick(w.CheckBox_Nonstop->isChecked());
    w.RxSpinEdit_Wait->setEnabled(m_run.isWaitEnabled());
    showPerBadMaximum(m_run.perBadMaximum());
    connect(&m_run, &PingRun::waitEnabledChanged, w.RxSpinEdit_Wait, &RxSpinEdit::setEnabled);
    connect(&m_run, &PingRun::perBadMaximumChanged, this, &PingController::showPerBadMaximum);
}

void PingController::showPerBadMaximum(int maximum)
{
    // A spin box clamps its value into a new range; the field must keep its value (and so
    // PerBad) even above the new top, as a typed value outside the range stays until the
    // field loses the focus. Its change notice is held back: nothing changed for PerBad.
    // The bottom is set with the top: a spin box pulls its minimum down to a maximum below it,
    // and it would stay there once the top rose again.
    RxSpinEdit *edit = m_widgets.RxSpinEdit_PerBad;
    const QString text = edit->editor()->text();
    const QSignalBlocker blocker(edit);
    edit->setRange(PingRun::LowestPerBad, qMax(PingRun::LowestPerBad, maximum));
    if (edit->editor()->text() != text)
        edit->editor()->setText(text);
}
