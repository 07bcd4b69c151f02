// The History pane under the Ping view: the graph of the hosts selected in the view, the span
// it shows, whether visits are kept and how much room the file may take, the export of a
// host's history, and what the history is doing.
#pragma once

#include "history/HistoryReader.h"
#include "history/HistorySettings.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

class History;
class HistoryChart;
class QCheckBox;
class QComboBox;
class QItemSelectionModel;
class QLabel;
class QPushButton;
class QSpinBox;
struct HistoryStatus;

// Window thread only. The graph's rows are read on the history's reader thread; a selection
// that changes while a read runs is read once that one has answered, so that a user running
// over 65,536 rows never queues more than one read.
class HistoryPane : public QWidget
{
    Q_OBJECT
public:
    // At most this many of the selected hosts are drawn: the first ones in the list.
    static constexpr int MaxHosts = 8;

    // selection is the Ping view's, over rows of the history's host list (row + 1 is the
    // entry's index).
    HistoryPane(History &history, QItemSelectionModel *selection, QWidget *parent = nullptr);
    ~HistoryPane() override;

    QComboBox *ComboBox_HistoryRange = nullptr;
    QCheckBox *CheckBox_History = nullptr;
    QSpinBox *SpinEdit_HistoryLimit = nullptr;
    QPushButton *Button_HistoryExport = nullptr;
    QLabel *Label_HistoryStatus = nullptr;
    QLabel *Label_HistoryPoint = nullptr;
    HistoryChart *Chart = nullptr;

    // The settings the pane's controls hold (the pane's height is its splitter's business).
    HistorySettings settings() const;
    void applySettings(const HistorySettings &settings);
    HistoryGraph::Range range() const;

    // The identities of the hosts drawn, in list order.
    QList<quint64> shownHosts() const { return m_shown; }
    // Reads the graph of the selected hosts again now.
    void refresh();

    // Asks where the export goes (suggested is a file name); an empty answer gives it up.
    // A file dialog unless replaced.
    using FileChooser = std::function<QString(const QString &suggested)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    void exportSelected();

Q_SIGNALS:
    // A graph was drawn from the file.
    void drawn();
    // An export ended: error is empty on success.
    void exported(const QString &error, int rows);

private:
    void buildControls();
    void selectionChanged();
    void read();
    void answered(const HistoryReader::GraphAnswer &answer, const QStringList &names);
    void showStatus(const HistoryStatus &status);
    // The status line, and the same in its tooltip for a text wider than the pane.
    void showLine(const QString &text);
    QString hostName(quint64 id) const;

    History &m_history;
    QItemSelectionModel *m_selection;
    QList<quint64> m_shown;
    QTimer m_settle;  // a burst of selection changes is read once
    QTimer m_refresh; // new visits come into the graph
    bool m_reading = false;
    bool m_readAgain = false;
    FileChooser m_chooseFile;
    QString m_statusText;
};
