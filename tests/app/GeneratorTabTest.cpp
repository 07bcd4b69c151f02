// The IP Generator tab in the real main window: its controls wired to the generator, Esc as
// Cancel, the switch to the Input tab, the error box and the mask's start value.
#include "generator/ui/GeneratorTab.h"
#include "app/TForm_Main.h"
#include "common/TextCodec.h"
#include "common/ui/PanelBar.h"
#include "common/ui/RxSpinEdit.h"
#include "documents/ListDocument.h"
#include "documents/ScriptedDialogs.h"
#include "documents/ui/InputTab.h"
#include "generator/AddressRange.h"
#include "generator/LocalAddresses.h"
#include "generator/ui/GeneratorController.h"
#include "iplist/ui/HostListView.h"
#include "ping/ui/PingTab.h"
#include "support/RowName.h"
#include "support/StartedWindow.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Generator::GenRange;

QStringList linesOf(const QPlainTextEdit *edit)
{
    return TextCodec::splitLines(edit->toPlainText());
}

// What the tab is to write for a rectangle, worked out apart from the generator's own
// arithmetic: ";" first, then every address, with a ";" before each one whose place in the
// a.b block is a multiple of the subnet's size.
QStringList expectedLines(const GenRange &r, int subnetSize)
{
    QStringList lines{QStringLiteral(";")};
    // The ends may come in either order, and the result is a rectangle, not one continuous run.
    // From 1.200 to 2.10 the last number goes from 10 to 200 in both rows, which gives 2 x 191 =
    // 382 addresses.
    for (int x3 = std::min(r.c, r.c2); x3 <= std::max(r.c, r.c2); ++x3) {
        for (int x4 = std::min(r.d, r.d2); x4 <= std::max(r.d, r.d2); ++x4) {
            // For a size of 512, 2.0 has place 512 and gets a separator, while 3.0 has place 768
            // and gets none.
            if ((x3 * 256 + x4) % subnetSize == 0)
                lines << QStringLiteral(";");
            lines << QStringLiteral("%1.%2.%3.%4").arg(r.a).arg(r.b).arg(x3).arg(x4);
        }
    }
    return lines;
}

class GeneratorOnWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        form = std::make_unique<TForm_Main>(folder.path());
        // Has to be set before the window is shown, since the first activation already runs Local
        // IP. The function reads the fixture's members at each call, so a test can change
        // addresses or hostNameError at any time afterwards.
        generator()->setLocalAddressSource([this] {
            if (!hostNameError.empty())
                throw Generator::LocalAddressError(hostNameError);
            return addresses;
        });
        ASSERT_TRUE(TestSupport::showStarted(*form, form->TabSheet_Gen));
        // The first activation's Local IP wrote its lines; each test starts from an empty pane.
        form->TabSheet_Gen->RichEdit_Gen->clear();
    }

    void TearDown() override
    {
        EXPECT_TRUE(TestSupport::waitForWorkers());
        // The window goes here and not with the fixture's members: addresses and hostNameError are
        // declared after form, so they would be destroyed before it while its address source still
        // refers to them.
        form.reset();
    }

    GeneratorController *generator() const { return form->TabSheet_Gen->generator(); }
    QStringList pane() const { return linesOf(form->TabSheet_Gen->RichEdit_Gen); }
    QString panel(int index) const { return form->TabSheet_Gen->StatusBar_Gen->panelText(index); }

    void setFields(const GenRange &r)
    {
        // The last two fields are the third and fourth numbers of the second corner; both corners
        // share the first two numbers. fields() reads them back in the same order.
        const std::pair<RxSpinEdit *, int> values[] = {
            {form->TabSheet_Gen->RxSpinEdit1, r.a},  {form->TabSheet_Gen->RxSpinEdit2, r.b},
            {form->TabSheet_Gen->RxSpinEdit3, r.c},  {form->TabSheet_Gen->RxSpinEdit4, r.d},
            {form->TabSheet_Gen->RxSpinEdit5, r.c2}, {form->TabSheet_Gen->RxSpinEdit6, r.d2}};
        for (const auto &[field, value] : values)
            field->setValue(value);
    }
    GenRange fields() const
    {
        return {form->TabSheet_Gen->RxSpinEdit1->value(), form->TabSheet_Gen->RxSpinEdit2->value(),
                form->TabSheet_Gen->RxSpinEdit3->value(), form->TabSheet_Gen->RxSpinEdit4->value(),
                form->TabSheet_Gen->RxSpinEdit5->value(), form->TabSheet_Gen->RxSpinEdit6->value()};
    }
    void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Presses Esc where the keyboard focus is, once `due` holds between two lines of the run
    // in progress, and notes how the window stood at that moment.
    struct EscPress
    {
        bool pressed = false;
        bool cancelShown = false;
        bool focusInWindow = false;
    };
    // The press is held by reference and written later from the timer, so the caller's object has
    // to live until the run is over. The condition is copied.
    void pressEscWhen(std::function<bool()> due, EscPress &press)
    {
        auto *poll = new QTimer(form.get());
        // An interval of 0 fires on every pass of the event loop, which during a run means
        // whenever the generator lets events through.
        poll->setInterval(0);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, due, &press] {
            if (!due())
                return;
            // Stopped before the key is sent, so that events handled during the key press cannot
            // send a second Esc. The timer is deleted later because its own signal is still being
            // delivered.
            poll->stop();
            poll->deleteLater();
            press.pressed = true;
            // Noted before the key goes out, because a finished cancel hides the button again.
            press.cancelShown = form->TabSheet_Gen->Button7->isVisible();
            QWidget *focus = QApplication::focusWidget();
            press.focusInWindow = focus && focus->window() == form.get();
            // The key goes to the focused widget, as a real one would, so the test also shows that
            // Esc works from wherever the focus is during a run.
            QTest::keyClick(focus ? focus : form.get(), Qt::Key_Escape);
        });
        poll->start();
    }

    void expectIdleOnTheGeneratorTab() const
    {
        for (QPushButton *button :
             {form->TabSheet_Gen->Button1, form->TabSheet_Gen->Button2, form->TabSheet_Gen->Button3,
              form->TabSheet_Gen->Button4, form->TabSheet_Gen->Button_Mask})
            EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        EXPECT_TRUE(form->TabSheet_Gen->Button7->isHidden());
        EXPECT_EQ(form->PageControl->currentWidget(), form->TabSheet_Gen);
        // A wait cursor left on the stack would stay over the whole application, so it is checked
        // along with the buttons.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    QTemporaryDir folder;
    std::unique_ptr<TForm_Main> form;
    QStringList addresses;
    std::string hostNameError;
};

