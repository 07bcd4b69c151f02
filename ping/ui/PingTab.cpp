// The Ping tab.
#include "ping/ui/PingTab.h"

#include "common/ui/Layout.h"
#include "common/ui/PanelBar.h"
#include "common/ui/Pictures.h"
#include "iplist/HostTableModel.h"
#include "iplist/ui/HostListView.h"
#include "iplist/ui/ListToInputController.h"
#include "lookup/ui/DnsController.h"
#include "ping/RunController.h"
#include "ping/ui/PingController.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Layout;

PingTab::PingTab(HostList &hosts, RunController &run, DnsWalk &lookups, InputWriter &input,
                 const QList<QIcon> &menuImages, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet_Ping"));
    buildControls(menuImages);
    Hosts = new HostTableModel(hosts, this);
    ListView->setModel(Hosts);
    ListView->setSortRole(HostTableModel::SortRole);
    // The view owns the column set; the model, which draws the captions and the alignment,
    // follows every set the view is given (the settings file's included).
    ListView->columnLayout()->setModelColumns(
        [hosts = Hosts](const ColumnSet &columns) { hosts->setColumns(columns); });
    ListView->setColumns(
        HostListView::fittedToCaptions(ListView->tableView(), HostTableModel::defaultColumns()));
    // The designed widths cut texts such as "Destination host unreachable"; where the window
    // has room, the columns grow to show them whole.
    ListView->setFitChangedTexts(true);

    m_pingController =
        new PingController(run, PingWidgets{CheckBox_Ping, Button_1Ping, StatusBar_Ping}, this);
    m_dnsController =
        new DnsController(lookups, {Button_DNS, Button_RevDNS, Button_CancelDNS, ListView}, this);
    m_listToInput = new ListToInputController(
        hosts, run.gate(), Button_PingToInput, input, [this] { Q_EMIT inputTabRequested(); }, this);
}

PingTab::~PingTab() = default;

