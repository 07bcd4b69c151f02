// The Ping view's export.
#include "app/PingViewExport.h"

#include "app/TForm_Main.h"
#include "events/HostCsv.h"
#include "events/HostWatch.h"
#include "iplist/ui/HostListView.h"
#include "ping/ui/PingTab.h"
#include "session/Session.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>

PingViewExport::PingViewExport(TForm_Main &form) : QObject(&form), m_form(form)
{
    PingTab *ping = form.TabSheet_Ping;
    ping->ViewMenu->addSeparator();
    m_export = ping->ViewMenu->addAction(QStringLiteral("&Export view as CSV ..."));
    m_export->setObjectName(QStringLiteral("ExportViewAction"));
    m_export->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    m_export->setShortcutContext(Qt::WindowShortcut);
    m_form.addAction(m_export);
    connect(m_export, &QAction::triggered, this, &PingViewExport::exportAsked);
    m_askPath = [this] {
        return QFileDialog::getSaveFileName(&m_form, QStringLiteral("Export the Ping view"),
                                            QDir::homePath() + QStringLiteral("/hosts.csv"),
                                            QStringLiteral("CSV files (*.csv);;All files (*)"));
    };
    m_showError = [this](const QString &text) {
        QMessageBox::critical(&m_form, QStringLiteral("Export"), text);
    };
}

bool PingViewExport::exportView(const QString &path, QString *error)
{
    HostListView *view = m_form.TabSheet_Ping->ListView;
    QList<int> entries = view->rowsInViewOrder();
    for (int &row : entries)
        ++row; // rows are entries from 1
    return HostCsv::save(path, m_form.session().hosts(), entries,
                         &m_form.session().events().states(), error);
}

void PingViewExport::setExportDialogs(std::function<QString()> askPath,
                                      std::function<void(const QString &)> showError)
{
    m_askPath = std::move(askPath);
    m_showError = std::move(showError);
}

void PingViewExport::exportAsked()
{
    const QString path = m_askPath();
    if (path.isEmpty())
        return;
    QString error;
    if (!exportView(path, &error))
        m_showError(error);
}
