// The Input tab.
#include "documents/ui/InputTab.h"

#include "common/ui/Layout.h"
#include "common/ui/PanelBar.h"
#include "documents/ui/DocumentController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Layout;

InputTab::InputTab(RunController &run, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet_Input"));
    buildControls();
    m_controller = new DocumentController(
        run, DocumentWidgets{this, RichEdit_Input, StatusBar_Input, Button5}, this);
}

ListDocument &InputTab::document() const
{
    return m_controller->document();
}

InputWriter &InputTab::writer() const
{
    return m_controller->text();
}

void InputTab::buildControls()
{
    QVBoxLayout *page = pageLayout(this);
    RichEdit_Input = pane(this, "RichEdit_Input", false, false, QStringLiteral("Input list"));
    page->addWidget(RichEdit_Input, 1);

    Panel1 = frame(this, "Panel1", 65, QFrame::NoFrame);
    Button5 = button(Panel1, "Button5", QStringLiteral(">> Ping  "), 75);
    Label8 =
        label(Panel1, "Label8",
              QStringLiteral("Example1:  ; delimiter info\n"
                             "Example2:  localhost = 127.0.0.1 ; this local computer description\n"
                             "Example3:  localhost\n"
                             "Example4:  127.0.0.1"));
    Label8->setMinimumSize(305, 52);
    Label8->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(16, 5, 6, 2);
    row->setSpacing(0);
    row->addWidget(Button5, 0, Qt::AlignTop);
    row->addSpacing(45);
    row->addWidget(Label8, 0, Qt::AlignTop);
    row->addStretch(1);
    page->addWidget(Panel1);

    StatusBar_Input = panelBar(this, "StatusBar_Input", QStringLiteral("Input status"));
    StatusBar_Input->addPanel(60, Qt::AlignHCenter, PanelBar::Bevel::Lowered,
                              QStringLiteral("1:1"));
    StatusBar_Input->addPanel(70, Qt::AlignLeft, PanelBar::Bevel::Lowered);
    StatusBar_Input->addPanel(70, Qt::AlignLeft, PanelBar::Bevel::Lowered,
                              QStringLiteral("Insert"));
    page->addWidget(StatusBar_Input);

    chainTabOrder({RichEdit_Input, Button5});
}
