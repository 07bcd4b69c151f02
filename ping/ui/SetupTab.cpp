// The Setup tab.
#include "ping/ui/SetupTab.h"

#include "common/ui/Layout.h"
#include "common/ui/Pictures.h"
#include "common/ui/RxSlider.h"
#include "common/ui/RxSpinEdit.h"
#include "ping/SetupParams.h"
#include "ping/ui/ChecksController.h"
#include "ping/ui/SetupController.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Layout;

namespace {

RxSpinEdit *setupSpin(QWidget *parent, SetupParams::Field field, const QString &role)
{
    const SetupParams::Param &param = SetupParams::param(field);
    return spin(
        parent,
        {param.control, param.minimum, param.maximum, param.step, param.start, param.maxLength}, 81,
        role);
}

} // namespace

SetupTab::SetupTab(RunController &run, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet_Setup"));
    buildControls();
    m_controller = new SetupController(run,
                                       {RxSpinEdit_Bytes, RxSpinEdit_TimeOut, RxSpinEdit_Per,
                                        RxSpinEdit_PerBad, RxSlider_Status, RxSpinEdit_Threads,
                                        RxSpinEdit_Wait, CheckBox_Nonstop},
                                       this);
    m_checks = new ChecksController(run,
                                    {Edit_HttpStatus, Edit_HttpFindText, CheckBox_HttpFollow,
                                     Edit_HttpCaFile, Edit_HttpUserAgent},
                                    this);
    connect(Button_NewVersion, &QPushButton::clicked, this, &SetupTab::Button_NewVersionClick);
}

void SetupTab::setListFileName(const QString &name)
{
    Edit_File->setText(name);
}

