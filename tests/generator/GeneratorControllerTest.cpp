// The IP Generator tab on its real widgets: the runs through the buttons, Cancel, Local IP
// with a scripted address list and the mask combo.
#include "generator/ui/GeneratorController.h"
#include "documents/ui/EditorText.h"

#include "common/TextCodec.h"
#include "common/ui/PanelBar.h"
#include "common/ui/RxSpinEdit.h"
#include "generator/LocalAddresses.h"
#include "support/RowName.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Generator::GenRange;

// Runs the controller on real widgets in a window of its own, with its outside inputs replaced by
// members that a test sets: the address list and the host name failure. A test fills the fields
// and the mask, clicks a button and then reads the pane, the count panel and the fields. A click
// returns only when its run is over, so a step meant for the middle of a run is queued beforehand
// with atFirstPump or tied to a widget's signal. expectIdle and expectRunning check the two states
// that buttons, stop flag and cursor share.
class GeneratorTab : public ::testing::Test
{
protected:
    GeneratorTab()
    {
        // The widgets as the main window's layout gives them to the controller.
        auto *window = m_window.get();
        // The first four values are the start address; the last two are the third and fourth
        // octets of the other end, which shares the first two.
        const std::pair<RxSpinEdit **, int> octets[] = {
            {&w.RxSpinEdit1, 192}, {&w.RxSpinEdit2, 168}, {&w.RxSpinEdit3, 0},
            {&w.RxSpinEdit4, 0},   {&w.RxSpinEdit5, 0},   {&w.RxSpinEdit6, 0}};
        for (const auto &[field, value] : octets) {
            *field = new RxSpinEdit(window);
            (*field)->setRange(0, 255);
            (*field)->setMaxLength(4);
            (*field)->setValue(value);
        }
        w.ComboBox_Mask = new QComboBox(window);
        w.ComboBox_Mask->setEditable(true);
        // Without NoInsert, Return in the edit line would add the typed text to the list; the mask
        // test counts the items after Return to check this.
        w.ComboBox_Mask->setInsertPolicy(QComboBox::NoInsert);
        w.ComboBox_Mask->addItems(Generator::maskLines());
        // Adding items to an empty combo selects the first one, so the selection and the text are
        // cleared again. This happens before the controller exists, which therefore starts from
        // its own mask and not from a listed one.
        w.ComboBox_Mask->setCurrentIndex(-1);
        w.ComboBox_Mask->clearEditText();
        for (QPushButton **button :
             {&w.Button_Mask, &w.Button1, &w.Button2, &w.Button3, &w.Button4, &w.Button7})
            *button = new QPushButton(window);
        w.Button7->hide();
        w.RichEdit_Gen = new QPlainTextEdit(window);
        w.RichEdit_Gen->setReadOnly(true);
        w.StatusBar_Gen = new PanelBar(window);
        // Panel 1 holds the line count and panel 2 the status text of a run; the tests read them
        // by these positions.
        for (const char *text : {"Lines:", "0", ""})
            w.StatusBar_Gen->addPanel(50, Qt::AlignHCenter, PanelBar::Bevel::None,
                                      QLatin1String(text));
        inputEditor = new QPlainTextEdit(window);
        input = std::make_unique<EditorText>(inputEditor);
        // Has to be set before the controller is built from w.
        w.Input = input.get();
        controller = std::make_unique<GeneratorController>(w, gate, [this] { ++inputActivations; });
        controller->setErrorReport([this](const QString &text) { errors.append(text); });
        // Reads both members when it is called, so a test can set them after the fixture is built.
        // A failure text takes precedence over the addresses.
        controller->setLocalAddressSource([this] {
            if (!hostNameError.empty())
                throw Generator::LocalAddressError(hostNameError);
            return addresses;
        });
        window->show();
    }

    static QStringList linesOf(const QPlainTextEdit *edit)
    {
        return TextCodec::splitLines(edit->toPlainText());
    }
    QStringList pane() const { return linesOf(w.RichEdit_Gen); }
    QString panel(int index) const { return w.StatusBar_Gen->panelText(index); }
    // Puts a range into the fields in the order start address, then the third and fourth octets of
    // the end. The ends may be given in descending order.
    void setFields(const GenRange &r)
    {
        w.RxSpinEdit1->setValue(r.a);
        w.RxSpinEdit2->setValue(r.b);
        w.RxSpinEdit3->setValue(r.c);
        w.RxSpinEdit4->setValue(r.d);
        w.RxSpinEdit5->setValue(r.c2);
        w.RxSpinEdit6->setValue(r.d2);
    }
    GenRange fields() const
    {
        return {w.RxSpinEdit1->value(), w.RxSpinEdit2->value(), w.RxSpinEdit3->value(),
                w.RxSpinEdit4->value(), w.RxSpinEdit5->value(), w.RxSpinEdit6->value()};
    }
    // Runs once the command in progress pumps for the first time.
    static void atFirstPump(const std::function<void()> &step) { QTimer::singleShot(0, step); }

