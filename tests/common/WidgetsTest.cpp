// The shared widgets: the slider's keys, the spin field's reading of its text, the panels,
// the editors' pastes.
#include "common/ui/PanelBar.h"
#include "common/ui/PlainTextEditor.h"
#include "common/ui/RxSlider.h"
#include "common/ui/RxSpinEdit.h"

#include "support/RowName.h"
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Counts the requests to lay a widget out, whoever receives them.
class LayoutRequestCounter : public QObject
{
public:
    // A filter on the application sees the events of every object in its thread, so no widget has
    // to be named. Counting begins here, and Qt drops the filter when this object is destroyed.
    LayoutRequestCounter() { QCoreApplication::instance()->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        // False lets the event go on to its receiver; true would swallow the layout request and
        // change what is being measured.
        return false;
    }
};

struct SliderCase
{
    const char *name;
    int value;
    Qt::Key key;
    int expected;
};

void PrintTo(const SliderCase &c, std::ostream *os)
{
    *os << c.value << " key " << c.key << " -> " << c.expected;
}

class SliderKeys : public ::testing::TestWithParam<SliderCase>
{};

TEST_P(SliderKeys, MoveToTheNeighbouringTenWithinTheRange)
{
    RxSlider slider;
    // The range starts at 1, not 0, so the lowest ten lies outside it and the minimum takes its
    // place.
    slider.setRange(1, 100);
    slider.setValue(GetParam().value);
    QTest::keyClick(&slider, GetParam().key);
    EXPECT_EQ(slider.value(), GetParam().expected);
}

// A key first rounds the value to the nearest ten, then moves by ten and clamps. 73 goes to 70 and
// left to 60; 75 goes to 80, then left to 70 or right to 90. From 1 the rounding gives 0, so right
// leads to 10, and from 4 left would lead to -10 and stops at 1.
INSTANTIATE_TEST_SUITE_P(
    Table, SliderKeys,
    ::testing::Values(SliderCase{"left from a ten", 70, Qt::Key_Left, 60},
                      SliderCase{"right from a ten", 70, Qt::Key_Right, 80},
                      SliderCase{"left from below the middle rounds down first", 73, Qt::Key_Left,
                                 60},
                      SliderCase{"left from the middle rounds up first", 75, Qt::Key_Left, 70},
                      SliderCase{"right from the middle rounds up first", 75, Qt::Key_Right, 90},
                      SliderCase{"left stops at the minimum", 4, Qt::Key_Left, 1},
                      SliderCase{"right from the minimum", 1, Qt::Key_Right, 10},
                      SliderCase{"right stops at the maximum", 96, Qt::Key_Right, 100},
                      SliderCase{"home goes to the minimum", 55, Qt::Key_Home, 1},
                      SliderCase{"end goes to the maximum", 55, Qt::Key_End, 100}),
    TestSupport::NamedRow());

TEST(RxSpinEdit, ReadsItsTextAndTheMinimumWhenTheTextDoesNotParse)
{
    RxSpinEdit edit;
    edit.setRange(5, 300);
    edit.setValue(15);
    // The spy is made after the first value is set, so it counts just the two text changes below.
    QSignalSpy spy(&edit, &RxSpinEdit::changed);
    EXPECT_EQ(edit.intValue(), 15);
    edit.editor()->setText(QString());
    // An empty text does not parse, so the minimum 5 stands in for it, not the earlier 15.
    EXPECT_EQ(edit.intValue(), 5);
    edit.editor()->setText(QStringLiteral("40"));
    EXPECT_EQ(edit.intValue(), 40);
    // The change to an empty text notifies as well, although it holds no number.
    EXPECT_EQ(spy.count(), 2);
}

TEST(RxSpinEdit, AValueOutsideTheRangeIsReadAsTypedUntilTheFieldLosesTheFocus)
{
    QWidget window;
    auto *edit = new RxSpinEdit(&window);
    edit->setRange(1, 128);
    edit->setMaxLength(3);
    edit->setValue(4);
    window.show();
    edit->setFocus();
    // With the text selected, the typed digits replace the 4. Typed beside it, 500 would not fit
    // into the three characters allowed.
    edit->editor()->selectAll();
    QTest::keyClicks(edit->editor(), QStringLiteral("500"));
    // Between typing and leaving the field intValue can lie outside the range, so a caller reading
    // it at that time has to cope with such a value.
    EXPECT_EQ(edit->intValue(), 500);
    // The event is sent straight to the field, so the result does not hang on the window system
    // really moving the focus.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &focusOut);
    EXPECT_EQ(edit->intValue(), 128);
    // After the clamp the text and the stored value agree again; before it, intValue followed the
    // text alone.
    EXPECT_EQ(edit->value(), 128);
}