void PingTab::buildControls(const QList<QIcon> &menuImages)
{
    QVBoxLayout *page = pageLayout(this);

    auto *filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(0, 0, 0, 2);
    Edit_Filter = named(new QLineEdit(this), "Edit_Filter");
    Edit_Filter->setPlaceholderText(
        QStringLiteral("Filter: a part of a name, number, status or description"));
    Edit_Filter->setAccessibleName(QStringLiteral("Filter hosts"));
    Edit_Filter->setClearButtonEnabled(true);
    auto *filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    filterLabel->setBuddy(Edit_Filter);
    ViewMenu = named(new QMenu(this), "ViewMenu");
    Button_ViewMenu = named(new QToolButton(this), "Button_ViewMenu");
    Button_ViewMenu->setText(QStringLiteral("View"));
    Button_ViewMenu->setToolTip(QStringLiteral("Columns and export of the Ping view"));
    Button_ViewMenu->setAccessibleName(QStringLiteral("View menu"));
    Button_ViewMenu->setMenu(ViewMenu);
    Button_ViewMenu->setPopupMode(QToolButton::InstantPopup);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(Edit_Filter, 1);
    filterRow->addWidget(Button_ViewMenu);
    page->addLayout(filterRow);

    ListView = named(new HostListView(this), "ListView");
    ListView->setAccessibleName(QStringLiteral("Ping table"));
    ListView->setImageLists(Pictures::smallRowImages(), Pictures::bigRowImages());
    page->addWidget(ListView, 1);

    Panel3 = frame(this, "Panel3", 35, QFrame::Panel | QFrame::Sunken);
    CheckBox_Ping = named(new QCheckBox(QStringLiteral("Pinging"), Panel3), "CheckBox_Ping");
    QFont bold = CheckBox_Ping->font();
    bold.setBold(true);
    CheckBox_Ping->setFont(bold);
    CheckBox_Ping->setMinimumSize(65, 17);
    Button_1Ping = button(Panel3, "Button_1Ping", QStringLiteral("1 x Ping"), 65);
    Button_PingToInput = button(Panel3, "Button_PingToInput", QStringLiteral(">> Input  "), 65);
    Button_DNS = button(Panel3, "Button_DNS", QStringLiteral("DNS"), 65);
    Button_RevDNS = button(Panel3, "Button_RevDNS", QStringLiteral("RevDNS"), 65);
    Button_CancelDNS = button(Panel3, "Button_CancelDNS", QStringLiteral("Cancel DNS"), 65);
    Button_CancelDNS->setEnabled(false);
    auto *row = new QHBoxLayout(Panel3);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(0);
    // The gaps of the design: the run controls, the list's copy, the lookups.
    row->addWidget(CheckBox_Ping);
    row->addSpacing(7);
    row->addWidget(Button_1Ping);
    row->addSpacing(31);
    row->addWidget(Button_PingToInput);
    row->addSpacing(31);
    row->addWidget(Button_DNS);
    row->addSpacing(7);
    row->addWidget(Button_RevDNS);
    row->addSpacing(7);
    row->addWidget(Button_CancelDNS);
    row->addStretch(1);
    page->addWidget(Panel3);

    StatusBar_Ping = panelBar(this, "StatusBar_Ping", QStringLiteral("Ping status"));
    PingController::addStatusPanels(*StatusBar_Ping);
    page->addWidget(StatusBar_Ping);

    connect(Edit_Filter, &QLineEdit::textChanged, ListView, &HostListView::setFilterText);
    QHeaderView *captions = ListView->tableView()->horizontalHeader();
    captions->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(captions, &QWidget::customContextMenuRequested, this, [this, captions](QPoint pos) {
        if (!ViewMenu->isEmpty())
            ViewMenu->popup(captions->mapToGlobal(pos));
    });

    // The layout's order first; the filter, which the layout does not have, after it, and at
    // the desktop's Find keys (Ctrl+F).
    chainTabOrder({ListView, CheckBox_Ping, Button_1Ping, Button_PingToInput, Button_DNS,
                   Button_RevDNS, Button_CancelDNS, Edit_Filter, Button_ViewMenu});
    auto *find = new QAction(this);
    find->setShortcuts(QKeySequence::Find);
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QAction::triggered, Edit_Filter, [this] {
        Edit_Filter->setFocus(Qt::ShortcutFocusReason);
        Edit_Filter->selectAll();
    });
    addAction(find);
    buildPopupMenu(menuImages);
}

void PingTab::addLowerPane(QWidget *pane)
{
    auto *page = static_cast<QVBoxLayout *>(layout());
    const int at = page->indexOf(ListView);
    Splitter_Ping = named(new QSplitter(Qt::Vertical, this), "Splitter_Ping");
    page->insertWidget(at, Splitter_Ping, 1);
    Splitter_Ping->addWidget(ListView);
    Splitter_Ping->addWidget(pane);
    Splitter_Ping->setStretchFactor(0, 2);
    Splitter_Ping->setStretchFactor(1, 1);
    Splitter_Ping->setCollapsible(0, false);
    Splitter_Ping->installEventFilter(this);
}

int PingTab::lowerPaneHeight() const
{
    return Splitter_Ping ? Splitter_Ping->sizes().value(1) : 0;
}

void PingTab::setLowerPaneHeight(int height)
{
    if (!Splitter_Ping)
        return;
    m_paneHeight = height;
    // Before the splitter is laid out its sizes mean nothing: the height waits for its first
    // size.
    if (Splitter_Ping->isVisible() && Splitter_Ping->height() > 0)
        applyPaneHeight();
}

void PingTab::applyPaneHeight()
{
    const int total = Splitter_Ping->height() - Splitter_Ping->handleWidth();
    const int pane = m_paneHeight > 0 ? qMin(m_paneHeight, total - 1) : total / 3;
    Splitter_Ping->setSizes({total - pane, pane});
    m_paneHeight = -1;
}

