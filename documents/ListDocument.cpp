// The Input text as a document.
#include "documents/ListDocument.h"

#include "common/CommandGate.h"
#include "common/Pump.h"
#include "documents/DocumentDialogs.h"
#include "documents/DocumentNames.h"
#include "documents/InputText.h"
#include "iplist/HostList.h"
#include "iplist/ListFile.h"
#include "iplist/ListText.h"
#include "ping/RunController.h"

namespace {

const QString ReadingIP = QStringLiteral("Reading IP ... ");
const QString DisplayingIP = QStringLiteral("Displaying IP ... ");
const QString Insert = QStringLiteral("Insert");
const QString Overwrite = QStringLiteral("Overwrite");

QString reservedNameText()
{
    return QLatin1Char('"') + DocumentNames::exampleFileName() +
           QStringLiteral("\" is reserved name for showing example.");
}

} // namespace

DocumentError::DocumentError(const QString &text) : std::runtime_error(text.toStdString()) {}

// The busy cursor for the life of a step, taken back however the step ends.
class ListDocument::BusyCursor
{
public:
    explicit BusyCursor(ListDocument &document) : m_document(document)
    {
        Q_EMIT m_document.busyCursor(true);
    }
    ~BusyCursor() { Q_EMIT m_document.busyCursor(false); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    ListDocument &m_document;
};

ListDocument::ListDocument(RunController &run, InputText &input, DocumentDialogs &dialogs,
                           QObject *parent)
    : QObject(parent), m_run(run), m_input(input), m_dialogs(&dialogs),
      m_fileName(DocumentNames::exampleFileName()), m_insertMark(Insert),
      m_caption(DocumentNames::captionPrefix())
{}

void ListDocument::setAppDir(const QString &appDir)
{
    m_appDir = appDir;
}

void ListDocument::setCancelLookups(std::function<void()> cancel)
{
    m_cancelLookups = std::move(cancel);
}

void ListDocument::setFileName(const QString &name)
{
    if (name == m_fileName)
        return;
    m_fileName = name;
    Q_EMIT fileNameChanged(name);
}

QString ListDocument::examplePath() const
{
    return m_examplePath.isEmpty() ? DocumentNames::reservedExamplePath(m_appDir) : m_examplePath;
}

void ListDocument::setExamplePath(const QString &path)
{
    m_examplePath = path;
}

bool ListDocument::isReservedExample() const
{
    return DocumentNames::sameFileName(m_fileName, examplePath());
}

QString ListDocument::modifiedText(bool modified)
{
    return modified ? QStringLiteral("Modified") : QString();
}

void ListDocument::setInputModified(bool modified)
{
    if (modified == m_inputModified)
        return;
    m_inputModified = modified;
    Q_EMIT inputModifiedChanged(modified);
}

void ListDocument::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    Q_EMIT captionChanged(caption);
}

void ListDocument::UpdateCaption()
{
    setCaption(DocumentNames::captionFor(m_appDir, m_fileName));
}

void ListDocument::writeInput(const QString &path)
{
    BusyCursor busy(*this);
    QString error;
    if (!ListFile::write(path, m_input.lines(), &error))
        throw DocumentError(error);
}

bool ListDocument::AskSaveModified()
{
    if (!m_inputModified)
        return true;
    switch (m_dialogs->askYesNoCancel(QStringLiteral("Save modified [") + m_fileName +
                                      QStringLiteral("] ?"))) {
    case DocumentDialogs::Answer::Yes:
        // The example is never written: its edits go to a new name, or the command waits.
        if (isReservedExample())
            return saveUnderNewName();
        // Written to the name as it reads, without a dialog: a bare name lands in the
        // current folder. The caller clears the modified state in its own later step.
        writeInput(m_fileName);
        return true;
    case DocumentDialogs::Answer::No:
        return true;
    case DocumentDialogs::Answer::Cancel:
        break;
    }
    return false;
}

void ListDocument::New()
{
    if (!AskSaveModified())
        return;
    setFileName(DocumentNames::noNameFileName());
    setCaption(DocumentNames::captionPrefix() + DocumentNames::noNameFileName());
    m_input.clear();
    // After the clear, whose change event has just set them.
    setInputModified(false);
    Q_EMIT pageRequested(Page::Input);
}

void ListDocument::Open()
{
    if (!AskSaveModified())
        return;
    const std::optional<QString> path = m_dialogs->chooseFileToOpen(m_fileName);
    if (!path)
        return;
    reload([&] {
        QString error;
        const std::optional<QStringList> lines = ListFile::read(*path, &error, Pump::once);
        if (!lines)
            throw DocumentError(error);
        // Named only once read: a file that failed must not become the name that the next
        // prompt's Yes writes the old text into.
        setFileName(*path);
        UpdateCaption();
        // A long text goes in slices with the window served between them; meanwhile no other
        // command may write into the editor.
        const CommandGate::Ticket writing = m_run.gate().enter(CommandGate::Command::InputWrite);
        m_input.loadLines(*lines);
    });
    setInputModified(false);
}