struct GenerateCase
{
    const char *name;
    GenRange fields;
    int maskLine; // -1: the combo untouched
    bool pressSet;
    // The same as the first fields unless Set is pressed, which replaces them with the bounds of
    // the subnet.
    GenRange generated; // the fields Generate reads
    int subnetSize;
    int lines;
};

// Found by GoogleTest through the argument's type; without it a failure would print the
// structure's bytes.
void PrintTo(const GenerateCase &c, std::ostream *os)
{
    *os << c.name;
}

class GenerateOnWindow : public GeneratorOnWindow,
                         public ::testing::WithParamInterface<GenerateCase>
{};

TEST_P(GenerateOnWindow, WritesTheStatedLines)
{
    const GenerateCase &c = GetParam();
    setFields(c.fields);
    if (c.maskLine >= 0)
        form->TabSheet_Gen->ComboBox_Mask->setCurrentIndex(c.maskLine);
    if (c.pressSet)
        click(form->TabSheet_Gen->Button_Mask);
    EXPECT_EQ(fields(), c.generated);
    click(form->TabSheet_Gen->Button3);
    const QStringList lines = pane();
    EXPECT_EQ(lines.size(), c.lines);
    EXPECT_EQ(lines, expectedLines(c.generated, c.subnetSize));
    EXPECT_EQ(panel(1), QString::number(c.lines));
    expectIdleOnTheGeneratorTab();
}

// The combo's lines: 0 is 255.255.255.240, 2 255.255.255.192, 4 255.255.255.0, 5 255.255.254.0.
using C = GenerateCase;
// The line counts are one opening separator, the addresses and one separator for each subnet
// start. "two /24" gives 1 + 512 + 2 = 515. "rect /24" gives 1 + 382 = 383, since no address ends
// in 0. "rect /28" adds the 12 multiples of 16 between 10 and 200 in both rows: 383 + 24 = 407.
INSTANTIATE_TEST_SUITE_P(
    Examples, GenerateOnWindow,
    ::testing::Values(
        C{"layout values", {192, 168, 0, 0, 0, 0}, -1, false, {192, 168, 0, 0, 0, 0}, 256, 3},
        C{"two /24", {10, 0, 0, 0, 1, 255}, 4, false, {10, 0, 0, 0, 1, 255}, 256, 515},
        C{"rect /24", {192, 168, 1, 200, 2, 10}, 4, false, {192, 168, 1, 200, 2, 10}, 256, 383},
        C{"rect /28", {192, 168, 1, 200, 2, 10}, 0, false, {192, 168, 1, 200, 2, 10}, 16, 407},
        C{"Set /26", {192, 168, 1, 77, 0, 0}, 2, true, {192, 168, 1, 64, 1, 127}, 64, 66},
        C{"Set /23", {192, 168, 3, 5, 0, 0}, 5, true, {192, 168, 2, 0, 3, 255}, 512, 514}),
    TestSupport::NamedRow());

