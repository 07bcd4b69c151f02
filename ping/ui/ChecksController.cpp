// Binds the Setup tab's fields of the HTTP(S) checks to the run control.
#include "ping/ui/ChecksController.h"

#include "check/CheckSettings.h"
#include "ping/RunController.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalBlocker>

ChecksController::ChecksController(RunController &run, const ChecksWidgets &widgets,
                                   QObject *parent)
    : QObject(parent), m_run(run), m_widgets(widgets)
{
    show(run.checkSettings());
    for (QLineEdit *edit : {widgets.Edit_HttpStatus, widgets.Edit_HttpFindText,
                            widgets.Edit_HttpCaFile, widgets.Edit_HttpUserAgent})
        connect(edit, &QLineEdit::editingFinished, this, &ChecksController::take);
    connect(widgets.CheckBox_HttpFollow, &QCheckBox::toggled, this, &ChecksController::take);
    connect(&run, &RunController::checkSettingsChanged, this, &ChecksController::show);
}

void ChecksController::show(const CheckSettings &settings)
{
    const QSignalBlocker follow(m_widgets.CheckBox_HttpFollow);
    m_widgets.Edit_HttpStatus->setText(settings.statusesText());
    m_widgets.Edit_HttpFindText->setText(settings.findText);
    m_widgets.CheckBox_HttpFollow->setChecked(settings.followRedirects);
    m_widgets.Edit_HttpCaFile->setText(settings.caFile);
    m_widgets.Edit_HttpUserAgent->setText(settings.userAgent);
}

void ChecksController::take()
{
    CheckSettings settings = m_run.checkSettings();
    if (const auto statuses = CheckSettings::parseStatuses(m_widgets.Edit_HttpStatus->text()))
        settings.statuses = *statuses;
    settings.findText = m_widgets.Edit_HttpFindText->text();
    settings.followRedirects = m_widgets.CheckBox_HttpFollow->isChecked();
    settings.caFile = m_widgets.Edit_HttpCaFile->text().trimmed();
    settings.userAgent = m_widgets.Edit_HttpUserAgent->text().trimmed();
    m_run.setCheckSettings(settings);
    // The statuses as they are in force now: a text that did not read goes back, one that did
    // is shown in its plain form.
    m_widgets.Edit_HttpStatus->setText(m_run.checkSettings().statusesText());
}