void ListDocument::Save()
{
    // The example is never written; the user is told so and may give the text a new name.
    if (isReservedExample())
        m_dialogs->tell(reservedNameText());
    if (saveUnderNewName())
        setInputModified(false);
    UpdateCaption();
}

bool ListDocument::saveUnderNewName()
{
    // The dialog starts from the name in use, or from a new one when that is the example.
    const QString preset = isReservedExample() ? DocumentNames::noNameFileName() : m_fileName;
    const std::optional<QString> path = m_dialogs->chooseFileToSave(preset);
    if (!path)
        return false;
    // The example must not be overwritten through the dialog either: once it were the name in
    // use, later edits would have no file of their own.
    if (DocumentNames::sameFileName(*path, examplePath())) {
        m_dialogs->tell(reservedNameText());
        return false;
    }
    // Named only once written, so that the caption and the prompt keep naming the file that
    // holds the text.
    writeInput(*path);
    setFileName(*path);
    return true;
}

void ListDocument::ReloadIPList()
{
    reload({});
}

void ListDocument::reload(const std::function<void()> &load)
{
    bool wasChecked = false;
    {
        BusyCursor busy(*this);
        wasChecked = m_run.isPingChecked();
        m_run.StopPingThreads();
        if (m_cancelLookups)
            m_cancelLookups();
        m_run.setRunMessage(ReadingIP);
        Q_EMIT pageRequested(Page::Ping);
        if (load) {
            try {
                load();
            } catch (...) {
                m_run.setRunMessage({});
                throw;
            }
        }
        waitUntilIdle();
        m_run.setRunMessage(DisplayingIP);
        // The text is parsed aside, with the window served before and after: the table in
        // use stays whole until the new one replaces it at once.
        const QStringList lines = m_input.lines();
        Pump::once();
        HostTable parsed;
        ParseInput(lines, parsed);
        waitUntilIdle();
        // A walk started meanwhile would write into the wrong rows.
        if (m_cancelLookups)
            m_cancelLookups();
        m_run.hosts().replace(std::move(parsed));
        m_run.setRunMessage({});
    }
    // Runs the box's click handling when the state changes: a list that was being pinged is
    // pinged again at once, over the new entries.
    m_run.setPingChecked(wasChecked);
}

void ListDocument::waitUntilIdle()
{
    // The workers' last steps and the tick that closes the pass run inside this pumping;
    // replacing the table only after it means no worker holds an entry of it. A pass started
    // from the window while it was served is ended the same way.
    for (;;) {
        if (m_run.isIdle())
            Pump::once();
        else
            Pump::waitUntil([this] { return m_run.isIdle(); });
        if (m_run.isIdle())
            break;
        m_run.StopPingThreads();
    }
}

bool ListDocument::loadStartupList(QString *error)
{
    const std::optional<QStringList> lines = ListFile::read(m_fileName, error);
    if (!lines)
        return false;
    m_input.setLines(*lines);
    return true;
}

void ListDocument::showInputList()
{
    HostTable parsed;
    ParseInput(m_input.lines(), parsed);
    m_run.hosts().replace(std::move(parsed));
}

void ListDocument::showFailure(const std::function<void()> &command)
{
    // Open and the reload serve the window while they wait and load; a second list command
    // clicked in there, or one while another part of the window writes a long text into the
    // editor, would mix two texts.
    const CommandGate::Ticket ticket = m_run.gate().enter(CommandGate::Command::ListCommand);
    if (!ticket)
        return;
    try {
        command();
    } catch (const DocumentError &error) {
        m_dialogs->showError(error.text());
    }
}

void ListDocument::ToolButton1Click()
{
    showFailure([this] { New(); });
}

void ListDocument::ToolButton2Click()
{
    showFailure([this] { Open(); });
}

void ListDocument::ToolButton3Click()
{
    showFailure([this] { Save(); });
}

void ListDocument::Button5Click()
{
    showFailure([this] { ReloadIPList(); });
}

void ListDocument::RichEdit_InputChange()
{
    setInputModified(true);
}

void ListDocument::RichEdit_InputKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(modifiers); // Shift+Insert and Ctrl+Insert flip the mark too
    if (key != InsertKey)
        return;
    m_insertMark = m_insertMark == Insert ? Overwrite : Insert;
    Q_EMIT insertMarkChanged(m_insertMark);
}
