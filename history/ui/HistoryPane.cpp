// The History pane under the Ping view.
#include "history/ui/HistoryPane.h"

#include "common/ui/Layout.h"
#include "history/History.h"
#include "history/ui/HistoryChart.h"
#include "iplist/HostList.h"

#include <QAbstractProxyModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

using namespace Layout;

namespace {

// New visits come into the graph about once per point, at most each second and at least
// each minute.
int refreshMs(HistoryGraph::Range range)
{
    return int(std::clamp<qint64>(HistoryGraph::info(range).bucketMs, 1000, 60000));
}

} // namespace

HistoryPane::HistoryPane(History &history, QItemSelectionModel *selection, QWidget *parent)
    : QWidget(parent), m_history(history), m_selection(selection)
{
    setObjectName(QStringLiteral("Panel_History"));
    buildControls();
    m_settle.setSingleShot(true);
    m_settle.setInterval(100);
    connect(&m_settle, &QTimer::timeout, this, &HistoryPane::read);
    connect(&m_refresh, &QTimer::timeout, this, [this] {
        if (isVisible() && !m_shown.isEmpty())
            read();
    });
    connect(m_selection, &QItemSelectionModel::selectionChanged, this,
            &HistoryPane::selectionChanged);
    // A reload keeps the selected rows' identities only where the list kept them.
    connect(&m_history.hosts(), &HostList::replaced, this, &HistoryPane::selectionChanged);
    connect(&m_history.store(), &HistoryStore::statusChanged, this, &HistoryPane::showStatus);
    showStatus(m_history.store().status());
    m_chooseFile = [this](const QString &suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Export history"), suggested,
                                            QStringLiteral("CSV files (*.csv);;All files (*)"));
    };
    applySettings(HistorySettings());
}

HistoryPane::~HistoryPane() = default;

void HistoryPane::buildControls()
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 2, 0, 0);
    page->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(6, 0, 6, 0);
    row->addWidget(label(this, "Label_History", QStringLiteral("History:"), true));
    ComboBox_HistoryRange = named(new QComboBox(this), "ComboBox_HistoryRange");
    ComboBox_HistoryRange->setAccessibleName(QStringLiteral("History span"));
    for (int i = 0; i < HistoryGraph::RangeCount; ++i)
        ComboBox_HistoryRange->addItem(
            QLatin1String(HistoryGraph::info(HistoryGraph::Range(i)).label));
    row->addWidget(ComboBox_HistoryRange);
    Button_HistoryExport = button(this, "Button_HistoryExport", QStringLiteral("Export ..."), 75);
    Button_HistoryExport->setToolTip(QStringLiteral("Export the history of the selected host"));
    Button_HistoryExport->setEnabled(false);
    row->addWidget(Button_HistoryExport);
    row->addSpacing(12);
    CheckBox_History =
        named(new QCheckBox(QStringLiteral("Keep history"), this), "CheckBox_History");
    row->addWidget(CheckBox_History);
    SpinEdit_HistoryLimit = named(new QSpinBox(this), "SpinEdit_HistoryLimit");
    SpinEdit_HistoryLimit->setRange(HistorySettings::MinLimitMb, HistorySettings::MaxLimitMb);
    SpinEdit_HistoryLimit->setSuffix(QStringLiteral(" MB"));
    SpinEdit_HistoryLimit->setAccessibleName(QStringLiteral("History size limit"));
    SpinEdit_HistoryLimit->setToolTip(QStringLiteral("The most the history file may take"));
    row->addWidget(SpinEdit_HistoryLimit);
    row->addSpacing(12);
    Label_HistoryStatus = label(this, "Label_HistoryStatus", QString());
    Label_HistoryStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A warning with a long path is cut at the pane's edge, its whole text in the tooltip,
    // rather than making the window wider than the screen.
    Label_HistoryStatus->setMinimumWidth(1);
    row->addWidget(Label_HistoryStatus, 1);
    page->addLayout(row);

    Chart = new HistoryChart(this);
    Chart->setMinimumHeight(120);
    page->addWidget(Chart, 1);
    Label_HistoryPoint = label(this, "Label_HistoryPoint", QString());
    Label_HistoryPoint->setVisible(false);

    connect(ComboBox_HistoryRange, &QComboBox::currentIndexChanged, this, [this] {
        m_refresh.setInterval(refreshMs(range()));
        if (!m_shown.isEmpty())
            read();
    });
    connect(CheckBox_History, &QCheckBox::toggled, this,
            [this](bool on) { m_history.recorder().setEnabled(on); });
    connect(SpinEdit_HistoryLimit, &QSpinBox::valueChanged, this,
            [this](int mb) { m_history.store().setLimitBytes(qint64(mb) << 20); });
    connect(Button_HistoryExport, &QPushButton::clicked, this, &HistoryPane::exportSelected);
    connect(Chart, &HistoryChart::pointed, Label_HistoryPoint, &QLabel::setText);
}

HistoryGraph::Range HistoryPane::range() const
{
    return HistoryGraph::Range(
        qBound(0, ComboBox_HistoryRange->currentIndex(), HistoryGraph::RangeCount - 1));
}

HistorySettings HistoryPane::settings() const
{
    HistorySettings settings;
    settings.keep = CheckBox_History->isChecked();
    settings.range = range();
    settings.limitMb = SpinEdit_HistoryLimit->value();
    return settings;
}

void HistoryPane::applySettings(const HistorySettings &settings)
{
    CheckBox_History->setChecked(settings.keep);
    ComboBox_HistoryRange->setCurrentIndex(int(settings.range));
    SpinEdit_HistoryLimit->setValue(settings.limitMb);
    m_history.applySettings(settings);
    m_refresh.setInterval(refreshMs(settings.range));
    m_refresh.start();
}