TEST_F(GeneratorOnWindow, EscCancelsGenerateAfterTheLineInProgress)
{
    const GenRange range{10, 0, 0, 0, 1, 255};
    setFields(range);
    EscPress esc;
    int linesAtEsc = 0;
    pressEscWhen(
        [&] {
            // Written at every poll, so it ends as the count at the moment Esc was sent. The pane
            // must then hold exactly that many lines.
            linesAtEsc = generator()->paneLineCount();
            return linesAtEsc >= 100;
        },
        esc);
    // The click returns only when the run has ended; the timer set up above fires inside it.
    click(form->TabSheet_Gen->Button3);
    // If the run had finished before the condition held, the checks below would say nothing about
    // cancelling.
    ASSERT_TRUE(esc.pressed);
    EXPECT_TRUE(esc.cancelShown);
    EXPECT_TRUE(esc.focusInWindow);
    EXPECT_EQ(pane(), expectedLines(range, 256).mid(0, linesAtEsc));
    EXPECT_EQ(panel(1), QString::number(linesAtEsc));
    expectIdleOnTheGeneratorTab();
}

TEST_F(GeneratorOnWindow, EscCancelsToInputWhichKeepsTheLinesSoFar)
{
    setFields({10, 0, 0, 0, 1, 255});
    click(form->TabSheet_Gen->Button3);
    form->TabSheet_Input->RichEdit_Input->setPlainText(QStringLiteral("old list"));
    EscPress esc;
    // The old text is a single block, so a count of 100 can only come from the generator's lines.
    pressEscWhen([this] { return form->TabSheet_Input->RichEdit_Input->blockCount() >= 100; }, esc);
    click(form->TabSheet_Gen->Button4);
    ASSERT_TRUE(esc.pressed);
    EXPECT_TRUE(esc.cancelShown);
    EXPECT_TRUE(esc.focusInWindow);
    const QStringList input = linesOf(form->TabSheet_Input->RichEdit_Input);
    EXPECT_GE(input.size(), 100);
    // The whole list is 515 lines, so a smaller count proves that Esc stopped the run midway. The
    // pane, filled before, must keep all 515.
    EXPECT_LT(input.size(), 515);
    EXPECT_EQ(input, pane().mid(0, input.size()));
    EXPECT_EQ(pane().size(), 515);
    EXPECT_EQ(panel(2), QString());
    expectIdleOnTheGeneratorTab();
}

// While its lines go into the Input editor the editor takes no keys, the list commands do
// nothing, and a close is carried out once the lines are all in.
TEST_F(GeneratorOnWindow, ToInputKeepsTheInputTextToItselfUntilItsLinesAreIn)
{
    ScriptedDialogs dialogs;
    dialogs.answers = {DocumentDialogs::Answer::No};
    form->TabSheet_Input->document().setDialogs(dialogs);
    setFields({10, 0, 0, 0, 1, 255});
    click(form->TabSheet_Gen->Button3);
    form->TabSheet_Input->RichEdit_Input->setPlainText(QStringLiteral("old list"));
    // Setting the text may mark the document as modified. Clearing that leaves the generator's
    // lines as the only reason for the question at the end.
    form->TabSheet_Input->document().setInputModified(false);
    bool probed = false;
    bool closedInside = true;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // The timer keeps firing during the run and may fire again inside the clicks and the close
        // below, so the probe acts once, as soon as 100 lines are in.
        if (probed || form->TabSheet_Input->RichEdit_Input->blockCount() < 100)
            return;
        probed = true;
        EXPECT_TRUE(form->TabSheet_Input->RichEdit_Input->isReadOnly());
        QTest::keyClicks(form->TabSheet_Input->RichEdit_Input, QStringLiteral("x"));
        form->ToolButton1->click();             // New
        form->TabSheet_Input->Button5->click(); // ">> Ping  "
        // The close is refused while lines are still going in, but it is remembered: the window
        // disappears by itself after the run, which the wait further down checks.
        closedInside = form->close();
    });
    probe.start(0);
    click(form->TabSheet_Gen->Button4);
    probe.stop();

    ASSERT_TRUE(probed);
    EXPECT_FALSE(closedInside);
    EXPECT_EQ(linesOf(form->TabSheet_Input->RichEdit_Input), pane())
        << "all the lines, nothing else";
    EXPECT_EQ(form->TabSheet_Ping->ListView->model()->rowCount(), 2)
        << "no reload: the two localhost rows";
    EXPECT_FALSE(form->TabSheet_Input->RichEdit_Input->isReadOnly());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 5000));
    // Comparing the whole list of questions shows that neither the New click nor the refused close
    // asked one.
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Save modified [noname.IP] ?")})
        << "asked once, at the close, about the whole list";
}

