// The IP Generator tab.
#include "generator/ui/GeneratorTab.h"

#include "common/ui/Layout.h"
#include "common/ui/PanelBar.h"
#include "common/ui/RxSpinEdit.h"
#include "generator/AddressRange.h"
#include "generator/ui/GeneratorController.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Layout;

GeneratorTab::GeneratorTab(CommandGate &gate, InputWriter &input, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet_Gen"));
    buildControls();
    m_controller = new GeneratorController(
        {RxSpinEdit1, RxSpinEdit2, RxSpinEdit3, RxSpinEdit4, RxSpinEdit5, RxSpinEdit6,
         ComboBox_Mask, Button_Mask, Button1, Button2, Button3, Button4, Button7, RichEdit_Gen,
         StatusBar_Gen, &input},
        gate, [this] { Q_EMIT inputTabRequested(); }, this);
}

bool GeneratorTab::pressCancelButton()
{
    if (!Button7->isVisible() || !Button7->isEnabled())
        return false;
    Button7->click();
    return true;
}

void GeneratorTab::buildControls()
{
    QVBoxLayout *page = pageLayout(this);
    Bevel2 = frame(this, "Bevel2", 105, QFrame::Box | QFrame::Sunken);

    const SpinDesign octets[] = {
        {"RxSpinEdit1", 0, 255, 1, 192, 4}, {"RxSpinEdit2", 0, 255, 1, 168, 4},
        {"RxSpinEdit3", 0, 255, 1, 0, 4},   {"RxSpinEdit4", 0, 255, 1, 0, 4},
        {"RxSpinEdit5", 0, 255, 1, 0, 4},   {"RxSpinEdit6", 0, 255, 1, 0, 4},
    };
    const char *const roles[] = {"IP from, octet 1", "IP from, octet 2", "IP from, octet 3",
                                 "IP from, octet 4", "IP to, octet 3",   "IP to, octet 4"};
    RxSpinEdit **fields[] = {&RxSpinEdit1, &RxSpinEdit2, &RxSpinEdit3,
                             &RxSpinEdit4, &RxSpinEdit5, &RxSpinEdit6};
    for (int i = 0; i < 6; ++i) {
        *fields[i] = spin(Bevel2, octets[i], 60, QLatin1String(roles[i]));
        (*fields[i])->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    QLabel *from = label(Bevel2, "Label_From", QStringLiteral("IP  from:"), true);
    QLabel *to = label(Bevel2, "Label_To", QStringLiteral("to:"), true);
    QLabel *mask = label(Bevel2, "Label_Mask", QStringLiteral("SubNet Mask"), true);
    from->setBuddy(RxSpinEdit1);
    to->setBuddy(RxSpinEdit5);
    ComboBox_Mask = combo(Bevel2, "ComboBox_Mask", 185, QStringLiteral("SubNet Mask"));
    mask->setBuddy(ComboBox_Mask);
    // The generator keeps the lines' texts, since it reads the mask from them.
    ComboBox_Mask->addItems(Generator::maskLines());
    ComboBox_Mask->setCurrentIndex(-1);
    ComboBox_Mask->setEditText(QString());
    Button_Mask = button(Bevel2, "Button_Mask", QStringLiteral("^ Set ^"), 57);
    Button1 = button(Bevel2, "Button1", QStringLiteral("Clear"));
    Button2 = button(Bevel2, "Button2", QStringLiteral("Local IP"));
    Button3 = button(Bevel2, "Button3", QStringLiteral("Generate"));
    Button4 = button(Bevel2, "Button4", QStringLiteral(">> Input  "));
    Button7 = button(Bevel2, "Button7", QStringLiteral("Cancel"));
    Button7->setVisible(false);

    auto *grid = new QGridLayout(Bevel2);
    grid->setContentsMargins(4, 6, 6, 6);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    grid->addWidget(from, 0, 0);
    for (int i = 0; i < 4; ++i)
        grid->addWidget(*fields[i], 0, 1 + i);
    grid->addWidget(to, 1, 2, Qt::AlignRight);
    grid->addWidget(RxSpinEdit5, 1, 3);
    grid->addWidget(RxSpinEdit6, 1, 4);
    grid->addWidget(mask, 2, 1, 1, 3);
    grid->addWidget(ComboBox_Mask, 3, 1, 1, 3);
    grid->addWidget(Button_Mask, 3, 4);
    grid->setColumnMinimumWidth(5, 16);
    grid->addWidget(Button1, 0, 6);
    grid->addWidget(Button2, 1, 6);
    grid->setColumnMinimumWidth(7, 6);
    grid->addWidget(Button3, 0, 8);
    grid->addWidget(Button4, 1, 8);
    grid->setColumnMinimumWidth(9, 6);
    grid->addWidget(Button7, 0, 10);
    // Cancel comes and goes; its place stays, so the frame does not jump.
    grid->setColumnMinimumWidth(10, Button7->sizeHint().expandedTo(Button7->minimumSize()).width());
    grid->setColumnStretch(11, 1);
    page->addWidget(Bevel2);

    RichEdit_Gen = pane(this, "RichEdit_Gen", true, false, QStringLiteral("Generated addresses"));
    // The user may click into it to copy, but Tab passes it by.
    RichEdit_Gen->setFocusPolicy(Qt::ClickFocus);
    page->addWidget(RichEdit_Gen, 1);

    StatusBar_Gen = panelBar(this, "StatusBar_Gen", QStringLiteral("Generator status"));
    StatusBar_Gen->addPanel(50, Qt::AlignHCenter, PanelBar::Bevel::None, QStringLiteral("Lines:"));
    StatusBar_Gen->addPanel(80, Qt::AlignHCenter, PanelBar::Bevel::Lowered, QStringLiteral("0"));
    StatusBar_Gen->addPanel(50, Qt::AlignLeft, PanelBar::Bevel::Lowered);
    page->addWidget(StatusBar_Gen);

    chainTabOrder({RxSpinEdit1, RxSpinEdit2, RxSpinEdit3, RxSpinEdit4, RxSpinEdit5, RxSpinEdit6,
                   ComboBox_Mask, Button_Mask, Button1, Button2, Button3, Button4, Button7});
}