bool PingTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Splitter_Ping && event->type() == QEvent::Resize && m_paneHeight >= 0 &&
        Splitter_Ping->height() > 0)
        applyPaneHeight();
    return QWidget::eventFilter(watched, event);
}

void PingTab::buildPopupMenu(const QList<QIcon> &menuImages)
{
    PopupMenu = named(new QMenu(this), "PopupMenu");
    struct Design
    {
        QAction **member;
        const char *name;
        const char *caption; // nullptr: a separator
        int image;
        void (PingTab::*handler)();
    };
    const Design items[] = {
        {&TracebyIPName1, "TracebyIPName1", "Trace by IP Name", 16, &PingTab::TracebyIPName1Click},
        {&TracebyIPNumber1, "TracebyIPNumber1", "Trace by IP Number", 16,
         &PingTab::TracebyIPNumber1Click},
        {&N1, "N1", nullptr, -1, nullptr},
        {&OpenIPName1, "OpenIPName1", "Open \\\\IP Name", 17, &PingTab::OpenIPName1Click},
        {&OpenIPNumber1, "OpenIPNumber1", "Open \\\\IP Number", 17, &PingTab::OpenIPNumber1Click},
        {&N2, "N2", nullptr, -1, nullptr},
        {&OpenhttpIPName1, "OpenhttpIPName1", "Open http IP Name", 18,
         &PingTab::OpenhttpIPName1Click},
        {&OpenhttpIPNumber1, "OpenhttpIPNumber1", "Open http IP Number", 18,
         &PingTab::OpenhttpIPNumber1Click},
    };
    for (const Design &design : items) {
        QAction *action = design.caption ? PopupMenu->addAction(menuImages.value(design.image),
                                                                QLatin1String(design.caption))
                                         : PopupMenu->addSeparator();
        action->setObjectName(QLatin1String(design.name));
        if (design.handler)
            connect(action, &QAction::triggered, this, design.handler);
        *design.member = action;
    }
    connect(PopupMenu, &QMenu::aboutToShow, this, &PingTab::PopupMenuPopup);
    ListView->setPopupMenu(PopupMenu);
}

void PingTab::setGridLines(bool on)
{
    ListView->setGridLines(on);
}

void PingTab::PopupMenuPopup()
{
    const int row = ListView->selectedRow();
    if (row < 0)
        return;
    // The entry's own name and number, whichever columns the view shows.
    const TIPadr &entry = Hosts->hosts().entry(row + 1);
    const QString name = entry.IPName;
    const QString number = entry.IPNumber;
    const QString trace = QStringLiteral("Trace    ");
    const QString share = QStringLiteral("Open   \\\\");
    const QString web = QStringLiteral("http://");
    TracebyIPName1->setText(trace + name);
    TracebyIPNumber1->setText(trace + number);
    OpenIPName1->setText(share + name);
    OpenIPNumber1->setText(share + number);
    OpenhttpIPName1->setText(web + name);
    OpenhttpIPNumber1->setText(web + number);
    PopupIPName = name;
    PopupIPNumber = number;
}

void PingTab::traceBy(const QString &host)
{
    // Only puts the host there; the user starts the trace.
    if (ListView->selectedRow() >= 0)
        Q_EMIT traceRequested(host);
}

void PingTab::TracebyIPName1Click()
{
    traceBy(PopupIPName);
}

void PingTab::TracebyIPNumber1Click()
{
    traceBy(PopupIPNumber);
}

void PingTab::open(const QString &target)
{
    if (ListView->selectedRow() >= 0)
        Q_EMIT openRequested(target);
}

void PingTab::OpenIPName1Click()
{
    open(QStringLiteral("\\\\") + PopupIPName);
}

void PingTab::OpenIPNumber1Click()
{
    open(QStringLiteral("\\\\") + PopupIPNumber);
}

void PingTab::OpenhttpIPName1Click()
{
    open(QStringLiteral("http://") + PopupIPName);
}

void PingTab::OpenhttpIPNumber1Click()
{
    open(QStringLiteral("http://") + PopupIPNumber);
}