TEST_F(GeneratorOnWindow, ToInputToTheEndShowsTheInputTab)
{
    form->TabSheet_Input->RichEdit_Input->setPlainText(QStringLiteral("old list"));
    click(form->TabSheet_Gen->Button3);
    click(form->TabSheet_Gen->Button4);
    // The layout's fields name one address, 192.168.0.0. It gets the opening separator and, since
    // its place 0 is a multiple of 256, a second one. The old text is replaced, not added to.
    EXPECT_EQ(linesOf(form->TabSheet_Input->RichEdit_Input),
              QStringList({";", ";", "192.168.0.0"}));
    EXPECT_EQ(pane(), QStringList({";", ";", "192.168.0.0"}));
    EXPECT_EQ(form->PageControl->currentWidget(), form->TabSheet_Input);
    EXPECT_EQ(panel(2), QString());
    // isHidden reads the button's own state. isVisible would be false in any case here, as the
    // Generator tab is no longer the one shown.
    EXPECT_TRUE(form->TabSheet_Gen->Button7->isHidden());
    EXPECT_TRUE(form->TabSheet_Gen->Button4->isEnabled());
}

TEST_F(GeneratorOnWindow, LocalIpListsTheMachinesAddressesAndTakesTheLast)
{
    addresses = {"10.20.30.40", "127.0.0.1", "192.168.5.9"};
    click(form->TabSheet_Gen->Button2);
    // The loopback address comes first and only once, although the source names it second; the
    // others keep the source's order.
    EXPECT_EQ(pane(), QStringList({";", "127.0.0.1", "10.20.30.40", "192.168.5.9"}));
    // The last address fills both corners, so the range is that single address.
    EXPECT_EQ(fields(), GenRange({192, 168, 5, 9, 5, 9}));
    EXPECT_EQ(panel(1), QStringLiteral("4"));
    expectIdleOnTheGeneratorTab();
}

// The first activation runs Local IP through the window and stops when it fails; the failure
// is shown in the application's error box.
TEST_F(GeneratorOnWindow, AFailedLocalIpShowsTheErrorBox)
{
    hostNameError = "Unable to obtain the host name: test";
    QString shownText;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    // Queued before the call because the error box blocks inside it: the timer fires in the box's
    // own event loop, notes what it shows and closes it. Without a box the noted values stay unset
    // and the checks fail.
    QTimer::singleShot(0, form.get(), [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        shownText = box->text();
        shownIcon = box->icon();
        box->accept();
    });
    EXPECT_FALSE(generator()->Button2Click());
    EXPECT_EQ(shownText, QStringLiteral("Unable to obtain the host name: test"));
    EXPECT_EQ(shownIcon, QMessageBox::Critical);
    // The separator and the loopback address stay in the pane although the call failed.
    EXPECT_EQ(pane(), QStringList({";", "127.0.0.1"}));

    hostNameError.clear();
    addresses = {"10.1.2.3"};
    // A failure leaves nothing behind that would stop the next attempt.
    EXPECT_TRUE(generator()->Button2Click());
}

TEST_F(GeneratorOnWindow, TheWindowsCreationGivesTheMaskItsStartValue)
{
    EXPECT_EQ(generator()->genMask(), 0xFFFFFF00u);
    // The mask already has a value while the combo still shows no text, so the combo's text cannot
    // be taken for the mask in use.
    EXPECT_EQ(form->TabSheet_Gen->ComboBox_Mask->currentText(), QString());
    form->TabSheet_Gen->ComboBox_Mask->setCurrentIndex(6);
    ASSERT_EQ(generator()->genMask(), 0xFFFFFC00u);
    // Running the creation step again must undo the mask chosen above, which shows that this step
    // is what sets the start value.
    form->FormCreate();
    EXPECT_EQ(generator()->genMask(), 0xFFFFFF00u);
}

} // namespace
