// The Ping tab: the host table's view, the run controls, the list's ">> Input  ", the list
// lookups' buttons, the status bar and the view's context menu.
#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

class DnsController;
class DnsWalk;
class HostList;
class HostListView;
class HostTableModel;
class InputWriter;
class ListToInputController;
class PanelBar;
class PingController;
class RunController;
class QAction;
class QCheckBox;
class QFrame;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QToolButton;

// The controls are public members named as the window's layout names them (tests and the
// settings store reach them as a user would, by name); the tab owns them and binds them to the
// engine. What it asks of other tabs goes out as a signal.
class PingTab : public QWidget
{
    Q_OBJECT
public:
    // The engine's parts must outlive the tab; input is the Input editor as the Input tab
    // offers it; menuImages are the window's menu pictures (the context menu shows 16 to 18).
    PingTab(HostList &hosts, RunController &run, DnsWalk &lookups, InputWriter &input,
            const QList<QIcon> &menuImages, QWidget *parent = nullptr);
    ~PingTab() override;

    HostListView *ListView = nullptr;
    HostTableModel *Hosts = nullptr; // the rows of ListView over the session's hosts
    // Above the view: the text that filters its rows, and the view's menu (also opened by a
    // right click on the column captions), which other parts of the window fill.
    QLineEdit *Edit_Filter = nullptr;
    QToolButton *Button_ViewMenu = nullptr;
    QMenu *ViewMenu = nullptr;
    QFrame *Panel3 = nullptr;
    QCheckBox *CheckBox_Ping = nullptr;
    QPushButton *Button_1Ping = nullptr, *Button_PingToInput = nullptr, *Button_DNS = nullptr;
    QPushButton *Button_RevDNS = nullptr, *Button_CancelDNS = nullptr;
    PanelBar *StatusBar_Ping = nullptr;

    // The context menu of ListView.
    QMenu *PopupMenu = nullptr;
    QAction *TracebyIPName1 = nullptr, *TracebyIPNumber1 = nullptr, *N1 = nullptr;
    QAction *OpenIPName1 = nullptr, *OpenIPNumber1 = nullptr, *N2 = nullptr;
    QAction *OpenhttpIPName1 = nullptr, *OpenhttpIPNumber1 = nullptr;

    // The host of the row on which the context menu was last opened.
    QString PopupIPName, PopupIPNumber;

    void setGridLines(bool on);
    // Puts pane under ListView, the two parted by a splitter the user drags.
    void addLowerPane(QWidget *pane);
    QSplitter *Splitter_Ping = nullptr; // none until a pane is added
    // The pane's height; 0 when there is none or it is collapsed.
    int lowerPaneHeight() const;
    // Gives the pane this height (0: a third of the splitter's), the view keeping the rest;
    // before the first showing, at the first showing.
    void setLowerPaneHeight(int height);
    ListToInputController *listToInput() const { return m_listToInput; }
    PingController *pingController() const { return m_pingController; }

public Q_SLOTS:
    void PopupMenuPopup();
    void TracebyIPName1Click();
    void TracebyIPNumber1Click();
    void OpenIPName1Click();
    void OpenIPNumber1Click();
    void OpenhttpIPName1Click();
    void OpenhttpIPNumber1Click();

Q_SIGNALS:
    // The Trace tab should put host in its destination and be shown.
    void traceRequested(const QString &host);
    // The desktop should open target ("\\host" or "http://host").
    void openRequested(const QString &target);
    // The Input tab should be shown.
    void inputTabRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyPaneHeight();
    void buildControls(const QList<QIcon> &menuImages);
    void buildPopupMenu(const QList<QIcon> &menuImages);
    void traceBy(const QString &host);
    void open(const QString &target);

    PingController *m_pingController = nullptr;
    DnsController *m_dnsController = nullptr;
    ListToInputController *m_listToInput = nullptr;
    int m_paneHeight = -1; // a pane height that waits for the splitter's first size
};
