// The Trace tab: binds its widgets to the trace engine. Everything runs on the window thread.
#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <functional>

class PanelBar;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class TraceEngine;
class TraceRowModel;

// The tab's widgets as the Trace tab builds them. The lookups' lines go to the Output tab,
// which the window makes of the engine's lookupDone.
struct TraceWidgets
{
    QComboBox *Edit_Trace = nullptr;
    QPushButton *Button_Trace = nullptr;
    QPushButton *Button_TraceCancel = nullptr;
    QLabel *Labels = nullptr;
    QTableView *ListView_Trace = nullptr;
    PanelBar *StatusBar_Trace = nullptr; // panel 0 "Last result", panel 1 the trace's status
    QList<QIcon> ImageListSmall;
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
    // The rows of ListView_Trace, following the engine's hops.
    TraceRowModel *rows() const { return m_rows; }
    // How a refused start reaches the user; an error box over the tab's window by default.
    void setErrorReport(ErrorReport report);

    void Button_TraceClick();
    void Button_TraceCancelClick();
    // A host of the Ping table becomes the destination; the user starts the trace.
    void traceBy(const QString &host);

private:
    void bindState();
    void bindColumns();
    void connectEvents();
    void showHistory(const QStringList &items);
    void applyColumnWidths();

    TraceWidgets m_w;
    TraceEngine *m_engine;
    TraceRowModel *m_rows;
    ErrorReport m_reportError;
    // Set while the drop-down items are replaced, whose passing texts are not the user's.
    bool m_fillingHistory = false;
    bool m_applyingWidths = false;
};