void HistoryPane::selectionChanged()
{
    // The first rows of each selected range, then the first of them all: a selection of the
    // whole list costs no more than one of a few rows.
    const HostList &hosts = m_history.hosts();
    // The view may show the list sorted or filtered: its rows are the list's through the proxy.
    const auto *proxy = qobject_cast<const QAbstractProxyModel *>(m_selection->model());
    const auto listRow = [proxy](int row) {
        return proxy ? proxy->mapToSource(proxy->index(row, 0)).row() : row;
    };
    QList<int> rows;
    for (const QItemSelectionRange &range : m_selection->selection()) {
        int taken = 0;
        for (int shown = range.top(); shown <= range.bottom() && taken < MaxHosts; ++shown) {
            const int row = listRow(shown);
            if (hosts.validIndex(row + 1) && !hosts.entry(row + 1).Comment) {
                rows.append(row);
                ++taken;
            }
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<quint64> shown;
    for (int row : rows) {
        if (shown.size() == MaxHosts)
            break;
        shown.append(hosts.entry(row + 1).Id);
    }
    Button_HistoryExport->setEnabled(!shown.isEmpty());
    if (shown == m_shown)
        return;
    m_shown = shown;
    m_settle.start();
}

QString HistoryPane::hostName(quint64 id) const
{
    const TIPadr &entry = m_history.hosts().entry(m_history.hosts().indexOf(id));
    return entry.IPName.isEmpty() ? entry.IPNumber : entry.IPName;
}

void HistoryPane::refresh()
{
    read();
}

void HistoryPane::read()
{
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    HistoryReader::GraphQuery query;
    QStringList names;
    for (quint64 id : std::as_const(m_shown)) {
        const HostKey key = m_history.recorder().keyOf(id);
        if (key.isNull())
            continue;
        query.hosts.append(key);
        names.append(hostName(id));
    }
    const HistoryGraph::RangeInfo &span = HistoryGraph::info(range());
    query.bucketMs = span.bucketMs;
    query.toMs = QDateTime::currentMSecsSinceEpoch();
    query.fromMs = query.toMs - span.spanMs;
    if (query.hosts.isEmpty()) {
        Chart->clear();
        Q_EMIT drawn();
        return;
    }
    // What waits in the writer's queue goes into the file first, so that the graph shows
    // the latest visits.
    m_history.store().flushSoon();
    m_reading = true;
    m_history.reader().readGraph(
        query, this,
        [this, names](const HistoryReader::GraphAnswer &answer) { answered(answer, names); });
}

void HistoryPane::answered(const HistoryReader::GraphAnswer &answer, const QStringList &names)
{
    m_reading = false;
    if (std::exchange(m_readAgain, false)) {
        read();
        return;
    }
    // Visits dropped that the file does not hold yet (while it cannot be written) show as a
    // gap as well.
    HistoryReader::GraphAnswer shown = answer;
    if (const HistoryGap waiting = m_history.store().unwrittenGap();
        !waiting.isEmpty() && waiting.toMs >= answer.query.fromMs)
        shown.gaps.append(waiting);
    Chart->show(shown, names, range());
    showLine(answer.error.isEmpty() ? m_statusText : answer.error);
    Q_EMIT drawn();
}

void HistoryPane::showStatus(const HistoryStatus &status)
{
    m_statusText = status.state == HistoryStatus::State::Off && status.message.isEmpty()
                       ? QStringLiteral("History is not being written now.")
                       : status.message;
    // Visits not kept stay told after the pause that lost them, until another stretch is.
    if (!status.lost.isEmpty()) {
        // After a path, a dash: a full stop would read as part of the file's name.
        m_statusText +=
            (m_statusText.endsWith(u'.') ? QStringLiteral(" ") : QStringLiteral(" - ")) +
            HistoryGraph::lostText(status.lost);
        if (status.dropped > status.lost.visits)
            m_statusText +=
                QStringLiteral(" %1 visits were not kept since the start.").arg(status.dropped);
    }
    showLine(m_statusText);
    // Paused in red; a damaged file set aside, or visits not kept, in a warning's colour.
    QString colour;
    if (status.state == HistoryStatus::State::Paused)
        colour = QStringLiteral("color: #c00000;");
    else if (!status.keptAs.isEmpty() || !status.lost.isEmpty())
        colour = QStringLiteral("color: #a04000;");
    Label_HistoryStatus->setStyleSheet(colour);
    // The graph shows the gap while it grows.
    if (!status.lost.isEmpty() && !m_shown.isEmpty() && isVisible())
        m_settle.start();
}

void HistoryPane::showLine(const QString &text)
{
    Label_HistoryStatus->setText(text);
    Label_HistoryStatus->setToolTip(text);
}

void HistoryPane::exportSelected()
{
    if (m_shown.isEmpty())
        return;
    const quint64 id = m_shown.first();
    const HostKey key = m_history.recorder().keyOf(id);
    QString suggested = hostName(id);
    suggested.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    const QString file = m_chooseFile(suggested + QStringLiteral("-history.csv"));
    if (file.isEmpty() || key.isNull())
        return;
    m_history.store().flushSoon();
    m_history.reader().exportCsv(key, file, this, [this, file](const QString &error, int rows) {
        showLine(error.isEmpty() ? QStringLiteral("%1 rows of history written to %2.")
                                       .arg(rows)
                                       .arg(QDir::toNativeSeparators(file))
                                 : QStringLiteral("The history could not be exported to %1: %2")
                                       .arg(QDir::toNativeSeparators(file), error));
        Q_EMIT exported(error, rows);
    });
}
