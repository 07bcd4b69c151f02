// The Input text as a document: the list file in use, whether the text changed since it was
// loaded or saved, the New, Open and Save commands, the save prompt, the caption, and the
// reload that sends the text to the Ping view.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

class CommandGate;
class DocumentDialogs;
class InputText;
class RunController;

// A list file that could not be read or written; what() is the text for the error box.
class DocumentError : public std::runtime_error
{
public:
    explicit DocumentError(const QString &text);
    QString text() const { return QString::fromStdString(what()); }
};

// The engine of the list files. It holds the states the window shows (the current file name,
// the modified mark, the Insert/Overwrite mark, the caption) and announces each change; the
// widget binding shows them, forwards the editor's events and supplies the editor's text and
// the dialogs. Everything runs on the window thread. The reload and Open wait, pumping, for
// the ping workers to end, so the window's other commands run in between.
class ListDocument : public QObject
{
    Q_OBJECT
public:
    enum class Page { Input, Ping };

    static constexpr int InsertKey = 45;

    // run must outlive the document; input and dialogs must outlive it or be replaced. The
    // commands serve the window while they wait and load; they hold run's gate meanwhile.
    ListDocument(RunController &run, InputText &input, DocumentDialogs &dialogs,
                 QObject *parent = nullptr);

    // The program's folder, ending in "/": the example list lies there, and names below it
    // are shown in the caption without it.
    QString appDir() const { return m_appDir; }
    void setAppDir(const QString &appDir);
    // The example list that comes with the program, which is never written: appDir +
    // "Example.IP" unless it was found in another place (an installed program's data folder).
    QString examplePath() const;
    void setExamplePath(const QString &path);
    // The dialogs in use; a caller of AskSaveModified shows its failure in their error box.
    DocumentDialogs &dialogs() const { return *m_dialogs; }
    void setDialogs(DocumentDialogs &dialogs) { m_dialogs = &dialogs; }
    // The running list lookups are cancelled through this before the host table is replaced;
    // nothing is done until it is set.
    void setCancelLookups(std::function<void()> cancel);

    // The current file name (the text of Edit_File): a full path after Open and Save, a bare
    // name (which refers to the process's current folder) otherwise.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name);
    bool isReservedExample() const;

    // InputModified and the text of panel 1 of the Input status bar that mirrors it.
    bool inputModified() const { return m_inputModified; }
    void setInputModified(bool modified);
    static QString modifiedText(bool modified);
    // Panel 2 of the Input status bar: "Insert" or "Overwrite".
    QString insertMark() const { return m_insertMark; }
    QString caption() const { return m_caption; }

    // Whether the command that asks may go on: false when the user chose Cancel. Throws
    // DocumentError when Yes could not write the file.
    bool AskSaveModified();
    void UpdateCaption();

    // The commands. They throw DocumentError when a file cannot be read or written; the
    // steps before the failure stay done.
    void New();
    void Open();
    void Save();
    void ReloadIPList();
    // The click handlers: the commands above, with a failure shown in the error box. Each
    // does nothing while another list command runs or a long text is being written into the
    // Input editor (see CommandGate).
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton3Click();
    void Button5Click();

    // The start-up load: replaces the Input text by the file that the current file name
    // names. False, with nothing changed and nothing shown, when the file cannot be read;
    // *error then tells why, when given.
    bool loadStartupList(QString *error = nullptr);
    // Parses the Input text into the host table and shows it in the Ping view. Only while no
    // ping worker runs: the table's entries are replaced.
    void showInputList();

    // The editor's events.
    void RichEdit_InputChange();
    void RichEdit_InputKeyDown(int key, Qt::KeyboardModifiers modifiers);

Q_SIGNALS:
    void fileNameChanged(const QString &name);
    void inputModifiedChanged(bool modified);
    void insertMarkChanged(const QString &mark);
    void captionChanged(const QString &caption);
    // Switches the busy cursor on (true) or back (false); always in pairs.
    void busyCursor(bool on);
    void pageRequested(ListDocument::Page page);

private:
    class BusyCursor;

    void setCaption(const QString &caption);
    // The save dialog, and the text written to the name chosen there (never the example's):
    // false when it was cancelled or refused. Throws DocumentError when the write fails.
    bool saveUnderNewName();
    // Writes the Input text to path, or throws.
    void writeInput(const QString &path);
    // The reload sequence; load, when given, runs where Open loads its file and may throw
    // to end the sequence there.
    void reload(const std::function<void()> &load);
    // Serves the window, stopping any pass, until none runs.
    void waitUntilIdle();
    void showFailure(const std::function<void()> &command);

    RunController &m_run;
    InputText &m_input;
    DocumentDialogs *m_dialogs;
    std::function<void()> m_cancelLookups;
    QString m_appDir;
    QString m_examplePath;
    QString m_fileName;
    bool m_inputModified = false;
    QString m_insertMark;
    QString m_caption;
};
