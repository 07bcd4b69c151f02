// The Output tab: the main pane (the socket lines at start and the list lookups' answers),
// the desktop requests' log, the trace lookups' answers, and Clear.
#pragma once

#include <QStringList>
#include <QWidget>

class QFrame;
class QPlainTextEdit;
class QPushButton;

// The controls are public members named as the window's layout names them; the other tabs'
// lines arrive through the slots (the desktop requests' workers append to RichEdit_Output1
// themselves, through its slot).
class OutputTab : public QWidget
{
    Q_OBJECT
public:
    explicit OutputTab(QWidget *parent = nullptr);

    QPlainTextEdit *RichEdit_Output = nullptr, *RichEdit_Output1 = nullptr,
                   *RichEdit_Output2 = nullptr;
    QFrame *Panel2 = nullptr;
    QPushButton *Button6 = nullptr;

public Q_SLOTS:
    // The main pane: one append for all the lines, so the pane lays out and scrolls once.
    void appendOutputLines(const QStringList &lines);
    void appendOutputLine(const QString &line);
    // The trace lookups' answers.
    void appendTraceLine(const QString &line);
    void Button6Click();
    void RichEdit_OutputChange() {}

private:
    void buildControls();
};
