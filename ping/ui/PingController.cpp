// Binds the Ping tab's run controls to the engine.
#include "ping/ui/PingController.h"

#include "common/ui/PanelBar.h"
#include "iplist/HostList.h"
#include "ping/RunController.h"

#include <QCheckBox>
#include <QPushButton>

PingController::PingController(RunController &run, const PingWidgets &widgets, QObject *parent)
    : QObject(parent), m_run(run), m_widgets(widgets)
{
    Q_ASSERT(widgets.CheckBox_Ping && widgets.Button_1Ping && widgets.StatusBar_Ping);
    if (m_widgets.StatusBar_Ping->panelCount() == 0)
        addStatusPanels(*m_widgets.StatusBar_Ping);
    bindRunControls();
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
    bar.addPanel(0, Qt::AlignLeft, B::Lowered);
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

    // Every change of the box's state runs its click handling: the user's click, a change
    // from code, and the Toggle action of an accessibility client (a screen reader, a test
    // tool), which toggles the box without clicking it. The controller's own changes come back
    // through pingCheckedChanged and find the controller in that state already.
    connect(box, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked != m_run.isPingChecked())
            CheckBox_PingClick();
    });
    connect(onePing, &QPushButton::clicked, this, &PingController::Button_1PingClick);
    connect(&m_run, &RunController::pingCheckedChanged, box, &QCheckBox::setChecked);
    connect(&m_run, &RunController::pingEnabledChanged, box, &QCheckBox::setEnabled);
    connect(&m_run, &RunController::onePingEnabledChanged, onePing, &QPushButton::setEnabled);
    connect(&m_run, &RunController::runMessageChanged, bar,
            [bar](const QString &text) { bar->setPanelText(RunMessagePanel, text); });
    connect(&m_run, &RunController::liveWorkersChanged, bar, showNumber(LiveWorkersPanel));
    connect(&m_run, &RunController::visitCountChanged, bar, showNumber(VisitCountPanel));
    connect(&m_run.hosts(), &HostList::hostCountChanged, bar, showNumber(HostCountPanel));
}

void PingController::CheckBox_PingClick()
{
    QCheckBox *box = m_widgets.CheckBox_Ping;
    if (box->isChecked() != m_run.isPingChecked())
        m_run.setPingChecked(box->isChecked());
    else
        m_run.pingSwitched();
    box->setChecked(m_run.isPingChecked());
}

void PingController::Button_1PingClick()
{
    m_run.startOnce();
}
