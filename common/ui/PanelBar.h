// A status bar of fixed panels: one label per panel, the last one reaching the right end.
#pragma once

#include <QFrame>
#include <QList>

class QLabel;

class PanelBar : public QFrame
{
    Q_OBJECT
public:
    enum class Bevel { None, Lowered };

    explicit PanelBar(QWidget *parent = nullptr);

    // Appends a panel; its width grows if the desktop font needs room for the text.
    QLabel *addPanel(int width, Qt::Alignment alignment, Bevel bevel, const QString &text = {});
    // Appends a panel of its own width after the last one, which keeps reaching as far as the
    // new one: the bar then ends with it.
    QLabel *addEndPanel(int width, Qt::Alignment alignment, Bevel bevel, const QString &text = {});
    int panelCount() const { return static_cast<int>(m_panels.size()); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString &text);
    QLabel *panel(int index) const { return m_panels.value(index); }

private:
    QList<QLabel *> m_panels;
};
