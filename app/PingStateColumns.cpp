// The Ping view's parts of the hosts' states.
#include "app/PingStateColumns.h"

#include "app/TForm_Main.h"
#include "common/ui/PanelBar.h"
#include "events/HostWatch.h"
#include "iplist/HostTableModel.h"
#include "iplist/ui/HostListView.h"
#include "ping/ui/PingTab.h"
#include "session/Session.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace {

QString upDownText(int up, int down)
{
    return QStringLiteral("Up %1  Down %2").arg(up).arg(down);
}

} // namespace

PingStateColumns::PingStateColumns(TForm_Main &form) : QObject(&form), m_form(form)
{
    PingTab *ping = m_form.TabSheet_Ping;
    m_upDown = ping->StatusBar_Ping->addEndPanel(110, Qt::AlignHCenter, PanelBar::Bevel::Lowered,
                                                 upDownText(0, 0));
    m_upDown->setToolTip(QStringLiteral("Hosts up and down"));
    HostStates &states = form.session().events().states();
    connect(&states, &HostStates::countsChanged, m_upDown,
            [label = m_upDown](int up, int down) { label->setText(upDownText(up, down)); });

    // The state columns, offered in the view's menu; the layout's five stay the default set.
    const auto cell = [&states](bool since) {
        return [&states, since](int index, int role) -> QVariant {
            const HostStates::Track &t = states.track(index);
            if (since && t.state == HostState::Unknown)
                return {};
            if (!since && t.lastChangeMs == 0)
                return role == HostTableModel::SortRole ? QVariant(qint64(0)) : QVariant();
            const qint64 when = since ? t.sinceMs : t.lastChangeMs;
            if (role == HostTableModel::SortRole)
                // Down hosts before up ones, each the longest in its state first.
                return since ? when + (t.state == HostState::Up ? (qint64(1) << 50) : 0) : when;
            return since ? StateText::shown(t.state) + QStringLiteral(" since ") +
                               EventTime::shown(when)
                         : EventTime::shown(when);
        };
    };
    const struct
    {
        int tag;
        const char *caption;
        bool since;
    } extras[] = {{LastChangeTag, "Last change", false}, {StateSinceTag, "Up/down since", true}};
    for (const auto &extra : extras) {
        HostTableModel::ExtraColumn column;
        column.tag = extra.tag;
        column.info = designColumn(extra.caption, 160, 20);
        column.info.Tag = extra.tag;
        column.data = cell(extra.since);
        ping->Hosts->addExtraColumn(column);
        QAction *toggle = ping->ViewMenu->addAction(QLatin1String(extra.caption));
        toggle->setCheckable(true);
        toggle->setData(extra.tag);
        connect(toggle, &QAction::toggled, this,
                [this, tag = extra.tag](bool shown) { toggleColumn(tag, shown); });
        m_columnActions.append(toggle);
    }
    connect(&states, &HostStates::trackChanged, ping->Hosts, &HostTableModel::extraCellsChanged);
    // The menu's checks follow the set, whoever changed it (the settings file, say).
    connect(ping->ViewMenu, &QMenu::aboutToShow, this, [this, ping] {
        const ColumnSet columns = ping->ListView->columns();
        for (QAction *toggle : std::as_const(m_columnActions)) {
            const bool shown =
                std::any_of(columns.begin(), columns.end(),
                            [&](const ColumnInfo &c) { return c.Tag == toggle->data().toInt(); });
            const QSignalBlocker quiet(toggle);
            toggle->setChecked(shown);
        }
    });
}

void PingStateColumns::toggleColumn(int tag, bool shown)
{
    HostListView *view = m_form.TabSheet_Ping->ListView;
    ColumnSet columns = view->columns();
    const auto has = [tag](const ColumnInfo &c) { return c.Tag == tag; };
    columns.removeIf(has);
    if (shown) {
        for (const HostTableModel::ExtraColumn &extra : m_form.TabSheet_Ping->Hosts->extraColumns())
            if (extra.tag == tag)
                columns.append(extra.info);
    }
    view->setColumns(columns);
}