    // The override cursor belongs to the whole application, so one left behind by a run would also
    // reach the tests that follow.
    void expectIdle() const
    {
        for (QPushButton *button : {w.Button1, w.Button2, w.Button3, w.Button4, w.Button_Mask})
            EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(w.Button7->isHidden());
        EXPECT_TRUE(controller->genStop());
        EXPECT_FALSE(controller->isRunning());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // Called from inside a run. The address fields and the mask combo stay enabled meanwhile,
    // since a mask chosen then still takes effect.
    void expectRunning() const
    {
        for (QPushButton *button : {w.Button1, w.Button2, w.Button3, w.Button4, w.Button_Mask})
            EXPECT_FALSE(button->isEnabled());
        EXPECT_FALSE(w.Button7->isHidden());
        EXPECT_FALSE(controller->genStop());
        // Ends this function before the null cursor would be dereferenced; the calling test goes
        // on.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        for (RxSpinEdit *field : {w.RxSpinEdit1, w.RxSpinEdit6})
            EXPECT_TRUE(field->isEnabled());
        EXPECT_TRUE(w.ComboBox_Mask->isEnabled());
    }

    // Owns the widgets as their parent. Resetting it leaves the pointers in w and inputEditor
    // dangling, so a test that does so must not touch them afterwards. Declared first, it is
    // destroyed last, after the controller and the writer that work on its children.
    std::unique_ptr<QWidget> m_window = std::make_unique<QWidget>();
    GeneratorWidgets w;
    CommandGate gate;
    // The Input tab's editor, written through the writer it offers.
    QPlainTextEdit *inputEditor = nullptr;
    std::unique_ptr<EditorText> input;
    std::unique_ptr<GeneratorController> controller;
    int inputActivations = 0;
    QStringList errors;
    QStringList addresses;
    std::string hostNameError;
};

TEST_F(GeneratorTab, StartsIdleUnderTheStartMask)
{
    EXPECT_EQ(controller->genMask(), 0xFFFFFF00u);
    EXPECT_EQ(fields(), GenRange({192, 168, 0, 0, 0, 0}));
    expectIdle();
}

// A typed beginning of a listed mask is read as typed, not completed to the listed line.
TEST_F(GeneratorTab, TypingAMaskIsNotCompletedFromTheList)
{
    w.ComboBox_Mask->setFocus();
    QTest::keyClicks(w.ComboBox_Mask->lineEdit(), QStringLiteral("255.255.255.2"));
    EXPECT_EQ(w.ComboBox_Mask->currentText(), QStringLiteral("255.255.255.2"));
    // The last octet is the typed 2. Completion to the mask at index 0 would have given 0xFFFFFFF0
    // instead.
    EXPECT_EQ(controller->genMask(), 0xFFFFFF02u);
}

struct RunCase
{
    const char *name;
    GenRange fields;
    int maskIndex; // -1: the start mask, the combo untouched
    // Clicks Button_Mask first, which widens the start address to the whole subnet it lies in.
    bool pressSet;
    // What the fields must hold when Generate is clicked; the same as fields unless pressSet
    // changes them.
    GenRange fieldsToGenerate;
    // Addresses and semicolon lines together.
    int lines;
};

// GoogleTest finds this by argument type and prints the name instead of the bytes of the row.
void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << c.name;
}

class GenerateRuns : public GeneratorTab, public ::testing::WithParamInterface<RunCase>
{};

TEST_P(GenerateRuns, WriteTheRectangleWithItsSubnetBreaks)
{
    const RunCase &c = GetParam();
    setFields(c.fields);
    if (c.maskIndex >= 0)
        w.ComboBox_Mask->setCurrentIndex(c.maskIndex);
    if (c.pressSet)
        QTest::mouseClick(w.Button_Mask, Qt::LeftButton);
    EXPECT_EQ(fields(), c.fieldsToGenerate);
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    const QStringList lines = pane();
    EXPECT_EQ(lines.size(), c.lines);
    // The pane must match the plain function line by line; the count in the table is the check
    // that does not depend on that function.
    EXPECT_EQ(lines, Generator::generateLines(c.fieldsToGenerate, controller->genMask()));
    EXPECT_EQ(panel(1), QString::number(c.lines));
    expectIdle();
}