TEST(RxSpinEdit, AValueSetByTheProgramIsClampedAndNotifies)
{
    RxSpinEdit edit;
    edit.setRange(8, 128);
    edit.setValue(32);
    QSignalSpy spy(&edit, &RxSpinEdit::changed);
    edit.setValue(500);
    EXPECT_EQ(edit.intValue(), 128);
    // Going from 32 to the clamped 128 is one notification, not one for the 500 and another for
    // its correction.
    EXPECT_EQ(spy.count(), 1);
}

TEST(PanelBar, KeepsItsPanelsTexts)
{
    PanelBar bar;
    bar.addPanel(30, Qt::AlignRight, PanelBar::Bevel::None, QStringLiteral("IP:"));
    bar.addPanel(60, Qt::AlignCenter, PanelBar::Bevel::Lowered, QStringLiteral("0"));
    EXPECT_EQ(bar.panelCount(), 2);
    EXPECT_EQ(bar.panelText(0), QStringLiteral("IP:"));
    bar.setPanelText(1, QStringLiteral("12"));
    EXPECT_EQ(bar.panelText(1), QStringLiteral("12"));
    // An index past the last panel gives an empty text and does no harm.
    EXPECT_EQ(bar.panelText(7), QString());
}

// The run counters change many times a second; each change must not lay the window out anew.
TEST(PanelBar, ANewTextInAPanelLaysNothingOut)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *bar = new PanelBar(&window);
    layout->addWidget(bar);
    bar->addPanel(50, Qt::AlignHCenter, PanelBar::Bevel::None, QStringLiteral("Lines:"));
    bar->addPanel(80, Qt::AlignHCenter, PanelBar::Bevel::Lowered, QStringLiteral("0"));
    bar->addPanel(50, Qt::AlignLeft, PanelBar::Bevel::Lowered);
    window.show();
    // Showing the window causes layout requests of its own. They have to be used up here, before
    // the counter exists, or they would be counted against the panel.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    LayoutRequestCounter requests;
    // The texts grow from one to five characters, so a panel that took its size from its text
    // would ask for a new layout.
    for (const char *text : {"1", "22", "333", "65793"}) {
        bar->setPanelText(1, QLatin1String(text));
        // Layout requests are posted, not sent at once, so the queue is served after each text to
        // let them reach the counter.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(bar->panelText(1), QStringLiteral("65793"));
}

// A paste goes in only when it carries text: a payload without formats (what X11 gives while
// nobody owns the clipboard) or with an empty text leaves the editor as it was.
TEST(PlainTextEditor, TakesAPasteOnlyWhenItCarriesText)
{
    // The payload is a function so that each case builds its own data when it runs. The text
    // expected afterwards also tells whether the paste should be accepted: an unchanged "a" means
    // refused.
    struct Case
    {
        const char *name;
        std::function<QMimeData *()> payload;
        QString after;
    };
    auto withText = [](const char *text) {
        return [text] {
            auto *data = new QMimeData;
            data->setText(QLatin1String(text));
            return data;
        };
    };
    const Case cases[] = {
        {"no payload", [] { return nullptr; }, QStringLiteral("a")},
        {"a payload without formats", [] { return new QMimeData; }, QStringLiteral("a")},
        {"an empty text", withText(""), QStringLiteral("a")},
        {"only an image",
         [] {
             auto *data = new QMimeData;
             data->setImageData(QImage(2, 2, QImage::Format_RGB32));
             return data;
         },
         QStringLiteral("a")},
        {"a text", withText("127.0.0.1"), QStringLiteral("a127.0.0.1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The protected steps a paste takes, reached as the editor's own key handling does.
        struct Editor : PlainTextEditor
        {
            using PlainTextEditor::canInsertFromMimeData;
            using PlainTextEditor::insertFromMimeData;
        } editor;
        editor.setPlainText(QStringLiteral("a"));
        editor.moveCursor(QTextCursor::End);
        // The test owns the payload and frees it after the paste; the pointer may also be null, as
        // in the first case.
        std::unique_ptr<QMimeData> data(c.payload());
        // The expected answer is derived from the text after the paste, so a new case whose result
        // is again "a" counts as refused.
        EXPECT_EQ(editor.canInsertFromMimeData(data.get()), c.after != QLatin1String("a"));
        // The insertion is called even after a refusal, so it has to cope by itself with a null
        // payload and one without text.
        editor.insertFromMimeData(data.get());
        EXPECT_EQ(editor.toPlainText(), c.after);
    }
}

} // namespace
