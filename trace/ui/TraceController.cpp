// The Trace tab.
#include "trace/ui/TraceController.h"

#include "common/ui/ClippedTextDelegate.h"
#include "common/ui/PanelBar.h"
#include "iplist/ui/HostListView.h"
#include "trace/TraceEngine.h"
#include "trace/ui/TraceRowModel.h"
#include "trace/ui/TraceTexts.h"

#include <QComboBox>
#include <QCompleter>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>

namespace {

constexpr int PanelStatus = 1;

} // namespace

TraceController::TraceController(const TraceWidgets &widgets, TraceEngine *engine, QObject *parent)
    : QObject(parent), m_w(widgets), m_engine(engine), m_rows(new TraceRowModel(this))
{
    m_rows->follow(*engine);
    m_reportError = [this](const QString &text) {
        QWidget *window = m_w.Button_Trace ? m_w.Button_Trace->window() : nullptr;
        QMessageBox::critical(window, QGuiApplication::applicationDisplayName(), text);
    };
    bindState();
    bindColumns();
    connectEvents();
}

void TraceController::setErrorReport(ErrorReport report)
{
    m_reportError = std::move(report);
}

void TraceController::bindState()
{
    TraceEngine *engine = m_engine;
    QComboBox *edit = m_w.Edit_Trace;
    // Destinations differing in letter case are different entries; a completion or an Enter
    // that matched an item regardless of case would change what the user typed.
    if (QCompleter *completer = edit->completer())
        completer->setCaseSensitivity(Qt::CaseSensitive);
    edit->setInsertPolicy(QComboBox::NoInsert);
    showHistory(engine->traceHistory());
    engine->setDestination(edit->currentText());
    connect(edit, &QComboBox::editTextChanged, this, [this](const QString &text) {
        if (!m_fillingHistory)
            m_engine->setDestination(text);
    });
    connect(engine, &TraceEngine::destinationChanged, edit, [edit](const QString &text) {
        if (edit->currentText() != text)
            edit->setEditText(text);
    });
    connect(engine, &TraceEngine::traceHistoryChanged, this, &TraceController::showHistory);

    m_w.Button_Trace->setEnabled(engine->traceEnabled());
    connect(engine, &TraceEngine::traceEnabledChanged, m_w.Button_Trace, &QPushButton::setEnabled);
    m_w.Button_TraceCancel->setEnabled(engine->cancelEnabled());
    connect(engine, &TraceEngine::cancelEnabledChanged, m_w.Button_TraceCancel,
            &QPushButton::setEnabled);

    PanelBar *bar = m_w.StatusBar_Trace;
    bar->setPanelText(PanelStatus, TraceTexts::status(engine->status()));
    connect(engine, &TraceEngine::statusChanged, bar, [bar](const TraceStatus &status) {
        bar->setPanelText(PanelStatus, TraceTexts::status(status));
    });
    m_w.Labels->setText(engine->shownTarget());
    connect(engine, &TraceEngine::shownTargetChanged, m_w.Labels, &QLabel::setText);

    // Direct, so that the box is shown (and closed) before the attempt ends as failed.
    connect(engine, &TraceEngine::startRefused, this,
            [this](const QString &message) { m_reportError(message); });
}

void TraceController::bindColumns()
{
    TraceRowModel *rows = m_rows;
    QList<QVariant> images;
    for (const QIcon &icon : m_w.ImageListSmall)
        images.append(QVariant::fromValue(icon));
    rows->setImageList(images);

    QTableView *view = m_w.ListView_Trace;
    view->setModel(rows);
    // A hop's name or an outcome cut by its column shows whole as the cell's tooltip.
    view->setItemDelegate(new ClippedTextDelegate(view));
    applyColumnWidths();
    connect(rows, &TraceRowModel::columnsChanged, this, &TraceController::applyColumnWidths);
    // The model keeps the widths the user gives, within each column's limits, so that the
    // settings store finds them there.
    QHeaderView *header = view->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this,
            [this, header](int section, int, int newSize) {
                if (m_applyingWidths)
                    return;
                TraceRowModel *model = m_rows;
                const ColumnInfo column = model->columns().value(section);
                int bounded = qMax(newSize, column.MinWidth);
                if (column.MaxWidth > 0)
                    bounded = qMin(bounded, column.MaxWidth);
                if (bounded != newSize)
                    header->resizeSection(section, bounded);
                else
                    model->noteColumnWidth(section, newSize);
            });
}

void TraceController::applyColumnWidths()
{
    const QScopedValueRollback<bool> applying(m_applyingWidths, true);
    HostListView::applyColumnWidths(m_w.ListView_Trace, m_rows->columns());
}

void TraceController::connectEvents()
{
    connect(m_w.Button_Trace, &QPushButton::clicked, this, &TraceController::Button_TraceClick);
    connect(m_w.Button_TraceCancel, &QPushButton::clicked, this,
            &TraceController::Button_TraceCancelClick);
}

void TraceController::showHistory(const QStringList &items)
{
    const QScopedValueRollback<bool> filling(m_fillingHistory, true);
    QComboBox *edit = m_w.Edit_Trace;
    const QString text = edit->currentText();
    edit->clear();
    edit->addItems(items);
    edit->setCurrentIndex(-1);
    edit->setEditText(text);
}

void TraceController::Button_TraceClick()
{
    // The engine turns the refusals it expects into a failed lookup; anything else that
    // escapes ends the command here, shown in the error box, instead of in the event loop.
    try {
        m_engine->Button_TraceClick();
    } catch (const std::exception &e) {
        m_reportError(QString::fromUtf8(e.what()));
    }
}

void TraceController::Button_TraceCancelClick()
{
    m_engine->Button_TraceCancelClick();
}

void TraceController::traceBy(const QString &host)
{
    m_engine->setDestination(host);
}