// A run writes one leading semicolon, another before each address that begins a subnet, and the
// addresses. Both octet ranges are put in ascending order first: 200 to 10 gives 191 addresses in
// each of two rows, 382 in all. Under /24 none of them ends in 0, so the count is 383; under /28
// the twelve multiples of 16 from 16 to 192 break each row, which gives 382 + 1 + 24 = 407.
INSTANTIATE_TEST_SUITE_P(
    Table, GenerateRuns,
    ::testing::Values(
        RunCase{"layout values", {192, 168, 0, 0, 0, 0}, -1, false, {192, 168, 0, 0, 0, 0}, 3},
        RunCase{"two /24 subnets", {10, 0, 0, 0, 1, 255}, 4, false, {10, 0, 0, 0, 1, 255}, 515},
        RunCase{
            "rectangle /24", {192, 168, 1, 200, 2, 10}, 4, false, {192, 168, 1, 200, 2, 10}, 383},
        RunCase{
            "rectangle /28", {192, 168, 1, 200, 2, 10}, 0, false, {192, 168, 1, 200, 2, 10}, 407},
        RunCase{"set /26", {192, 168, 1, 77, 0, 0}, 2, true, {192, 168, 1, 64, 1, 127}, 66},
        RunCase{"set /23", {192, 168, 3, 5, 0, 0}, 5, true, {192, 168, 2, 0, 3, 255}, 514},
        RunCase{"swapped ends", {10, 1, 5, 9, 4, 8}, -1, false, {10, 1, 5, 9, 4, 8}, 5}),
    TestSupport::NamedRow());

TEST_F(GeneratorTab, TheLayoutsValuesGiveTheirThreeLines)
{
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    EXPECT_EQ(pane(), QStringList({";", ";", "192.168.0.0"}));
}

TEST_F(GeneratorTab, ASlash23SetRunHasSemicolonsOnlyFirst)
{
    setFields({192, 168, 3, 5, 0, 0});
    w.ComboBox_Mask->setCurrentIndex(5);
    w.Button_Mask->click();
    w.Button3->click();
    const QStringList lines = pane();
    EXPECT_EQ(lines.mid(0, 3), QStringList({";", ";", "192.168.2.0"}));
    EXPECT_EQ(lines.count(QStringLiteral(";")), 2);
    EXPECT_EQ(lines.last(), QStringLiteral("192.168.3.255"));
}

// Generate appends to the pane, and the count panel shows the lines of the whole pane, not of the
// last run.
TEST_F(GeneratorTab, GenerateTwiceWritesBelowThenClearEmpties)
{
    w.Button3->click();
    w.Button3->click();
    EXPECT_EQ(pane(), QStringList({";", ";", "192.168.0.0", ";", ";", "192.168.0.0"}));
    EXPECT_EQ(panel(1), QStringLiteral("6"));
    w.Button1->click();
    EXPECT_EQ(w.RichEdit_Gen->toPlainText(), QString());
    EXPECT_EQ(panel(1), QStringLiteral("0"));
    expectIdle();
}

// The fields' typed text counts with its low 8 bits, even before the field has put it into
// its range.
TEST_F(GeneratorTab, TypedFieldsCountWithTheirLowEightBits)
{
    const auto type = [](RxSpinEdit *field, const QString &text) {
        field->setFocus();
        field->editor()->selectAll();
        QTest::keyClicks(field->editor(), text);
    };
    w.RxSpinEdit6->setValue(4);
    type(w.RxSpinEdit4, QStringLiteral("300"));
    // Makes sure the field still holds the raw 300 and has not brought it down to 255, or the test
    // would prove nothing.
    ASSERT_EQ(w.RxSpinEdit4->intValue(), 300);
    // 300 & 255 is 44. click() moves no focus, so the field gets no focus-out before the run reads
    // it. The 41 addresses from 4 to 44 and the leading semicolon make 42 lines.
    w.Button3->click(); // 192.168.0.44 down to 0.4, swapped
    const QStringList lines = pane();
    ASSERT_EQ(lines.size(), 42);
    EXPECT_EQ(lines[1], QStringLiteral("192.168.0.4"));
    EXPECT_EQ(lines.last(), QStringLiteral("192.168.0.44"));
}