void SetupTab::buildControls()
{
    GroupBox1 = named(new QGroupBox(QStringLiteral(" Ping parameters "), this), "GroupBox1");
    GroupBox2 = named(new QGroupBox(QStringLiteral(" Run parameters "), this), "GroupBox2");

    // Each spin edit takes its label's words as its name.
    auto labelled = [](QGroupBox *box, QGridLayout *grid, int row, const char *name,
                       const QString &text, RxSpinEdit *field) {
        QLabel *caption = label(box, name, text);
        caption->setBuddy(field);
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1);
    };
    // Rows of both frames line up: the gaps of the design sit in rows 2 and 5.
    auto frameGrid = [](QGroupBox *box) {
        box->setMinimumSize(185, 185);
        auto *grid = new QGridLayout(box);
        grid->setContentsMargins(8, 8, 8, 8);
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(3);
        grid->setRowMinimumHeight(2, 8);
        grid->setRowMinimumHeight(5, 8);
        grid->setRowStretch(7, 1);
        return grid;
    };

    QGridLayout *ping = frameGrid(GroupBox1);
    RxSpinEdit_Bytes = setupSpin(GroupBox1, SetupParams::Bytes, QStringLiteral("Bytes"));
    RxSpinEdit_TimeOut = setupSpin(GroupBox1, SetupParams::TimeOut, QStringLiteral("Timeout [ms]"));
    RxSpinEdit_Per = setupSpin(GroupBox1, SetupParams::Per, QStringLiteral("Pings per IP"));
    RxSpinEdit_PerBad = setupSpin(GroupBox1, SetupParams::PerBad, QStringLiteral("Max bad pings"));
    labelled(GroupBox1, ping, 0, "Label_Bytes", QStringLiteral("Bytes"), RxSpinEdit_Bytes);
    labelled(GroupBox1, ping, 1, "Label_TimeOut", QStringLiteral("Timeout  [ms]"),
             RxSpinEdit_TimeOut);
    labelled(GroupBox1, ping, 3, "Label_Per", QStringLiteral("Pings per IP"), RxSpinEdit_Per);
    labelled(GroupBox1, ping, 4, "Label_PerBad", QStringLiteral("Max bad pings"),
             RxSpinEdit_PerBad);

    Image1 = named(new QLabel(GroupBox1), "Image1");
    Image1->setPixmap(Pictures::rowImage(Pictures::Bad, 32));
    Image1->setAccessibleName(QStringLiteral("Fewer replies"));
    Image2 = named(new QLabel(GroupBox1), "Image2");
    Image2->setPixmap(Pictures::rowImage(Pictures::Good, 32));
    Image2->setAccessibleName(QStringLiteral("More replies"));
    const SetupParams::Param &status = SetupParams::param(SetupParams::StatusLimit);
    RxSlider_Status = named(new RxSlider(GroupBox1), status.control);
    RxSlider_Status->setRange(status.minimum, status.maximum);
    RxSlider_Status->setValue(status.start);
    RxSlider_Status->setTickPosition(QSlider::TicksBelow);
    RxSlider_Status->setTickInterval(10);
    RxSlider_Status->setPageStep(10);
    RxSlider_Status->setMinimumSize(105, 40);
    RxSlider_Status->setAccessibleName(QStringLiteral("Good above [%]"));
    auto *limit = new QHBoxLayout;
    limit->setSpacing(0);
    limit->addWidget(Image1);
    limit->addWidget(RxSlider_Status, 1);
    limit->addWidget(Image2);
    ping->addLayout(limit, 6, 0, 1, 2);

    QGridLayout *run = frameGrid(GroupBox2);
    RxSpinEdit_Threads = setupSpin(GroupBox2, SetupParams::Threads, QStringLiteral("Max Threads"));
    RxSpinEdit_Wait = setupSpin(GroupBox2, SetupParams::Wait, QStringLiteral("Wait between [s]"));
    labelled(GroupBox2, run, 0, "Label_Threads", QStringLiteral("Max Threads"), RxSpinEdit_Threads);
    run->setRowMinimumHeight(1, RxSpinEdit_Threads->sizeHint().height());
    CheckBox_Nonstop =
        named(new QCheckBox(QStringLiteral("Test Nonstop"), GroupBox2), "CheckBox_Nonstop");
    CheckBox_Nonstop->setMinimumSize(97, 17);
    run->addWidget(CheckBox_Nonstop, 3, 0, 1, 2);
    labelled(GroupBox2, run, 4, "Label_Wait", QStringLiteral("Wait between [s]"), RxSpinEdit_Wait);
    run->addWidget(label(GroupBox2, "Label_Note",
                         QStringLiteral("These parameters are \nset when TEST started !")),
                   6, 0, 1, 2);

    CheckBox_PreferIPv6 =
        named(new QCheckBox(QStringLiteral("Prefer IPv6"), this), "CheckBox_PreferIPv6");
    CheckBox_PreferIPv6->setToolTip(
        QStringLiteral("Names with both IPv4 and IPv6 addresses are pinged, looked up and traced"
                       " at their IPv6 address"));
    Button_NewVersion =
        button(this, "Button_NewVersion", QStringLiteral("Check for New version"), 153);
    Edit_File = named(new QLineEdit(QStringLiteral("Example.IP"), this), "Edit_File");
    Edit_File->setAccessibleName(QStringLiteral("List file"));
    Edit_File->setFocusPolicy(Qt::NoFocus);
    Edit_File->setVisible(false);

    GroupBox_Checks =
        named(new QGroupBox(QStringLiteral(" HTTP(S) checks "), this), "GroupBox_Checks");
    auto *checks = new QGridLayout(GroupBox_Checks);
    checks->setContentsMargins(8, 8, 8, 8);
    checks->setHorizontalSpacing(8);
    checks->setVerticalSpacing(3);
    const auto field = [&](int row, const char *labelName, const QString &text, const char *name,
                           const QString &tip) {
        auto *edit = named(new QLineEdit(GroupBox_Checks), name);
        edit->setToolTip(tip);
        QLabel *caption = label(GroupBox_Checks, labelName, text);
        caption->setBuddy(edit);
        checks->addWidget(caption, row, 0);
        checks->addWidget(edit, row, 1);
        return edit;
    };
    Edit_HttpStatus =
        field(0, "Label_HttpStatus", QStringLiteral("Good statuses"), "Edit_HttpStatus",
              QStringLiteral("HTTP statuses that make a check good: numbers and ranges joined by "
                             "commas, such as 200-299,301"));
    Edit_HttpFindText =
        field(1, "Label_HttpFindText", QStringLiteral("Find text"), "Edit_HttpFindText",
              QStringLiteral("A text the answer must hold; empty: not looked for"));
    CheckBox_HttpFollow = named(new QCheckBox(QStringLiteral("Follow redirects"), GroupBox_Checks),
                                "CheckBox_HttpFollow");
    CheckBox_HttpFollow->setToolTip(
        QStringLiteral("Follow redirects to http and https; otherwise a redirect is the answer"));
    checks->addWidget(CheckBox_HttpFollow, 2, 1);
    Edit_HttpCaFile = field(3, "Label_HttpCaFile", QStringLiteral("CA file"), "Edit_HttpCaFile",
                            QStringLiteral("Verify HTTPS servers against this file of certificates "
                                           "(PEM) alone; empty: the system's CA store"));
    Edit_HttpUserAgent =
        field(4, "Label_HttpUserAgent", QStringLiteral("User agent"), "Edit_HttpUserAgent",
              QStringLiteral("The User-Agent of the requests; empty: Vexmar and its version"));
    checks->setColumnStretch(1, 1);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(GroupBox1, 0, 0);
    grid->setColumnMinimumWidth(1, 15);
    grid->addWidget(GroupBox2, 0, 2);
    grid->setRowMinimumHeight(1, 15);
    auto *ipv6Row = new QHBoxLayout;
    ipv6Row->addSpacing(16);
    ipv6Row->addWidget(CheckBox_PreferIPv6);
    ipv6Row->addStretch(1);
    grid->addLayout(ipv6Row, 2, 0);
    auto *versionRow = new QHBoxLayout;
    versionRow->addSpacing(16);
    versionRow->addWidget(Button_NewVersion);
    versionRow->addStretch(1);
    grid->addLayout(versionRow, 2, 2);
    grid->setRowMinimumHeight(3, 15);
    grid->addWidget(GroupBox_Checks, 4, 0, 1, 3);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(5, 1);

    chainTabOrder({RxSpinEdit_Bytes, RxSpinEdit_TimeOut, RxSpinEdit_Per, RxSpinEdit_PerBad,
                   RxSlider_Status, RxSpinEdit_Threads, CheckBox_Nonstop, RxSpinEdit_Wait,
                   CheckBox_PreferIPv6, Button_NewVersion, Edit_HttpStatus, Edit_HttpFindText,
                   CheckBox_HttpFollow, Edit_HttpCaFile, Edit_HttpUserAgent});
}
