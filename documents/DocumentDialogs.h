// The modal parts of the list commands: the save prompt, the reserved-name box, the file
// dialogs and the error box. The widget binding shows real ones; tests script the answers.
#pragma once

#include <QString>
#include <optional>

class DocumentDialogs
{
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~DocumentDialogs() = default;

    // A confirmation box with Yes, No and Cancel; Esc and the close box give Cancel.
    virtual Answer askYesNoCancel(const QString &question) = 0;
    // The same kind of box with the single button OK.
    virtual void tell(const QString &text) = 0;
    // The file dialogs; nothing when cancelled. currentName is the name in use, which tells
    // the open dialog where to start and presets the save dialog.
    virtual std::optional<QString> chooseFileToOpen(const QString &currentName) = 0;
    virtual std::optional<QString> chooseFileToSave(const QString &currentName) = 0;
    // The application's error box, for a command that failed.
    virtual void showError(const QString &text) = 0;
};
