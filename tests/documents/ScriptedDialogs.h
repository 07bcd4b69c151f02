// Dialogs that answer as the test says and remember what they were asked.
#pragma once

#include "documents/DocumentDialogs.h"

#include <QList>
#include <QStringList>

class ScriptedDialogs : public DocumentDialogs
{
public:
    // The answers to the next prompts, in turn; a prompt beyond them is cancelled.
    QList<Answer> answers;
    // What the file dialogs give; nothing stands for Cancel.
    std::optional<QString> openPath;
    std::optional<QString> savePath;

    QStringList questions; // the prompts' texts
    QStringList told;      // the OK boxes' texts
    QStringList errors;    // the error boxes' texts
    QStringList openedIn;  // the current name each open dialog was given
    QStringList savedFrom; // the current name each save dialog was given

    Answer askYesNoCancel(const QString &question) override
    {
        questions.append(question);
        return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
    }
    void tell(const QString &text) override { told.append(text); }
    std::optional<QString> chooseFileToOpen(const QString &currentName) override
    {
        openedIn.append(currentName);
        return openPath;
    }
    std::optional<QString> chooseFileToSave(const QString &currentName) override
    {
        savedFrom.append(currentName);
        return savePath;
    }
    void showError(const QString &text) override { errors.append(text); }
};
