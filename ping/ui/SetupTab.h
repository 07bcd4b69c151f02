// The Setup tab: the ping and run parameters, the check for a new version and the hidden name
// of the list file.
#pragma once

#include <QWidget>

class RunController;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RxSlider;
class RxSpinEdit;
class SetupController;
class ChecksController;

// The controls are public members named as the window's layout names them; their ranges,
// steps and start values come from the engine's table of Setup values.
class SetupTab : public QWidget
{
    Q_OBJECT
public:
    // run must outlive the tab.
    explicit SetupTab(RunController &run, QWidget *parent = nullptr);

    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr;
    // The settings of the TCP and HTTP(S) checks: which statuses are good, a text to find,
    // redirects, the CA file, the user agent. They reach each worker at its next claim.
    QGroupBox *GroupBox_Checks = nullptr;
    QLineEdit *Edit_HttpStatus = nullptr, *Edit_HttpFindText = nullptr, *Edit_HttpCaFile = nullptr,
              *Edit_HttpUserAgent = nullptr;
    QCheckBox *CheckBox_HttpFollow = nullptr;
    QLabel *Image1 = nullptr, *Image2 = nullptr;
    RxSpinEdit *RxSpinEdit_Bytes = nullptr, *RxSpinEdit_TimeOut = nullptr,
               *RxSpinEdit_Per = nullptr;
    RxSpinEdit *RxSpinEdit_PerBad = nullptr, *RxSpinEdit_Threads = nullptr,
               *RxSpinEdit_Wait = nullptr;
    RxSlider *RxSlider_Status = nullptr;
    QCheckBox *CheckBox_Nonstop = nullptr;
    // Names with both kinds of address go to their IPv6 one; it takes effect at once (the next
    // visit, lookup or trace), unlike the parameters of the frames.
    QCheckBox *CheckBox_PreferIPv6 = nullptr;
    QPushButton *Button_NewVersion = nullptr;
    // Never shown: it holds the name of the list file in use.
    QLineEdit *Edit_File = nullptr;

public Q_SLOTS:
    void setListFileName(const QString &name);

Q_SIGNALS:
    void Button_NewVersionClick();

private:
    void buildControls();

    SetupController *m_controller = nullptr;
    ChecksController *m_checks = nullptr;
};
