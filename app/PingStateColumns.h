// The Ping view's parts of the hosts' states: the Up/Down panel of its status bar and the
// "Last change" and "Up/down since" columns that its menu offers.
#pragma once

#include <QList>
#include <QObject>

class QAction;
class QLabel;
class TForm_Main;

class PingStateColumns : public QObject
{
    Q_OBJECT
public:
    // The columns by their Tag in the column set.
    enum ColumnTag { LastChangeTag = 1001, StateSinceTag = 1002 };

    // The Ping tab must exist; the panel goes to the end of its status bar, the columns' toggles
    // to its view's menu. The layout's five columns stay the default set.
    explicit PingStateColumns(TForm_Main &form);

    QLabel *upDownPanel() const { return m_upDown; }

private:
    void toggleColumn(int tag, bool shown);

    TForm_Main &m_form;
    QLabel *m_upDown = nullptr;
    QList<QAction *> m_columnActions;
};
