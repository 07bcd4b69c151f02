// The Ping view's export: its menu item (Ctrl+E), the file it asks for and the CSV it writes.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class TForm_Main;

class PingViewExport : public QObject
{
    Q_OBJECT
public:
    // The Ping tab must exist; the item goes to the end of its view's menu.
    explicit PingViewExport(TForm_Main &form);

    QAction *exportAction() const { return m_export; }
    // Writes the Ping view's rows, as it shows them, to path; false, with *error, on a failure.
    bool exportView(const QString &path, QString *error = nullptr);
    // How the export asks for a file name and shows a failure (a dialog and an error box
    // unless replaced).
    void setExportDialogs(std::function<QString()> askPath,
                          std::function<void(const QString &)> showError);

private:
    void exportAsked();

    TForm_Main &m_form;
    QAction *m_export = nullptr;
    std::function<QString()> m_askPath;
    std::function<void(const QString &)> m_showError;
};
