// The Output tab.
#include "app/OutputTab.h"

#include "common/ui/Layout.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Layout;

// Lays out three text panes side by side above a strip holding one button, and routes lines into
// them. The append slots feed the first and third panes, while the second is filled from outside
// through its own slot; the button empties all three together. The controls are built before the
// signals are connected, because the pane and button pointers are null until then.
OutputTab::OutputTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet_Output"));
    buildControls();
    connect(Button6, &QPushButton::clicked, this, &OutputTab::Button6Click);
    connect(RichEdit_Output, &QPlainTextEdit::textChanged, this, &OutputTab::RichEdit_OutputChange);
}

void OutputTab::appendOutputLines(const QStringList &lines)
{
    // An empty list joins to an empty string, which still adds a blank line to a pane that already
    // has text.
    RichEdit_Output->appendPlainText(lines.join(u'\n'));
}

void OutputTab::appendOutputLine(const QString &line)
{
    RichEdit_Output->appendPlainText(line);
}

void OutputTab::appendTraceLine(const QString &line)
{
    RichEdit_Output2->appendPlainText(line);
}

void OutputTab::Button6Click()
{
    RichEdit_Output->clear();
    RichEdit_Output1->clear();
    RichEdit_Output2->clear();
}

void OutputTab::buildControls()
{
    QVBoxLayout *page = pageLayout(this);
    RichEdit_Output = pane(this, "RichEdit_Output", true, false, QStringLiteral("Output"));
    RichEdit_Output1 = pane(this, "RichEdit_Output1", true, true, QStringLiteral("Shell log"));
    RichEdit_Output2 = pane(this, "RichEdit_Output2", true, true, QStringLiteral("Trace lookups"));
    RichEdit_Output1->setFixedWidth(240);
    RichEdit_Output2->setFixedWidth(240);
    auto *panes = new QHBoxLayout;
    panes->setSpacing(0);
    // Only this pane stretches: a row 1000 pixels wide leaves it 1000 - 240 - 240 = 520.
    panes->addWidget(RichEdit_Output, 1);
    panes->addWidget(RichEdit_Output1);
    panes->addWidget(RichEdit_Output2);
    page->addLayout(panes, 1);

    Panel2 = frame(this, "Panel2", 48, QFrame::NoFrame);
    Button6 = button(Panel2, "Button6", QStringLiteral("Clear"), 75);
    auto *row = new QHBoxLayout(Panel2);
    row->setContentsMargins(16, 12, 6, 6);
    row->addWidget(Button6, 0, Qt::AlignTop);
    row->addStretch(1);
    page->addWidget(Panel2);

    chainTabOrder({RichEdit_Output, RichEdit_Output1, RichEdit_Output2, Button6});
}