// The first pump comes after the first address is written, so three of the 515 lines are there
// when Cancel is clicked.
TEST_F(GeneratorTab, CancelEndsGenerateAfterTheLineInProgress)
{
    setFields({10, 0, 0, 0, 1, 255});
    atFirstPump([this] {
        expectRunning();
        QTest::mouseClick(w.Button7, Qt::LeftButton);
    });
    w.Button3->click();
    EXPECT_EQ(pane(), QStringList({";", ";", "10.0.0.0"}));
    EXPECT_EQ(panel(1), QStringLiteral("3"));
    expectIdle();
}

TEST_F(GeneratorTab, AMaskChosenDuringARunAppliesFromTheNextAddress)
{
    setFields({10, 0, 0, 0, 0, 31});
    atFirstPump([this] { w.ComboBox_Mask->setCurrentIndex(0); }); // /28 after 10.0.0.0
    w.Button3->click();
    const QStringList lines = pane();
    // 32 addresses, the two semicolons at the start and one before 10.0.0.16. Had the run kept its
    // start mask of /24, there would be 34 lines.
    ASSERT_EQ(lines.size(), 35);
    EXPECT_EQ(lines.mid(17, 3), QStringList({"10.0.0.15", ";", "10.0.0.16"}));
}

TEST_F(GeneratorTab, ToInputReplacesTheInputAndShowsIt)
{
    inputEditor->setPlainText(QStringLiteral("old list"));
    w.Button3->click();
    QString statusDuringRun;
    // Queued only after the Generate run has returned, since that run pumps too and would have
    // used up the step.
    atFirstPump([this, &statusDuringRun] {
        expectRunning();
        statusDuringRun = panel(2);
    });
    w.Button4->click();
    EXPECT_EQ(statusDuringRun, QStringLiteral("Insertint to Input ... "));
    EXPECT_EQ(linesOf(inputEditor), QStringList({";", ";", "192.168.0.0"}));
    EXPECT_EQ(pane(), QStringList({";", ";", "192.168.0.0"}));
    EXPECT_EQ(inputActivations, 1);
    EXPECT_EQ(panel(2), QString());
    expectIdle();
}

TEST_F(GeneratorTab, CancelDuringToInputKeepsTheLinesSoFarAndTheTab)
{
    setFields({10, 0, 0, 0, 1, 255});
    w.Button3->click();
    inputEditor->setPlainText(QStringLiteral("old list"));
    // Cancel as soon as the second line has arrived; the run sees it after that line.
    QObject::connect(inputEditor, &QPlainTextEdit::textChanged, w.Button7, [this] {
        // Matches only while the editor holds exactly two lines, so Cancel is clicked at that
        // point and not for the text changes before it.
        if (linesOf(inputEditor) == QStringList({";", ";"}))
            w.Button7->click();
    });
    w.Button4->click();
    EXPECT_EQ(linesOf(inputEditor), QStringList({";", ";"}));
    // A cancelled transfer does not switch to Input, though the old text there is already
    // replaced; the pane keeps its 515 lines.
    EXPECT_EQ(inputActivations, 0);
    EXPECT_EQ(pane().size(), 515);
    EXPECT_EQ(panel(2), QString());
    expectIdle();
}

TEST_F(GeneratorTab, ToInputFromAnEmptyPaneEmptiesTheInputAndShowsIt)
{
    inputEditor->setPlainText(QStringLiteral("old list"));
    w.Button4->click();
    EXPECT_EQ(inputEditor->toPlainText(), QString());
    EXPECT_EQ(inputActivations, 1);
}

TEST_F(GeneratorTab, LocalIpListsTheAddressesAndReadsThemIntoTheFields)
{
    addresses = {"192.168.7.20", "nodots", ".5.6.7"};
    w.Button2->click();
    EXPECT_EQ(pane(), QStringList({";", "127.0.0.1", "192.168.7.20", "nodots", ".5.6.7"}));
    EXPECT_EQ(fields(), GenRange({192, 168, 7, 20, 7, 20}));
    EXPECT_EQ(panel(1), QStringLiteral("5"));
    EXPECT_TRUE(errors.isEmpty());
    expectIdle();
}

// The loopback is not listed a second time, but it is still read into the fields and, being last,
// decides them.
TEST_F(GeneratorTab, LocalIpWithTheLoopbackLastEndsOnIt)
{
    addresses = {"10.9.8.7", "127.0.0.1"};
    w.Button2->click();
    EXPECT_EQ(pane(), QStringList({";", "127.0.0.1", "10.9.8.7"}));
    EXPECT_EQ(fields(), GenRange({127, 0, 0, 1, 0, 1}));
}

