// The Trace tab: binds its widgets to the trace engine. Everything runs on the window thread.
#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class HostListView;
class PanelBar;
class QAction;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;
class TraceEngine;

// The tab's widgets as the main window builds them, and what the tab reaches outside it.
struct TraceWidgets
{
    QComboBox *Edit_Trace = nullptr;
    QPushButton *Button_Trace = nullptr;
    QPushButton *Button_TraceCancel = nullptr;
    QLabel *Labels = nullptr;
    QTableView *ListView_Trace = nullptr;
    PanelBar *StatusBar_Trace = nullptr; // panel 0 "Last result", panel 1 the trace's status
    QPlainTextEdit *RichEdit_Output2 = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *TabSheet_Trace = nullptr;
    HostListView *ListView = nullptr; // the Ping table
    QAction *TracebyIPName1 = nullptr;
    QAction *TracebyIPNumber1 = nullptr;
    QList<QIcon> ImageListSmall;
    // The host of the Ping-table row the context menu was last opened on.
    std::function<QString()> PopupIPName;
    std::function<QString()> PopupIPNumber;
};

class TraceController : public QObject
{
    Q_OBJECT
public:
    using ErrorReport = std::function<void(const QString &text)>;

    // Shows the engine's state on the widgets and connects their events; the engine must
    // outlive the controller.
    TraceController(const TraceWidgets &widgets, TraceEngine *engine, QObject *parent = nullptr);

    TraceEngine *engine() const { return m_engine; }
    // How a refused start reaches the user; an error box over the tab's window by default.
    void setErrorReport(ErrorReport report);

    void Button_TraceClick();
    void Button_TraceCancelClick();
    void TracebyIPName1Click();
    void TracebyIPNumber1Click();

private:
    void bindState();
    void bindColumns();
    void connectEvents();
    void showHistory(const QStringList &items);
    void traceBy(const QString &host);
    void applyColumnWidths();

    TraceWidgets m_w;
    TraceEngine *m_engine;
    ErrorReport m_reportError;
    // Set while the drop-down items are replaced, whose passing texts are not the user's.
    bool m_fillingHistory = false;
    bool m_applyingWidths = false;
};
