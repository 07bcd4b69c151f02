// The list commands' message boxes and file dialogs.
#include "documents/ui/WidgetDocumentDialogs.h"

#include "documents/DocumentNames.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

WidgetDocumentDialogs::WidgetDocumentDialogs(QWidget *parent) : m_parent(parent) {}

std::unique_ptr<QMessageBox>
WidgetDocumentDialogs::confirmationBox(QWidget *parent, const QString &text,
                                       QMessageBox::StandardButtons buttons)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("Confirm"), text,
                                             buttons, parent);
    // Esc and the close box answer with the box's way out: Cancel where there is one.
    box->setEscapeButton(buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel
                                                               : QMessageBox::Ok);
    box->setDefaultButton(buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok);
    return box;
}

DocumentDialogs::Answer WidgetDocumentDialogs::askYesNoCancel(const QString &question)
{
    const auto box = confirmationBox(m_parent, question,
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    switch (box->exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

void WidgetDocumentDialogs::tell(const QString &text)
{
    confirmationBox(m_parent, text, QMessageBox::Ok)->exec();
}

std::unique_ptr<QFileDialog> WidgetDocumentDialogs::fileDialog(QWidget *parent,
                                                               QFileDialog::AcceptMode mode,
                                                               const QString &currentName)
{
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("IP address list (*.IP)"));
    dialog->setDefaultSuffix(QStringLiteral("IP"));
    // Both start in the folder of the name given, the save dialog with its file name.
    const QFileInfo current(currentName);
    dialog->setDirectory(current.absolutePath());
    if (mode == QFileDialog::AcceptSave)
        dialog->selectFile(current.fileName());
    return dialog;
}

void WidgetDocumentDialogs::setExamplePath(std::function<QString()> examplePath)
{
    m_examplePath = std::move(examplePath);
}

std::optional<QString> WidgetDocumentDialogs::run(QFileDialog::AcceptMode mode,
                                                  const QString &currentName)
{
    const QString example = m_examplePath ? m_examplePath() : QString();
    const auto dialog = fileDialog(
        m_parent, mode, DocumentNames::dialogStartPath(currentName, example, QDir::homePath()));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().constFirst();
}

std::optional<QString> WidgetDocumentDialogs::chooseFileToOpen(const QString &currentName)
{
    return run(QFileDialog::AcceptOpen, currentName);
}

std::optional<QString> WidgetDocumentDialogs::chooseFileToSave(const QString &currentName)
{
    return run(QFileDialog::AcceptSave, currentName);
}

void WidgetDocumentDialogs::showError(const QString &text)
{
    QMessageBox::critical(m_parent, QGuiApplication::applicationDisplayName(), text);
}
