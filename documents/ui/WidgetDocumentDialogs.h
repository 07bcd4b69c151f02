// The list commands' message boxes and file dialogs as the desktop shows them.
#pragma once

#include "documents/DocumentDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <functional>
#include <memory>

class WidgetDocumentDialogs : public DocumentDialogs
{
public:
    // parent is the window the boxes and dialogs belong to; it may go before this object.
    explicit WidgetDocumentDialogs(QWidget *parent);

    // The example list in use: the file dialogs start in home rather than in its folder.
    void setExamplePath(std::function<QString()> examplePath);

    Answer askYesNoCancel(const QString &question) override;
    void tell(const QString &text) override;
    std::optional<QString> chooseFileToOpen(const QString &currentName) override;
    std::optional<QString> chooseFileToSave(const QString &currentName) override;
    void showError(const QString &text) override;

    // The boxes and dialogs as they are shown, made but not yet run.
    static std::unique_ptr<QMessageBox> confirmationBox(QWidget *parent, const QString &text,
                                                        QMessageBox::StandardButtons buttons);
    static std::unique_ptr<QFileDialog> fileDialog(QWidget *parent, QFileDialog::AcceptMode mode,
                                                   const QString &currentName);

private:
    std::optional<QString> run(QFileDialog::AcceptMode mode, const QString &currentName);

    QPointer<QWidget> m_parent;
    std::function<QString()> m_examplePath;
};
