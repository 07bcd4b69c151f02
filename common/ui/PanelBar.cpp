// A status bar of fixed panels.
#include "common/ui/PanelBar.h"

#include <QHBoxLayout>
#include <QLabel>

PanelBar::PanelBar(QWidget *parent) : QFrame(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(2);
    setFixedHeight(qMax(19, fontMetrics().height() + 6));
}

QLabel *PanelBar::addEndPanel(int width, Qt::Alignment alignment, Bevel bevel, const QString &text)
{
    QLabel *stretching = m_panels.value(m_panels.size() - 1);
    const int stretch =
        stretching ? static_cast<QHBoxLayout *>(layout())->stretch(layout()->indexOf(stretching))
                   : 0;
    QLabel *label = addPanel(width, alignment, bevel, text);
    if (stretching) {
        stretching->setMinimumWidth(0);
        stretching->setMaximumWidth(QWIDGETSIZE_MAX);
        static_cast<QHBoxLayout *>(layout())->setStretchFactor(stretching, qMax(1, stretch));
    }
    static_cast<QHBoxLayout *>(layout())->setStretchFactor(label, 0);
    label->setFixedWidth(qMax(width, label->sizeHint().width()));
    return label;
}

QLabel *PanelBar::addPanel(int width, Qt::Alignment alignment, Bevel bevel, const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setFrameStyle(bevel == Bevel::Lowered ? (QFrame::Panel | QFrame::Sunken)
                                                 : QFrame::NoFrame);
    label->setObjectName(objectName() + QStringLiteral(".Panel") +
                         QString::number(m_panels.size()));
    // No accessible name of its own: a label without one is read by its text, and tells the
    // accessibility bus each time the text changes.
    // A fixed size keeps a text change from re-laying out the bar, and with it the whole
    // window: the run counters change many times a second. The height is the bar's; the
    // width is fixed once the next panel comes, the last one stretching to the right end.
    auto *layout = static_cast<QHBoxLayout *>(this->layout());
    const QMargins margins = layout->contentsMargins();
    label->setFixedHeight(maximumHeight() - margins.top() - margins.bottom());
    label->setMinimumWidth(width);
    if (!m_panels.isEmpty()) {
        QLabel *previous = m_panels.last();
        layout->setStretchFactor(previous, 0);
        previous->setFixedWidth(qMax(previous->minimumWidth(), previous->sizeHint().width()));
    }
    layout->addWidget(label, 1);
    m_panels.append(label);
    return label;
}

QString PanelBar::panelText(int index) const
{
    QLabel *label = m_panels.value(index);
    return label ? label->text() : QString();
}

void PanelBar::setPanelText(int index, const QString &text)
{
    if (QLabel *label = m_panels.value(index); label && label->text() != text)
        label->setText(text);
}
