// The Events tab.
#include "events/ui/EventsTab.h"

#include "events/EventTableModel.h"
#include "events/HostStates.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

EventsTab::EventsTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet_Events"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 4);

    auto *filterRow = new QHBoxLayout;
    Edit_HostFilter = new QLineEdit(this);
    Edit_HostFilter->setObjectName(QStringLiteral("Edit_HostFilter"));
    Edit_HostFilter->setPlaceholderText(QStringLiteral("A part of a host's name or number"));
    Edit_HostFilter->setAccessibleName(QStringLiteral("Filter events by host"));
    Edit_HostFilter->setClearButtonEnabled(true);
    auto *filterLabel = new QLabel(QStringLiteral("&Host:"), this);
    filterLabel->setBuddy(Edit_HostFilter);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(Edit_HostFilter, 1);
    page->addLayout(filterRow);

    Events = new EventTableModel(this);
    m_shown = new QSortFilterProxyModel(this);
    m_shown->setSourceModel(Events);
    View_Events = eventTable(QStringLiteral("View_Events"), QStringLiteral("Events"), m_shown);
    page->addWidget(View_Events, 3);

    FirstStates = new EventTableModel(this);
    m_firstShown = new QSortFilterProxyModel(this);
    m_firstShown->setSourceModel(FirstStates);
    View_FirstStates = eventTable(QStringLiteral("View_FirstStates"),
                                  QStringLiteral("First states of this run"), m_firstShown);
    auto *firstLabel = new QLabel(QStringLiteral("&First states of this run:"), this);
    firstLabel->setBuddy(View_FirstStates);
    page->addWidget(firstLabel);
    page->addWidget(View_FirstStates, 1);
    for (QSortFilterProxyModel *shown : {m_shown, m_firstShown}) {
        shown->setFilterRole(EventTableModel::HostRole);
        shown->setFilterCaseSensitivity(Qt::CaseInsensitive);
        connect(Edit_HostFilter, &QLineEdit::textChanged, shown,
                &QSortFilterProxyModel::setFilterFixedString);
    }

    auto *settings = new QGridLayout;
    SpinBox_Damping = new QSpinBox(this);
    SpinBox_Damping->setObjectName(QStringLiteral("SpinBox_Damping"));
    SpinBox_Damping->setRange(1, HostStates::MaxDamping);
    SpinBox_Damping->setSuffix(QStringLiteral(" visits in a row"));
    SpinBox_Damping->setAccessibleName(QStringLiteral("Visits in a row that make a change"));
    auto *dampingLabel = new QLabel(QStringLiteral("A host changes state &after"), this);
    dampingLabel->setBuddy(SpinBox_Damping);
    CheckBox_Notify = new QCheckBox(QStringLiteral("Desktop &notifications"), this);
    CheckBox_Notify->setObjectName(QStringLiteral("CheckBox_Notify"));
    CheckBox_CloseToTray = new QCheckBox(QStringLiteral("&Close to the tray"), this);
    CheckBox_CloseToTray->setObjectName(QStringLiteral("CheckBox_CloseToTray"));
    Edit_Command = new QLineEdit(this);
    Edit_Command->setObjectName(QStringLiteral("Edit_Command"));
    Edit_Command->setPlaceholderText(
        QStringLiteral("Program and arguments, run without a shell; the host in VEXMAR_* "
                       "variables and as JSON on its input"));
    Edit_Command->setAccessibleName(QStringLiteral("Command per event"));
    auto *commandLabel = new QLabel(QStringLiteral("Co&mmand per event:"), this);
    commandLabel->setBuddy(Edit_Command);
    settings->addWidget(dampingLabel, 0, 0);
    settings->addWidget(SpinBox_Damping, 0, 1);
    settings->addWidget(CheckBox_Notify, 0, 2);
    settings->addWidget(CheckBox_CloseToTray, 0, 3);
    settings->setColumnStretch(4, 1);
    settings->addWidget(commandLabel, 1, 0);
    settings->addWidget(Edit_Command, 1, 1, 1, 4);
    page->addLayout(settings);
    Label_EventsNote = new QLabel(this);
    Label_EventsNote->setObjectName(QStringLiteral("Label_EventsNote"));
    Label_EventsNote->setWordWrap(true);
    Label_EventsNote->hide();
    page->addWidget(Label_EventsNote);

    showSettings(EventSettings{});
    const auto edited = [this] {
        if (!m_showing)
            Q_EMIT settingsEdited(this->settings());
    };
    connect(SpinBox_Damping, &QSpinBox::valueChanged, this, edited);
    connect(CheckBox_Notify, &QCheckBox::toggled, this, edited);
    connect(CheckBox_CloseToTray, &QCheckBox::toggled, this, edited);
    connect(Edit_Command, &QLineEdit::editingFinished, this, edited);
}

QTableView *EventsTab::eventTable(const QString &name, const QString &accessibleName,
                                  QSortFilterProxyModel *model)
{
    auto *view = new QTableView(this);
    view->setObjectName(name);
    view->setAccessibleName(accessibleName);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    view->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {140, 120, 100, 110, 130};
    for (int c = 0; c < int(std::size(widths)); ++c)
        view->setColumnWidth(c, widths[c]);
    return view;
}

void EventsTab::showSettings(const EventSettings &settings)
{
    m_showing = true;
    SpinBox_Damping->setValue(settings.damping);
    CheckBox_Notify->setChecked(settings.notify);
    CheckBox_CloseToTray->setChecked(settings.closeToTray);
    Edit_Command->setText(settings.command);
    m_showing = false;
}

EventSettings EventsTab::settings() const
{
    EventSettings s;
    s.damping = SpinBox_Damping->value();
    s.notify = CheckBox_Notify->isChecked();
    s.closeToTray = CheckBox_CloseToTray->isChecked();
    s.command = Edit_Command->text().trimmed();
    return s;
}

void EventsTab::setTrayAvailable(bool available)
{
    CheckBox_CloseToTray->setEnabled(available);
    CheckBox_CloseToTray->setToolTip(available ? QString()
                                               : QStringLiteral("The desktop has no tray"));
}

void EventsTab::showNote(const QString &text)
{
    Label_EventsNote->setText(text);
    Label_EventsNote->setVisible(!text.isEmpty());
}
