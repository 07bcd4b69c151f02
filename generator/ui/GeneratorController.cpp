// The IP Generator tab.
#include "generator/ui/GeneratorController.h"

#include "common/InputWriter.h"
#include "common/Pump.h"
#include "common/ui/PanelBar.h"
#include "common/ui/RxSpinEdit.h"
#include "generator/LocalAddresses.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <array>
#include <utility>

namespace {

constexpr int PanelLineCount = 1;
constexpr int PanelStatus = 2;

} // namespace

// A Generate or ">> Input  " run: the busy cursor, the Running state and its place in the
// gate for its life, taken back however the run ends.
class GeneratorController::Run
{
public:
    Run(GeneratorController &controller, CommandGate::Ticket ticket)
        : m_controller(controller), m_alive(&controller), m_ticket(std::move(ticket))
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        controller.SetGenIdle(false);
    }
    ~Run()
    {
        m_ticket.release();
        if (m_alive && m_controller.widgetsAlive())
            m_controller.SetGenIdle(true);
        QApplication::restoreOverrideCursor();
    }
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    // Pumps the queue once between two lines; false when the run ends here: Cancel was
    // pressed, or the window was closed and took the widgets (or this controller) with it.
    bool pumpAndGoOn()
    {
        Pump::once();
        return live() && !m_controller.m_genStop;
    }
    bool live() const { return m_alive && m_controller.widgetsAlive(); }

private:
    GeneratorController &m_controller;
    const QPointer<GeneratorController> m_alive;
    CommandGate::Ticket m_ticket;
};

GeneratorController::GeneratorController(const GeneratorWidgets &widgets, CommandGate &gate,
                                         std::function<void()> activateInputTab, QObject *parent)
    : QObject(parent), m_w(widgets), m_gen(widgets.RichEdit_Gen), m_input(widgets.Input),
      m_statusBar(widgets.StatusBar_Gen), m_gate(&gate),
      m_activateInputTab(std::move(activateInputTab)),
      m_localAddressSource(&Generator::LocalAddressList)
{
    m_reportError = [this](const QString &text) {
        QWidget *window = m_gen ? m_gen->window() : nullptr;
        QMessageBox::critical(window, QGuiApplication::applicationDisplayName(), text);
    };
    prepareWidgets();
    connectEvents();
    m_follow.setSingleShot(true);
    m_follow.setInterval(Pump::FrameMs);
    connect(&m_follow, &QTimer::timeout, this, &GeneratorController::showEnd);
}

void GeneratorController::setLocalAddressSource(AddressSource source)
{
    m_localAddressSource = std::move(source);
}

void GeneratorController::setErrorReport(ErrorReport report)
{
    m_reportError = std::move(report);
}

void GeneratorController::prepareWidgets()
{
    // The main window's layout gives the widgets their captions, ranges, start values, mask
    // lines and panels; here only what the tab's own rules need on top of that.
    // Completion would put a whole mask line into the text while the user types a mask.
    m_w.ComboBox_Mask->setCompleter(nullptr);
    // Only the program writes the pane; an undo history of 65,536 lines would be dead weight.
    m_w.RichEdit_Gen->setUndoRedoEnabled(false);
}

void GeneratorController::connectEvents()
{
    connect(m_w.Button1, &QPushButton::clicked, this, &GeneratorController::Button1Click);
    connect(m_w.Button2, &QPushButton::clicked, this, &GeneratorController::Button2Click);
    connect(m_w.Button3, &QPushButton::clicked, this, &GeneratorController::Button3Click);
    connect(m_w.Button4, &QPushButton::clicked, this, &GeneratorController::Button4Click);
    connect(m_w.Button7, &QPushButton::clicked, this, &GeneratorController::Button7Click);
    connect(m_w.Button_Mask, &QPushButton::clicked, this, &GeneratorController::Button_MaskClick);
    // An editable combo changes its edit text on every keystroke and on every choice.
    connect(m_w.ComboBox_Mask, &QComboBox::editTextChanged, this,
            &GeneratorController::ComboBox_MaskChange);
}

Generator::GenRange GeneratorController::readFields() const
{
    return Generator::GenRange::fromFields(
        m_w.RxSpinEdit1->intValue(), m_w.RxSpinEdit2->intValue(), m_w.RxSpinEdit3->intValue(),
        m_w.RxSpinEdit4->intValue(), m_w.RxSpinEdit5->intValue(), m_w.RxSpinEdit6->intValue());
}

bool GeneratorController::widgetsAlive() const
{
    return m_gen && m_input && m_statusBar;
}