// Asked for, the IPv6 addresses follow the IPv4 ones as plain host lines; the fields stay IPv4.
TEST_F(GeneratorTab, LocalIpListsIPv6AddressesAfterTheIPv4OnesWhenAsked)
{
    addresses = {"10.9.8.7"};
    controller->setLocalIPv6Source([] { return QStringList{"2001:db8::7", "fe80::1%eth0"}; });
    w.Button2->click();
    EXPECT_EQ(pane(), QStringList({";", "127.0.0.1", "10.9.8.7", "2001:db8::7", "fe80::1%eth0"}));
    EXPECT_EQ(fields(), GenRange({10, 9, 8, 7, 8, 7}));
    EXPECT_EQ(panel(1), QStringLiteral("5"));
    EXPECT_TRUE(errors.isEmpty());
}

// The fields are written piece by piece: 10 is in before 'x' fails, and the second octet keeps its
// old 168. The failing address is still listed, the one after it is not.
TEST_F(GeneratorTab, APieceThatIsNoNumberEndsLocalIpWithAnError)
{
    addresses = {"10.x.1.1", "1.2.3.4"};
    w.Button2->click();
    EXPECT_EQ(errors, QStringList({"'x' is not a valid integer value"}));
    EXPECT_EQ(pane(), QStringList({";", "127.0.0.1", "10.x.1.1"}));
    EXPECT_EQ(fields(), GenRange({10, 168, 0, 0, 0, 0}));
    EXPECT_EQ(panel(1), QStringLiteral("3"));
}

TEST_F(GeneratorTab, AHostNameFailureEndsLocalIpAfterItsFirstTwoLines)
{
    hostNameError = "Unable to obtain the host name: test";
    w.Button2->click();
    EXPECT_EQ(errors, QStringList({"Unable to obtain the host name: test"}));
    EXPECT_EQ(pane(), QStringList({";", "127.0.0.1"}));
    EXPECT_EQ(fields(), GenRange({192, 168, 0, 0, 0, 0}));
    EXPECT_EQ(panel(1), QStringLiteral("2"));
}

// A text that cannot be read as four pieces leaves the last good mask in force, so the value
// changes only where a complete mask stands in the edit line.
TEST_F(GeneratorTab, TheMaskFollowsEveryReadableTextOfTheCombo)
{
    QComboBox *combo = w.ComboBox_Mask;
    combo->setCurrentIndex(0);
    EXPECT_EQ(controller->genMask(), 0xFFFFFFF0u);
    combo->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(controller->genMask(), 0xFFFFFFF0u);
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("255.255.254.0"));
    EXPECT_EQ(controller->genMask(), 0xFFFFFE00u);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(controller->genMask(), 0xFFFFFE00u); // empty fourth piece
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("128 / 25"));
    // The four pieces decide, not the number after the slash: a /25 mask would be 0xFFFFFF80.
    EXPECT_EQ(controller->genMask(), 0xFFFFFE80u);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(combo->count(), 7);
    combo->lineEdit()->setText(QStringLiteral("255.255"));
    EXPECT_EQ(controller->genMask(), 0xFFFFFE80u);
    combo->setCurrentIndex(6);
    EXPECT_EQ(controller->genMask(), 0xFFFFFC00u);
}

// The pane follows its end while lines come in, as a log does, unless the user has scrolled
// away from it.
TEST_F(GeneratorTab, ThePaneFollowsItsEndUnlessScrolledAway)
{
    QScrollBar *scroll = w.RichEdit_Gen->verticalScrollBar();
    setFields({10, 0, 0, 0, 0, 99});
    w.Button3->click();
    // maximum() > 0 rules out a pane too short to scroll, where value and maximum are both 0 and
    // the comparison would hold by itself.
    EXPECT_TRUE(TestSupport::pumpUntil(
        [scroll] { return scroll->maximum() > 0 && scroll->value() == scroll->maximum(); }));

    scroll->setValue(0);
    w.Button3->click();
    // The condition is never met, so this pumps for its full limit and gives a late scroll to the
    // end the chance to show.
    TestSupport::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(scroll->value(), 0);
    EXPECT_EQ(pane().size(), 2 * 102);
}

// Closing the window during a run takes the widgets away under the loop.
TEST_F(GeneratorTab, AWindowDestroyedDuringARunEndsIt)
{
    // 65536 addresses, so the run is far from done at its first pump.
    setFields({10, 0, 0, 0, 255, 255});
    atFirstPump([this] { m_window.reset(); });
    // Called directly, so that no button has its click in progress while the window deletes it.
    // Afterwards only the application's cursor is checked, as expectIdle would use deleted
    // widgets.
    controller->Button3Click();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
