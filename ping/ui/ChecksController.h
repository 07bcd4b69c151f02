// Binds the Setup tab's fields of the HTTP(S) checks to the run control's check settings.
#pragma once

#include <QObject>

class QCheckBox;
class QLineEdit;
class RunController;
struct CheckSettings;

// The Setup tab's fields of the checks as the tab builds them. All must be set.
struct ChecksWidgets
{
    QLineEdit *Edit_HttpStatus = nullptr;
    QLineEdit *Edit_HttpFindText = nullptr;
    QCheckBox *CheckBox_HttpFollow = nullptr;
    QLineEdit *Edit_HttpCaFile = nullptr;
    QLineEdit *Edit_HttpUserAgent = nullptr;
};

// A field's text is taken when its editing is finished (Return, or the focus leaves it), the
// box's state at once; statuses that do not read are put back to those in force. Settings the
// engine is given (the settings file) are shown on the fields.
class ChecksController : public QObject
{
    Q_OBJECT
public:
    ChecksController(RunController &run, const ChecksWidgets &widgets, QObject *parent = nullptr);

private:
    void show(const CheckSettings &settings);
    void take();

    RunController &m_run;
    ChecksWidgets m_widgets;
};