int GeneratorController::paneLineCount() const
{
    const QTextDocument *document = m_gen->document();
    // Both are kept by the document, so counting costs nothing however long the pane is.
    const int blocks = document->blockCount();
    return document->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

void GeneratorController::appendLine(const QString &line)
{
    // A pane that shows its end follows it, as a log does; one that the user has scrolled
    // away stays. Scrolling by one line after every line took more time than writing the
    // lines, so the pane is brought to its end at most once a frame.
    QScrollBar *scroll = m_gen->verticalScrollBar();
    const bool atEnd = m_gen->isVisible() && scroll->value() == scroll->maximum();
    QTextCursor end(m_gen->document());
    end.movePosition(QTextCursor::End);
    if (!m_gen->document()->isEmpty())
        end.insertBlock();
    end.insertText(line);
    if (atEnd && !m_follow.isActive())
        m_follow.start();
}

void GeneratorController::showEnd()
{
    if (m_gen)
        m_gen->verticalScrollBar()->setValue(m_gen->verticalScrollBar()->maximum());
}

void GeneratorController::showLineCount()
{
    m_statusBar->setPanelText(PanelLineCount, QString::number(paneLineCount()));
}

void GeneratorController::SetGenIdle(bool idle)
{
    for (QPushButton *button :
         {m_w.Button1, m_w.Button2, m_w.Button3, m_w.Button4, m_w.Button_Mask})
        button->setEnabled(idle);
    m_w.Button7->setVisible(!idle);
    m_genStop = idle;
}

void GeneratorController::Button1Click()
{
    clearPane();
}

bool GeneratorController::Button2Click()
{
    return addLocalAddresses();
}

void GeneratorController::Button3Click()
{
    generateRange();
}

void GeneratorController::Button4Click()
{
    moveLinesToInput();
}

void GeneratorController::Button7Click()
{
    cancelRun();
}

void GeneratorController::Button_MaskClick()
{
    fitRangeToMask();
}

void GeneratorController::ComboBox_MaskChange()
{
    takeMaskText();
}

void GeneratorController::clearPane()
{
    if (isRunning())
        return;
    SetGenIdle(false);
    m_gen->clear();
    showLineCount();
    SetGenIdle(true);
}

bool GeneratorController::addLocalAddresses()
{
    appendLine(QStringLiteral(";"));
    appendLine(QStringLiteral("127.0.0.1"));
    QString error;
    try {
        const Generator::LocalIpOutcome outcome =
            Generator::readLocalAddresses(m_localAddressSource());
        for (const QString &line : outcome.lines)
            appendLine(line);
        const std::array<RxSpinEdit *, 6> fields = {m_w.RxSpinEdit1, m_w.RxSpinEdit2,
                                                    m_w.RxSpinEdit3, m_w.RxSpinEdit4,
                                                    m_w.RxSpinEdit5, m_w.RxSpinEdit6};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (outcome.fields[i])
                fields[i]->setValue(*outcome.fields[i]);
        }
        error = outcome.error;
        if (error.isEmpty() && m_localIPv6Source) {
            for (const QString &line : m_localIPv6Source())
                appendLine(line);
        }
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // The count is brought up to date even when Local IP fails: its lines stand in the pane.
    showLineCount();
    if (error.isEmpty())
        return true;
    m_reportError(error);
    return false;
}

void GeneratorController::generateRange()
{
    CommandGate::Ticket ticket = m_gate->enter(CommandGate::Command::GeneratorRun);
    if (!ticket)
        return;
    Run run(*this, std::move(ticket));
    appendLine(QStringLiteral(";"));
    Generator::AddressRectangle rectangle(readFields());
    while (!rectangle.atEnd()) {
        // The mask is read for every address: one chosen during the run applies from here on.
        const Generator::AddressRectangle::Step step = rectangle.next(m_genMask);
        if (step.beginsSubnet)
            appendLine(QStringLiteral(";"));
        appendLine(step.address);
        showLineCount();
        if (!run.pumpAndGoOn())
            break;
    }
    if (run.live())
        showLineCount();
}

void GeneratorController::moveLinesToInput()
{
    // The generator's lines would be mixed into the text of another command that writes a
    // long text into the Input editor.
    if (!m_gate->mayStart(CommandGate::Command::GeneratorRun) ||
        !m_gate->mayStart(CommandGate::Command::InputWrite))
        return;
    Run run(*this, m_gate->enter(CommandGate::Command::GeneratorRun));
    // Closed to the other commands that write the Input text until the lines are in; a close
    // asked for meanwhile waits for that too. The user's keys stay out as well.
    const CommandGate::Ticket writing = m_gate->enter(CommandGate::Command::InputWrite);
    const QPointer<InputWriter> input = m_input;
    m_statusBar->setPanelText(PanelStatus, QStringLiteral("Insertint to Input ... "));
    input->beginLines();
    const auto reopen = qScopeGuard([&] {
        if (input)
            input->endLines();
    });
    bool complete = true;
    for (QTextBlock block = m_gen->document()->begin(); block.isValid(); block = block.next()) {
        // The pane's empty last line is no line of the list.
        if (!block.next().isValid() && block.length() <= 1)
            break;
        input->appendLine(block.text());
        if (!run.pumpAndGoOn()) {
            complete = false;
            break;
        }
    }
    if (!run.live())
        return;
    if (complete && m_activateInputTab)
        m_activateInputTab();
    m_statusBar->setPanelText(PanelStatus, QString());
}

void GeneratorController::cancelRun()
{
    m_genStop = true;
}

void GeneratorController::fitRangeToMask()
{
    const Generator::GenRange subnet = Generator::setToSubnet(readFields(), m_genMask);
    m_w.RxSpinEdit3->setValue(subnet.c);
    m_w.RxSpinEdit4->setValue(subnet.d);
    m_w.RxSpinEdit5->setValue(subnet.c2);
    m_w.RxSpinEdit6->setValue(subnet.d2);
}

void GeneratorController::takeMaskText()
{
    if (const std::optional<quint32> mask =
            Generator::readMaskText(m_w.ComboBox_Mask->currentText()))
        m_genMask = *mask;
}
