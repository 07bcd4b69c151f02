// The main window as it starts, its texts, its keys and the commands of the window itself.
#include "app/TForm_Main.h"
#include "MainWindowFixture.h"
#include "app/EventsPage.h"
#include "app/OutputTab.h"
#include "app/PingStateColumns.h"
#include "app/ShellOpener.h"
#include "app/TForm_About.h"
#include "common/ui/PanelBar.h"
#include "common/ui/Pictures.h"
#include "common/ui/RxSlider.h"
#include "common/ui/RxSpinEdit.h"
#include "documents/ListDocument.h"
#include "documents/ScriptedDialogs.h"
#include "documents/ui/InputTab.h"
#include "events/ui/EventsTab.h"
#include "generator/ui/GeneratorTab.h"
#include "history/ui/HistoryChart.h"
#include "history/ui/HistoryPane.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "iplist/ui/HostListView.h"
#include "lookup/ScriptedResolverBackend.h"
#include "ping/IcmpAccess.h"
#include "ping/ui/PingTab.h"
#include "ping/ui/SetupTab.h"
#include "session/Session.h"
#include "support/RowName.h"
#include "support/StartedWindow.h"
#include "support/TestSupport.h"
#include "trace/TraceEngine.h"
#include "trace/ui/TraceController.h"
#include "trace/ui/TraceTab.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sys/utsname.h>

namespace {

// Builds the program's main window in a folder of its own and checks what a user meets: start
// texts and values, menu captions, view styles, column widths, keys, tab order and the commands
// that open other programs or dialogs. The tests press real buttons and keys and then read the
// widgets back, or read what the scripted dialogs and the opener recorded. Work done outside the
// click has to be waited for, or the event loop run, before the result is read. The layout texts
// are a separate table, where each row opens its own window and textOf picks the place to read.
class MainWindow : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        // The base part has to run first, because the line after it already goes through form.
        MainWindowFixture::SetUp();
        // A trace that a key starts fails its lookup at once instead of asking the system.
        form->TabSheet_Trace->controller()->engine()->setResolverBackend(
            std::make_shared<ScriptedResolverBackend>());
    }

    // A failed ASSERT leaves only this helper. The test is marked as failed, but its next lines
    // still run with the tab not shown.
    void showOn(QWidget *tab) { ASSERT_TRUE(TestSupport::showStarted(*form, tab)); }

    // A host list model in place of the engine's: a host row and a comment row.
    // A host and a comment in the Ping view.
    void giveHosts()
    {
        // The first line gives a row with the name localhost and the number 127.0.0.1. The second
        // gives a row whose name is "; servers & printers", one semicolon shorter than typed, and
        // whose number is empty. The popup test relies on both.
        ParseInput(
            {QStringLiteral("localhost = 127.0.0.1"), QStringLiteral(";; servers & printers")},
            form->session().hosts());
    }

    // Turns the menu into a plain list with "-" for a separator, so a position in the list is also
    // the item's position in the menu and one comparison covers texts and grouping.
    QStringList popupCaptions() const
    {
        QStringList captions;
        // Reads the actions' present texts, so call it again after each popup. A list taken
        // earlier does not follow the menu.
        for (QAction *action : form->TabSheet_Ping->PopupMenu->actions())
            captions.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return captions;
    }
};

TEST_F(MainWindow, StartsWithTheCaptionPrefixTheInputTabAndItsFolder)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("OSTRAN Vexmar  v0.97  -  "));
    // Counts the blanks that are easy to lose in an edit: 6 + 1 + 6 + 2 + 5 + 2 + 1 + 2 = 25, the
    // last two being the blanks after the dash.
    EXPECT_EQ(form->windowTitle().size(), 25);
    EXPECT_EQ(form->PageControl->currentWidget(), form->TabSheet_Input);
    // AppDir carries its closing slash, so a file name can be joined straight onto it.
    EXPECT_EQ(form->AppDir, folder.path() + QStringLiteral("/"));
    EXPECT_EQ(form->IniFileName, folder.path() + QStringLiteral("/Vexmar.INI"));
    EXPECT_TRUE(form->TabSheet_Ping->PopupIPName.isEmpty());
    EXPECT_TRUE(form->TabSheet_Ping->PopupIPNumber.isEmpty());
    EXPECT_EQ(form->size(), QSize(792, 573));
    // The settings file is written on closing, not on opening; the Ctrl+Q test checks that other
    // half.
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "nothing is written at start";
}

TEST(AppDir, EndsInExactlyOneSlash)
{
    // The root must stay "/" and not become "//", a path without a slash gets one, and a path that
    // has one is left as it is.
    const std::pair<const char *, const char *> cases[] = {
        {"/", "/"}, {"/opt/vexmar", "/opt/vexmar/"}, {"/opt/vexmar/", "/opt/vexmar/"}};
    for (const auto &[given, expected] : cases)
        EXPECT_EQ(TForm_Main::appDirOf(QLatin1String(given)), QLatin1String(expected)) << given;
}

TEST_F(MainWindow, TheOutputPaneStartsWithTheThreeSocketLines)
{
    // The system's name and release are asked for here, so the expected second line fits whichever
    // kernel runs the test.
    utsname system{};
    ASSERT_EQ(uname(&system), 0);
    const QStringList lines =
        form->TabSheet_Output->RichEdit_Output->toPlainText().split(QLatin1Char('\n'));
    // The lines are indexed next, so a wrong count has to end the test here.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Winsock version 1.1"));
    EXPECT_EQ(lines[1], QString::fromLocal8Bit(system.sysname) + QLatin1Char(' ') +
                            QString::fromLocal8Bit(system.release));
    // What the process may do with ICMP differs between machines. The expected line is therefore
    // built from probes made here, one for IPv4 and one for IPv6, and not from a fixed text.
    EXPECT_EQ(lines[2], icmpAccessLine(probeIcmpAccess(), probeIcmp6Access()));
    EXPECT_TRUE(form->TabSheet_Output->RichEdit_Output1->toPlainText().isEmpty());
    EXPECT_TRUE(form->TabSheet_Output->RichEdit_Output2->toPlainText().isEmpty());
}

// One spin field with the values it must have when the window opens.
struct SpinCase
{
    // Object name by which the field is looked up in the window. Renaming the widget means
    // changing it here too.
    const char *name;
    // maxLength is the character limit of the field's inner editor. It does not follow from
    // maximum by one rule: 10000 allows 5 characters for its five digits, while a maximum of 4
    // allows 3.
    int minimum, maximum, step, value, maxLength;
};

TEST_F(MainWindow, SpinEditsStartWithTheirRangesStepsValuesAndLengths)
{
    const SpinCase cases[] = {
        {"RxSpinEdit_Bytes", 8, 128, 8, 32, 4},  {"RxSpinEdit_TimeOut", 50, 10000, 100, 1000, 5},
        {"RxSpinEdit_Per", 1, 32, 1, 4, 3},      {"RxSpinEdit_PerBad", 1, 4, 1, 1, 3},
        {"RxSpinEdit_Threads", 1, 128, 1, 4, 3}, {"RxSpinEdit_Wait", 5, 300, 5, 15, 4},
        {"RxSpinEdit1", 0, 255, 1, 192, 4},      {"RxSpinEdit2", 0, 255, 1, 168, 4},
        {"RxSpinEdit3", 0, 255, 1, 0, 4},        {"RxSpinEdit4", 0, 255, 1, 0, 4},
        {"RxSpinEdit5", 0, 255, 1, 0, 4},        {"RxSpinEdit6", 0, 255, 1, 0, 4},
    };
    // The trace names the row in each failure message, since the checks below are the same lines
    // for all rows.
    for (const SpinCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto *field = form->findChild<RxSpinEdit *>(QLatin1String(c.name));
        // A name that finds nothing ends the whole test, so the rows after it are not checked in
        // that run.
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->minimum(), c.minimum);
        EXPECT_EQ(field->maximum(), c.maximum);
        EXPECT_EQ(field->singleStep(), c.step);
        EXPECT_EQ(field->value(), c.value);
        EXPECT_EQ(field->editor()->maxLength(), c.maxLength);
    }
    // An alignment also holds vertical flags. The mask removes them, so only the horizontal part
    // is compared.
    EXPECT_EQ(form->TabSheet_Gen->RxSpinEdit1->alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    // The slider is not an RxSpinEdit, so the loop above cannot reach it.
    EXPECT_EQ(form->TabSheet_Setup->RxSlider_Status->minimum(), 1);
    EXPECT_EQ(form->TabSheet_Setup->RxSlider_Status->maximum(), 100);
    EXPECT_EQ(form->TabSheet_Setup->RxSlider_Status->value(), 70);
    EXPECT_EQ(form->TabSheet_Setup->RxSlider_Status->orientation(), Qt::Horizontal);
}

TEST_F(MainWindow, ControlsStartInTheirDesignedState)
{
    EXPECT_FALSE(form->TabSheet_Ping->CheckBox_Ping->isChecked());
    EXPECT_TRUE(form->TabSheet_Ping->CheckBox_Ping->font().bold());
    EXPECT_FALSE(form->TabSheet_Setup->CheckBox_Nonstop->isChecked());
    EXPECT_FALSE(form->TabSheet_Ping->Button_CancelDNS->isEnabled());
    EXPECT_FALSE(form->TabSheet_Trace->Button_TraceCancel->isEnabled());
    EXPECT_TRUE(form->TabSheet_Trace->Button_Trace->isEnabled());
    // For a child widget isHidden tells that it was hidden itself. isVisible would also be false
    // just because its tab or window is not on screen.
    EXPECT_TRUE(form->TabSheet_Gen->Button7->isHidden());
    EXPECT_TRUE(form->TabSheet_Setup->Edit_File->isHidden());
    EXPECT_EQ(form->TabSheet_Setup->Edit_File->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form->TabSheet_Setup->Edit_File->text(), QStringLiteral("Example.IP"));
    EXPECT_EQ(form->TabSheet_Trace->Edit_Trace->currentText(), QStringLiteral("localhost"));
    EXPECT_TRUE(form->TabSheet_Trace->Edit_Trace->isEditable());
    EXPECT_TRUE(form->TabSheet_Gen->ComboBox_Mask->isEditable());
    // The list has seven masks, yet none is chosen at the start: the edit text is empty until the
    // user picks or types one.
    EXPECT_EQ(form->TabSheet_Gen->ComboBox_Mask->currentText(), QString());
    EXPECT_EQ(form->TabSheet_Trace->Labels->text(), QString());

    // Panes: the Input editor is written in, the others only shown.
    EXPECT_FALSE(form->TabSheet_Input->RichEdit_Input->isReadOnly());
    for (QPlainTextEdit *pane :
         {form->TabSheet_Output->RichEdit_Output, form->TabSheet_Output->RichEdit_Output1,
          form->TabSheet_Output->RichEdit_Output2, form->TabSheet_Gen->RichEdit_Gen})
        EXPECT_TRUE(pane->isReadOnly()) << pane->objectName().toStdString();
    EXPECT_EQ(form->TabSheet_Input->RichEdit_Input->lineWrapMode(), QPlainTextEdit::NoWrap);
    // The first output pane keeps long lines whole, while the two panes of fixed width 240 wrap
    // theirs.
    EXPECT_EQ(form->TabSheet_Output->RichEdit_Output->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(form->TabSheet_Gen->RichEdit_Gen->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(form->TabSheet_Output->RichEdit_Output1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(form->TabSheet_Output->RichEdit_Output2->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(form->TabSheet_Output->RichEdit_Output1->width(), 240);
    EXPECT_EQ(form->TabSheet_Output->RichEdit_Output2->width(), 240);

    // Tool bar: Detail down, the rest up; the separators keep a down flag of their own.
    for (QToolButton *tool : {form->ToolButton5, form->ToolButton6, form->ToolButton7,
                              form->ToolButton8, form->ToolButton4, form->ToolButton10})
        EXPECT_FALSE(tool->isChecked()) << tool->objectName().toStdString();
    // Detail is the button of the Report style, so this check and the viewStyle check below must
    // agree.
    EXPECT_TRUE(form->ToolButton9->isChecked());
    // setChecked does nothing on a button that is not checkable, so the next line proves that this
    // separator can hold a down state.
    form->ToolButton4->setChecked(true);
    EXPECT_TRUE(form->ToolButton4->isChecked());
    EXPECT_EQ(form->ToolButton4->width(), 46);
    EXPECT_EQ(form->ToolButton10->width(), 46);
    EXPECT_EQ(form->TabSheet_Ping->ListView->viewStyle(), HostListView::ViewStyle::Report);
    EXPECT_FALSE(form->TabSheet_Ping->ListView->gridLines());
    // The ping list has its own gridLines, whereas the trace list is a plain QTableView and is
    // asked through showGrid.
    EXPECT_FALSE(form->TabSheet_Trace->ListView_Trace->showGrid());

    EXPECT_EQ(form->ImageList_Menu.size(), 19);
    EXPECT_EQ(Pictures::smallRowImages().size(), 5);
    EXPECT_EQ(Pictures::bigRowImages().size(), 4);
    // value(0) gives an invalid size when the icon holds no picture, so the comparison fails
    // instead of reading past an empty list.
    EXPECT_EQ(Pictures::bigRowImages()[0].availableSizes().value(0), QSize(32, 32));
}

// What a text of the layout is read from: a widget property, a tab, a status bar panel, a
// report column's caption, a menu item.
enum class Kind { Property, Tab, Panel, PingColumn, TraceColumn, MenuItem, ComboItem };

// One row of the layout table. The kind decides which of the other fields textOf uses; the rest
// only help to name the row.
struct TextCase
{
    Kind kind;
    const char *object; // object name, or the property for tabs and columns
    // Read as a Qt property only for Kind::Property. For the other kinds it is a plain word, such
    // as "panel" or "column", that goes into the test's name.
    const char *property;
    // Counts from 0. It is not used for Kind::Property, where the rows leave it at 0.
    int index;
    // UTF-8, compared character by character, so trailing blanks and line breaks are part of the
    // expectation.
    const char *text;
};

// Finds the text one row is about. A property's object or a status bar that is not found gives
// "<missing>", a text no row expects, so the comparison fails and says why.
QString textOf(TForm_Main &form, const TextCase &c)
{
    switch (c.kind) {
    case Kind::Property: {
        QObject *object = form.findChild<QObject *>(QLatin1String(c.object));
        // The value goes through QVariant, which lets text, toolTip, title, plainText and
        // currentText share this one path.
        return object ? object->property(c.property).toString() : QStringLiteral("<missing>");
    }
    case Kind::Tab:
        return form.PageControl->tabText(c.index);
    case Kind::Panel: {
        auto *bar = form.findChild<PanelBar *>(QLatin1String(c.object));
        return bar ? bar->panelText(c.index) : QStringLiteral("<missing>");
    }
    case Kind::PingColumn:
        // Without a role headerData answers for the display role, which is the caption.
        return form.TabSheet_Ping->ListView->model()
            ->headerData(c.index, Qt::Horizontal)
            .toString();
    case Kind::TraceColumn:
        return form.TabSheet_Trace->ListView_Trace->model()
            ->headerData(c.index, Qt::Horizontal)
            .toString();
    case Kind::MenuItem:
        // A fresh window still has the designed captions. PopupMenuPopup replaces them by those of
        // the selected row, so these texts hold only before the menu is first opened.
        return form.TabSheet_Ping->PopupMenu->actions().value(c.index)->text();
    case Kind::ComboItem:
        return form.findChild<QComboBox *>(QLatin1String(c.object))->itemText(c.index);
    }
    // Each enumerator returns inside the switch, so this is reached only with a value outside the
    // enum.
    return {};
}

// GoogleTest finds this function through the namespace of TextCase, so both must stay in the same
// one. Without it the parameter would be printed as raw bytes.
void PrintTo(const TextCase &c, std::ostream *os)
{
    // One line per case in the test list: line breaks of a text are shown as "\n".
    *os << c.object << "." << c.property << "[" << c.index << "] \""
        << QString::fromUtf8(c.text).replace(QLatin1Char('\n'), QLatin1String("\\n")).toStdString()
        << "\"";
}

// A row is named by where its text is read: the object and the property, and the index
// where the object has several.
std::string layoutTextName(const ::testing::TestParamInfo<TextCase> &info)
{
    // Names must be unique within the suite, which is why the index is added for kinds that read
    // several places of one object. The first tool tip row gives ToolButton1_toolTip, the first
    // panel row StatusBar_Ping_panel_0.
    const TextCase &c = info.param;
    std::string name = std::string(c.object) + "_" + c.property;
    if (c.kind != Kind::Property)
        name += "_" + std::to_string(c.index);
    return TestSupport::rowName(name);
}

// Does not derive from MainWindow: the parameter comes from TestWithParam, and the test makes the
// window itself.
class LayoutText : public ::testing::TestWithParam<TextCase>
{};

TEST_P(LayoutText, IsTheDesignedOneBlanksIncluded)
{
    // Declared before the window and so destroyed after it. The folder exists for as long as the
    // window does.
    QTemporaryDir folder;
    TForm_Main form(folder.path());
    // Nothing is trimmed on either side: ">> Input  " without its two closing blanks would fail.
    EXPECT_EQ(textOf(form, GetParam()), QString::fromUtf8(GetParam().text));
}

// Short name that keeps the property rows of the table on one line.
constexpr Kind P = Kind::Property;

// Each row becomes a test of its own with a new window, so rows do not influence each other and
// their order is free. The mask rows can be checked by hand: /28 leaves 32 - 28 = 4 bits for
// hosts, and 2 to the power of 4 is the 16 in the text.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutText,
    ::testing::Values(
        TextCase{P, "ToolButton1", "toolTip", 0, "New IP address list (Ctrl+N)"},
        TextCase{P, "ToolButton2", "toolTip", 0, "Open IP address list ... (Ctrl+O)"},
        TextCase{P, "ToolButton3", "toolTip", 0,
                 "Save IP address list in Input table ... (Ctrl+S)"},
        TextCase{P, "ToolButton5", "toolTip", 0, "Grid lines"},
        TextCase{P, "ToolButton6", "toolTip", 0, "Big icon"},
        TextCase{P, "ToolButton7", "toolTip", 0, "Small icon"},
        TextCase{P, "ToolButton8", "toolTip", 0, "List"},
        TextCase{P, "ToolButton9", "toolTip", 0, "Detail"},
        TextCase{P, "ToolButton11", "toolTip", 0, "WWW Home Page ..."},
        TextCase{P, "ToolButton13", "toolTip", 0, "Help ... (F1)"},
        TextCase{P, "ToolButton12", "toolTip", 0, "About ..."},
        TextCase{Kind::Tab, "PageControl", "tab", 0, "Ping"},
        TextCase{Kind::Tab, "PageControl", "tab", 1, "Input"},
        TextCase{Kind::Tab, "PageControl", "tab", 2, "Output"},
        TextCase{Kind::Tab, "PageControl", "tab", 3, "IP Generator"},
        TextCase{Kind::Tab, "PageControl", "tab", 4, "Setup"},
        TextCase{Kind::Tab, "PageControl", "tab", 5, "Trace"},
        TextCase{P, "CheckBox_Ping", "text", 0, "Pinging"},
        TextCase{P, "Button_1Ping", "text", 0, "1 x Ping"},
        TextCase{P, "Button_PingToInput", "text", 0, ">> Input  "},
        TextCase{P, "Button_DNS", "text", 0, "DNS"},
        TextCase{P, "Button_RevDNS", "text", 0, "RevDNS"},
        TextCase{P, "Button_CancelDNS", "text", 0, "Cancel DNS"},
        TextCase{Kind::Panel, "StatusBar_Ping", "panel", 0, "IP:"},
        TextCase{Kind::Panel, "StatusBar_Ping", "panel", 1, "0"},
        TextCase{Kind::Panel, "StatusBar_Ping", "panel", 2, "Threads:"},
        TextCase{Kind::Panel, "StatusBar_Ping", "panel", 3, "0"},
        TextCase{Kind::Panel, "StatusBar_Ping", "panel", 4, "Pings:"},
        TextCase{Kind::Panel, "StatusBar_Ping", "panel", 5, "0"},
        TextCase{Kind::Panel, "StatusBar_Ping", "panel", 6, ""},
        TextCase{Kind::PingColumn, "ListView", "column", 0, "IP Name"},
        TextCase{Kind::PingColumn, "ListView", "column", 1, "IP Number"},
        TextCase{Kind::PingColumn, "ListView", "column", 2, "Status"},
        TextCase{Kind::PingColumn, "ListView", "column", 3, "Time [ms]"},
        TextCase{Kind::PingColumn, "ListView", "column", 4, "Description"},
        TextCase{P, "Button5", "text", 0, ">> Ping  "},
        TextCase{P, "Label8", "text", 0,
                 "Example1:  ; delimiter info\n"
                 "Example2:  localhost = 127.0.0.1 ; this local computer description\n"
                 "Example3:  localhost\n"
                 "Example4:  127.0.0.1"},
        TextCase{Kind::Panel, "StatusBar_Input", "panel", 0, "1:1"},
        TextCase{Kind::Panel, "StatusBar_Input", "panel", 1, ""},
        TextCase{Kind::Panel, "StatusBar_Input", "panel", 2, "Insert"},
        TextCase{P, "RichEdit_Input", "plainText", 0, ""},
        TextCase{P, "Button6", "text", 0, "Clear"},
        TextCase{P, "Label_From", "text", 0, "IP  from:"},
        TextCase{P, "Label_To", "text", 0, "to:"},
        TextCase{P, "Label_Mask", "text", 0, "SubNet Mask"},
        TextCase{P, "Button_Mask", "text", 0, "^ Set ^"},
        TextCase{P, "Button1", "text", 0, "Clear"}, TextCase{P, "Button2", "text", 0, "Local IP"},
        TextCase{P, "Button3", "text", 0, "Generate"},
        TextCase{P, "Button4", "text", 0, ">> Input  "},
        TextCase{P, "Button7", "text", 0, "Cancel"},
        TextCase{Kind::ComboItem, "ComboBox_Mask", "item", 0, "255.255.255.240  /  28 (16 IP)"},
        TextCase{Kind::ComboItem, "ComboBox_Mask", "item", 1, "255.255.255.224  /  27 (32 IP)"},
        TextCase{Kind::ComboItem, "ComboBox_Mask", "item", 2, "255.255.255.192  /  26 (64 IP)"},
        TextCase{Kind::ComboItem, "ComboBox_Mask", "item", 3, "255.255.255.128  /  25 (128 IP)"},
        TextCase{Kind::ComboItem, "ComboBox_Mask", "item", 4, "255.255.255.0    /  24 (256 IP)"},
        TextCase{Kind::ComboItem, "ComboBox_Mask", "item", 5, "255.255.254.0    /  23 (512 IP)"},
        TextCase{Kind::ComboItem, "ComboBox_Mask", "item", 6, "255.255.252.0    /  22 (1024 IP)"},
        TextCase{Kind::Panel, "StatusBar_Gen", "panel", 0, "Lines:"},
        TextCase{Kind::Panel, "StatusBar_Gen", "panel", 1, "0"},
        TextCase{Kind::Panel, "StatusBar_Gen", "panel", 2, ""},
        TextCase{P, "GroupBox1", "title", 0, " Ping parameters "},
        TextCase{P, "GroupBox2", "title", 0, " Run parameters "},
        TextCase{P, "Label_Bytes", "text", 0, "Bytes"},
        TextCase{P, "Label_TimeOut", "text", 0, "Timeout  [ms]"},
        TextCase{P, "Label_Per", "text", 0, "Pings per IP"},
        TextCase{P, "Label_PerBad", "text", 0, "Max bad pings"},
        TextCase{P, "Label_Threads", "text", 0, "Max Threads"},
        TextCase{P, "Label_Wait", "text", 0, "Wait between [s]"},
        TextCase{P, "Label_Note", "text", 0, "These parameters are \nset when TEST started !"},
        TextCase{P, "CheckBox_Nonstop", "text", 0, "Test Nonstop"},
        TextCase{P, "Button_NewVersion", "text", 0, "Check for New version"},
        TextCase{P, "Edit_File", "text", 0, "Example.IP"},
        TextCase{P, "Label11", "text", 0, "Destination "},
        TextCase{P, "Edit_Trace", "currentText", 0, "localhost"},
        TextCase{P, "Button_Trace", "text", 0, "Trace"},
        TextCase{P, "Button_TraceCancel", "text", 0, "Cancel"},
        TextCase{P, "Labels", "text", 0, ""},
        TextCase{Kind::TraceColumn, "ListView_Trace", "column", 0, "HOP"},
        TextCase{Kind::TraceColumn, "ListView_Trace", "column", 1, "IP Name"},
        TextCase{Kind::TraceColumn, "ListView_Trace", "column", 2, "IP Number"},
        TextCase{Kind::TraceColumn, "ListView_Trace", "column", 3, "Time [ms]"},
        TextCase{Kind::TraceColumn, "ListView_Trace", "column", 4, "Result"},
        TextCase{Kind::Panel, "StatusBar_Trace", "panel", 0, "Last result"},
        TextCase{Kind::Panel, "StatusBar_Trace", "panel", 1, ""},
        TextCase{Kind::MenuItem, "PopupMenu", "item", 0, "Trace by IP Name"},
        TextCase{Kind::MenuItem, "PopupMenu", "item", 1, "Trace by IP Number"},
        TextCase{Kind::MenuItem, "PopupMenu", "item", 2, ""},
        TextCase{Kind::MenuItem, "PopupMenu", "item", 3, "Open \\\\IP Name"},
        TextCase{Kind::MenuItem, "PopupMenu", "item", 4, "Open \\\\IP Number"},
        TextCase{Kind::MenuItem, "PopupMenu", "item", 5, ""},
        TextCase{Kind::MenuItem, "PopupMenu", "item", 6, "Open http IP Name"},
        TextCase{Kind::MenuItem, "PopupMenu", "item", 7, "Open http IP Number"}),
    layoutTextName);

// The layout's tabs and panels, and after them only the Events tab and the panel of hosts up
// and down.
TEST_F(MainWindow, TheLayoutHasNoOtherTabsPanelsOrMenuItems)
{
    // Six tabs come from the layout table, numbered 0 to 5, and the Events tab follows as number
    // 6. A new tab needs this count and the icon loop below changed.
    ASSERT_EQ(form->PageControl->count(), 7);
    EXPECT_EQ(form->PageControl->widget(6), form->eventsPage().tab());
    EXPECT_EQ(form->PageControl->tabText(6), QStringLiteral("Events"));
    EXPECT_EQ(form->TabSheet_Ping->StatusBar_Ping->panelCount(), 8);
    // Panels 0 to 6 are in the layout table. The eighth is compared by identity, so another panel
    // in that place would not pass.
    EXPECT_EQ(form->TabSheet_Ping->StatusBar_Ping->panel(7), form->stateColumns().upDownPanel());
    EXPECT_EQ(form->TabSheet_Input->StatusBar_Input->panelCount(), 3);
    EXPECT_EQ(form->TabSheet_Gen->StatusBar_Gen->panelCount(), 3);
    EXPECT_EQ(form->TabSheet_Trace->StatusBar_Trace->panelCount(), 2);
    EXPECT_EQ(form->TabSheet_Gen->ComboBox_Mask->count(), 7);
    const QList<QAction *> items = form->TabSheet_Ping->PopupMenu->actions();
    // Ends the test on a wrong count, because the loop below indexes eight items.
    ASSERT_EQ(items.size(), 8);
    const char *const names[] = {"TracebyIPName1",  "TracebyIPNumber1", "N1",
                                 "OpenIPName1",     "OpenIPNumber1",    "N2",
                                 "OpenhttpIPName1", "OpenhttpIPNumber1"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(items[i]->objectName(), QLatin1String(names[i]));
        // Separators at 2 and 5 split the menu into three pairs: 0 and 1 trace, 3 and 4 open a
        // share, 6 and 7 open a web address.
        EXPECT_EQ(items[i]->isSeparator(), i == 2 || i == 5);
    }
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(form->PageControl->tabIcon(i).isNull());
}

TEST_F(MainWindow, ColumnsHaveTheirDesignedWidthsOrRoomForTheirCaptions)
{
    struct Case
    {
        // The ping list is a widget around a table, the trace list is the table itself. Both are
        // handled here as QTableView.
        QTableView *view;
        int column;
        // Designed width in pixels, the least the column may have.
        int width;
    };
    QTableView *ping = form->TabSheet_Ping->ListView->tableView();
    QTableView *trace = form->TabSheet_Trace->ListView_Trace;
    const Case cases[] = {{ping, 0, 120}, {ping, 1, 100}, {ping, 2, 45},   {ping, 3, 60},
                          {ping, 4, 100}, {trace, 0, 50}, {trace, 1, 120}, {trace, 2, 120},
                          {trace, 3, 60}, {trace, 4, 50}};
    for (const Case &c : cases) {
        const QHeaderView *header = c.view->horizontalHeader();
        // The font decides whether a caption fits. The Status column is designed with 45: if its
        // caption needs 62 the column must be 62, if it needs 40 it stays at 45.
        EXPECT_EQ(header->sectionSize(c.column), qMax(c.width, header->sectionSizeHint(c.column)))
            << c.view->objectName().toStdString() << " " << c.column;
    }
    // Column 3 is "Time [ms]" in both tables. Its caption must ask for right alignment.
    for (QTableView *view : {ping, trace}) {
        const QVariant align = view->model()->headerData(3, Qt::Horizontal, Qt::TextAlignmentRole);
        EXPECT_TRUE(align.value<Qt::Alignment>() & Qt::AlignRight);
    }
}

// At the window's first size the History pane's time labels are whole, and a status wider than
// its designed column widens it where the view has room.
TEST_F(MainWindow, AtTheFirstSizeLabelsAndStatusTextsAreWhole)
{
    showOn(form->TabSheet_Ping);
    // Lets the layout and the chart finish their pending work, so the labels read below are those
    // of the shown size.
    QCoreApplication::processEvents();
    QChart *graph = form->Panel_History->Chart->chart();
    ASSERT_TRUE(form->Panel_History->Chart->isVisible());
    int timeLabels = 0;
    int sideLabels = 0;
    // The scene lists lines and areas as well as labels. Items of neither text class leave text
    // empty and are skipped, as are hidden ones.
    for (QGraphicsItem *item : graph->scene()->items()) {
        QString text;
        if (const auto *rich = dynamic_cast<QGraphicsTextItem *>(item))
            text = rich->toPlainText();
        else if (const auto *simple = dynamic_cast<QGraphicsSimpleTextItem *>(item))
            text = simple->text();
        if (!item->isVisible() || text.isEmpty())
            continue;
        // The charts cut a label that does not fit with "...".
        EXPECT_FALSE(text.contains(QStringLiteral("...")) || text.contains(QChar(0x2026)))
            << "cut: " << text.toStdString();
        // The comparison counts as 0 or 1. A time label is known by its colon, as in "12:05".
        timeLabels += text.contains(u':');
        // A side label has at most three characters and starts with a digit: "100" counts, "12:05"
        // with its five characters does not. front needs a text that is not empty, which the check
        // above ensures.
        sideLabels += text.size() <= 3 && text.front().isDigit();
    }
    // Without these two minimums a chart with no labels at all would pass, since the loop would
    // find nothing cut.
    EXPECT_GE(timeLabels, 2) << "the time axis has labels";
    EXPECT_GE(sideLabels, 4) << "each side has labels";

    // Replaces the empty list with two hosts. The result of the first is put in by hand below, so
    // the test does not depend on the network.
    ParseInput({QStringLiteral("far = 198.18.1.13"), QStringLiteral("near = 127.0.0.1")},
               form->session().hosts());
    // A finished visit with one request that went bad. The failure code is also the status value,
    // and the model must turn 11003 into the text compared below.
    HostVisit unreachable;
    unreachable.requests = 1;
    unreachable.bad = 1;
    unreachable.failure = unreachable.statusValue = 11003;
    unreachable.status = HostVisit::Status::Failure;
    unreachable.verdict = HostVisit::Verdict::Bad;
    // The host addressed as 1 here is row 0 of the view's model below.
    form->session().hosts().publishVisit(1, unreachable);
    // The widening may come with queued events, so they are run before a width is read.
    QCoreApplication::processEvents();
    QTableView *view = form->TabSheet_Ping->ListView->tableView();
    const QString status = QStringLiteral("Destination host unreachable");
    // Checks first that the long text has arrived. The widths below would say nothing with another
    // status in the cell.
    ASSERT_EQ(view->model()->index(0, HostTableModel::StatusColumn).data().toString(), status);
    // The column must hold at least the text's own width in the view's font.
    EXPECT_GE(view->horizontalHeader()->sectionSize(HostTableModel::StatusColumn),
              view->fontMetrics().horizontalAdvance(status))
        << "the view is " << view->viewport()->width() << " wide";
    // length is the sum of all column widths. Staying within the viewport means the Status column
    // grew without forcing a horizontal scroll.
    EXPECT_LE(view->horizontalHeader()->length(), view->viewport()->width())
        << "only into the room the columns left";
}

TEST_F(MainWindow, PopupCaptionsNameTheSelectedRowAndStayWithoutOne)
{
    giveHosts();
    form->TabSheet_Ping->ListView->selectRow(0);
    // Called directly, without a mouse, to fill the captions from the selected row. The right
    // click test covers the way through the event.
    form->TabSheet_Ping->PopupMenuPopup();
    EXPECT_EQ(popupCaptions(),
              (QStringList{"Trace    localhost", "Trace    127.0.0.1", "-", "Open   \\\\localhost",
                           "Open   \\\\127.0.0.1", "-", "http://localhost", "http://127.0.0.1"}));
    EXPECT_EQ(form->TabSheet_Ping->PopupIPName, QStringLiteral("localhost"));
    EXPECT_EQ(form->TabSheet_Ping->PopupIPNumber, QStringLiteral("127.0.0.1"));

    form->TabSheet_Ping->ListView->selectRow(1);
    form->TabSheet_Ping->PopupMenuPopup();
    // A comment row has no number, so the captions by number end after their fixed part, while its
    // text goes into the captions by name unchanged.
    const QStringList comment{"Trace    ; servers & printers",   "Trace    ",   "-",
                              "Open   \\\\; servers & printers", "Open   \\\\", "-",
                              "http://; servers & printers",     "http://"};
    EXPECT_EQ(popupCaptions(), comment);
    EXPECT_EQ(form->TabSheet_Ping->PopupIPName, QStringLiteral("; servers & printers"));
    EXPECT_EQ(form->TabSheet_Ping->PopupIPNumber, QString());

    // With nothing selected the handler leaves captions, name and number as they were. The same
    // list is expected again, not the designed texts and not empty ones.
    form->TabSheet_Ping->ListView->clearSelection();
    form->TabSheet_Ping->PopupMenuPopup();
    EXPECT_EQ(popupCaptions(), comment);
    EXPECT_EQ(form->TabSheet_Ping->PopupIPName, QStringLiteral("; servers & printers"));

    // The row's number is the entry's, whichever columns the view shows.
    form->TabSheet_Ping->ListView->setColumns(HostTableModel::defaultColumns().mid(0, 1));
    // Only the first column is left in the view, yet the number must still be found. It therefore
    // cannot be read from the visible cells.
    form->TabSheet_Ping->ListView->selectRow(0);
    form->TabSheet_Ping->PopupMenuPopup();
    // Position 1 is the trace by number and position 7 the web address by number, the two ends of
    // the menu that use the hidden column.
    EXPECT_EQ(popupCaptions()[1], QStringLiteral("Trace    127.0.0.1"));
    EXPECT_EQ(popupCaptions()[7], QStringLiteral("http://127.0.0.1"));
    EXPECT_EQ(form->TabSheet_Ping->PopupIPNumber, QStringLiteral("127.0.0.1"));
}

TEST_F(MainWindow, ARightClickOnARowOpensTheMenuWithItsCaptions)
{
    giveHosts();
    showOn(form->TabSheet_Ping);
    QTableView *table = form->TabSheet_Ping->ListView->tableView();
    // The cell's rectangle is in viewport coordinates and needs a laid out view, hence the tab is
    // shown first.
    const QPoint pos = table->visualRect(table->model()->index(0, 1)).center();
    // Nothing else in this test selects a row, so the press has to do it before the menu is asked
    // for.
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, pos);
    // QTest's click sends only press and release. The context menu request normally comes from the
    // platform and is sent here by hand, with the position in both local and global coordinates.
    QContextMenuEvent click(QContextMenuEvent::Mouse, pos, table->viewport()->mapToGlobal(pos));
    QCoreApplication::sendEvent(table->viewport(), &click);
    EXPECT_TRUE(form->TabSheet_Ping->PopupMenu->isVisible());
    // The caption with the host's number shows that the texts were filled on the way to opening
    // the menu.
    EXPECT_EQ(form->TabSheet_Ping->TracebyIPNumber1->text(), QStringLiteral("Trace    127.0.0.1"));
    // An open popup would take the input, so it is closed before the window goes.
    form->TabSheet_Ping->PopupMenu->hide();
}

TEST_F(MainWindow, ExactlyOneViewStyleButtonIsDown)
{
    using Style = HostListView::ViewStyle;
    // Pairs each button with the style it must set, so the loops need no case of their own for a
    // button.
    const std::pair<QToolButton *, Style> buttons[] = {{form->ToolButton6, Style::Icon},
                                                       {form->ToolButton7, Style::SmallIcon},
                                                       {form->ToolButton8, Style::List},
                                                       {form->ToolButton9, Style::Report}};
    // Each button once, then each again while it is down: it stays down, the style stays.
    for (int round = 0; round < 2; ++round) {
        // In the second round the first click puts the button down and the second one meets it
        // already down. A plain checkable button would come up then and leave no style chosen.
        for (const auto &[pressed, style] : buttons) {
            pressed->click();
            if (round == 1)
                pressed->click();
            // Goes through the four buttons again to show that just the pressed one is down.
            for (const auto &[other, unused] : buttons)
                EXPECT_EQ(other->isChecked(), other == pressed)
                    << other->objectName().toStdString();
            EXPECT_EQ(form->TabSheet_Ping->ListView->viewStyle(), style);
        }
    }
}

TEST_F(MainWindow, GridLinesFollowTheButtonInBothViews)
{
    // The button starts up, so the first click must turn the lines on in both lists and the second
    // must turn them off again.
    form->ToolButton5->click();
    EXPECT_TRUE(form->ToolButton5->isChecked());
    EXPECT_TRUE(form->TabSheet_Ping->ListView->gridLines());
    EXPECT_TRUE(form->TabSheet_Trace->ListView_Trace->showGrid());
    form->ToolButton5->click();
    EXPECT_FALSE(form->ToolButton5->isChecked());
    EXPECT_FALSE(form->TabSheet_Ping->ListView->gridLines());
    EXPECT_FALSE(form->TabSheet_Trace->ListView_Trace->showGrid());
}

TEST_F(MainWindow, ClearEmptiesTheThreeOutputPanes)
{
    // These two panes are empty at the start. They get a line each, otherwise their check after
    // Clear would pass without Clear doing anything.
    form->TabSheet_Output->RichEdit_Output1->appendPlainText(
        QStringLiteral("Start ... \\\\localhost"));
    form->TabSheet_Output->RichEdit_Output2->appendPlainText(QStringLiteral("localhost"));
    // The first pane already has its three start lines; this makes sure there is something to
    // clear.
    ASSERT_FALSE(form->TabSheet_Output->RichEdit_Output->toPlainText().isEmpty());
    form->TabSheet_Output->Button6->click();
    for (QPlainTextEdit *pane :
         {form->TabSheet_Output->RichEdit_Output, form->TabSheet_Output->RichEdit_Output1,
          form->TabSheet_Output->RichEdit_Output2})
        EXPECT_TRUE(pane->toPlainText().isEmpty()) << pane->objectName().toStdString();
}

TEST_F(MainWindow, HomePageHelpAndVersionCheckGoToTheDesktop)
{
    const std::pair<QAbstractButton *, QString> cases[] = {
        {form->ToolButton11, QStringLiteral("http://www.vexmar.invalid/")},
        {form->ToolButton13, folder.path() + QStringLiteral("/Vexmar.html")},
        {form->TabSheet_Setup->Button_NewVersion,
         QStringLiteral("http://www.vexmar.invalid/check/vexmar.php3?version=0.97")},
    };
    for (const auto &[command, target] : cases) {
        command->click();
        // The target is handed over outside the click, so the record is read only after the
        // workers are done.
        EXPECT_TRUE(TestSupport::waitForWorkers());
        // The list must hold this target alone, which also shows that one click opens one thing.
        EXPECT_EQ(takeOpened(), QStringList{target});
    }
}

// The manual that comes with the program is opened wherever it was found.
TEST_F(MainWindow, HelpOpensTheManualBesideTheProgram)
{
    // An empty file is enough, since only its path is compared. The test before this one asks for
    // the same path with no file there.
    QFile manual(folder.filePath(QStringLiteral("Vexmar.html")));
    ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
    manual.close();
    form->ToolButton13->click();
    EXPECT_TRUE(TestSupport::waitForWorkers());
    EXPECT_EQ(takeOpened(), QStringList{manual.fileName()});
}

// Where the desktop cannot open the manual (no browser, no opener), a message box tells the
// user where the manual is; where it can, nothing more is shown.
TEST_F(MainWindow, HelpWithoutABrowserSaysWhereTheManualIs)
{
    const QString manual = folder.filePath(QStringLiteral("Vexmar.html"));
    // Searches anew on each call, because the box appears some time after the click and is gone
    // again by the next round.
    const auto boxes = [this] {
        return form->findChildren<QMessageBox *>(QStringLiteral("ManualNotOpened"));
    };
    struct Case
    {
        const char *name;
        // Result the opener is made to report. In this table 42 stands for a success, 31 and 2 for
        // failures.
        int code;
        // Whether the user must be told by a message box.
        bool told;
    };
    for (const Case &c : {Case{"opened", 42, false}, Case{"no program for it", 31, true},
                          Case{"no opener at all", 2, true}}) {
        SCOPED_TRACE(c.name);
        openerCode = c.code;
        form->ToolButton13->click();
        EXPECT_TRUE(TestSupport::waitForWorkers());
        EXPECT_EQ(takeOpened(), QStringList{manual});
        // A box that is expected gets up to 5000 ms and ends the wait when it appears. For one
        // that must not come, the full 200 ms pass, since absence shows only by waiting. The count
        // below decides, so the result is not looked at here.
        TestSupport::pumpUntil([&] { return !boxes().isEmpty(); }, c.told ? 5000 : 200);
        const QList<QMessageBox *> shown = boxes();
        // Checked before shown[0] is used, and a second box for one click would fail here as well.
        ASSERT_EQ(shown.size(), c.told ? 1 : 0);
        if (!c.told)
            continue;
        EXPECT_TRUE(shown[0]->isVisible());
        EXPECT_TRUE(shown[0]->text().contains(manual)) << shown[0]->text().toStdString();
        // Becomes null when the box is deleted, so the wait below can ask for it even if closing
        // has already destroyed it. A box left over would be counted in the next round.
        const QPointer<QMessageBox> box = shown[0];
        box->accept();
        EXPECT_TRUE(TestSupport::pumpUntil([&] { return !box || !box->isVisible(); }));
        delete box; // what its close would delete at the event loop's next turn
    }
}

// Each command of the tool bar answers the desktop's keys wherever the focus is, as its
// button's click; Quit closes the window as its close box does.
TEST_F(MainWindow, TheDesktopsKeysRunTheToolBarsCommands)
{
    // Stands in for the file and question dialogs, which would wait for a user, and records what
    // it was asked.
    ScriptedDialogs dialogs;
    form->TabSheet_Input->document().setDialogs(dialogs);
    showOn(form->TabSheet_Setup);
    // The keys start from a number field on another tab, the place where a shortcut bound to the
    // Input tab alone would fail.
    form->TabSheet_Setup->RxSpinEdit_Bytes->setFocus();
    // Sends the first chord of the platform's binding to whichever widget has the focus at that
    // moment, since the commands move the focus. A failed ASSERT here leaves only the lambda.
    const auto press = [](const QKeySequence &keys) {
        ASSERT_FALSE(keys.isEmpty());
        QTest::keyClick(QApplication::focusWidget(), keys[0].key(), keys[0].keyboardModifiers());
    };

    // Puts unsaved text into the editor, without which New would have nothing to ask about.
    form->TabSheet_Input->RichEdit_Input->setPlainText(QStringLiteral("127.0.0.1"));
    // One answer for the one question expected: do not keep the text.
    dialogs.answers = {DocumentDialogs::Answer::No};
    press(QKeySequence::New);
    EXPECT_EQ(dialogs.questions.size(), 1) << "New asked about the edits";
    EXPECT_TRUE(form->TabSheet_Input->RichEdit_Input->toPlainText().isEmpty());
    EXPECT_EQ(form->PageControl->currentWidget(), form->TabSheet_Input);
    press(QKeySequence::Open);
    // The list has no file yet, so both Open and Save start from the name noname.IP.
    EXPECT_EQ(dialogs.openedIn, QStringList{QStringLiteral("noname.IP")});
    press(QKeySequence::Save);
    EXPECT_EQ(dialogs.savedFrom, QStringList{QStringLiteral("noname.IP")});
    press(QKeySequence::HelpContents);
    EXPECT_TRUE(TestSupport::waitForWorkers());
    EXPECT_EQ(takeOpened(), QStringList{folder.filePath(QStringLiteral("Vexmar.html"))});
    // Makes sure that the window is still open, so its closing below is due to the next key.
    EXPECT_TRUE(form->isVisible());
    // Written out because not every platform has a standard key for Quit; press would then be
    // given an empty sequence.
    press(QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("Vexmar.INI"))))
        << "closed as by its close box, which writes the settings";
}

TEST_F(MainWindow, AboutShowsTheAboutBoxModally)
{
    TForm_About about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    // The box can be checked before it is shown, as its logo and text are there once it is
    // constructed.
    EXPECT_EQ(about.Image_Logo->pixmap().size(), QSize(324, 310));
    EXPECT_TRUE(about.Memo1->isReadOnly());
    EXPECT_FALSE(about.Memo1->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(about.Memo1->toPlainText().contains(QStringLiteral("Vexmar")));
    EXPECT_TRUE(about.Memo1->toPlainText().contains(QStringLiteral("0.97")));
    EXPECT_FALSE(about.isVisible());

    // The window is given this box, so the test can look at the very one that the button shows.
    form->Form_About = &about;
    bool shownModal = false;
    // Has to be queued before the click. The click returns only when the modal box is closed, so
    // this runs inside the box's own event loop, notes the state and closes it. Without it the
    // test would hang.
    QTimer::singleShot(0, &about, [&] {
        shownModal = about.isVisible() && QApplication::activeModalWidget() == &about;
        about.close();
    });
    // Returns after the box has closed, so both results can be read at once.
    form->ToolButton12->click();
    EXPECT_TRUE(shownModal);
    EXPECT_FALSE(about.isVisible());
}

TEST_F(MainWindow, EnterPressesTraceAndEscTheShownCancelButton)
{
    showOn(form->TabSheet_Trace);
    // The spies count clicks of the three buttons. The counts run on through the whole test, so a
    // later value includes the earlier presses.
    QSignalSpy trace(form->TabSheet_Trace->Button_Trace, &QPushButton::clicked);
    QSignalSpy traceCancel(form->TabSheet_Trace->Button_TraceCancel, &QPushButton::clicked);
    QSignalSpy genCancel(form->TabSheet_Gen->Button7, &QPushButton::clicked);

    form->TabSheet_Trace->Edit_Trace->setFocus();
    // The key goes to the widget that really has the focus, which for an editable combo box can be
    // its inner line edit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(trace.count(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(traceCancel.count(), 0) << "Cancel is disabled";

    // Enabled by hand, so the check does not depend on a trace being under way.
    form->TabSheet_Trace->Button_TraceCancel->setEnabled(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(traceCancel.count(), 1);
    // With the focus on Cancel, Enter belongs to that button: its count goes from 1 to 2 and the
    // count of Trace stays at 1.
    form->TabSheet_Trace->Button_TraceCancel->setFocus();
    QTest::keyClick(form->TabSheet_Trace->Button_TraceCancel, Qt::Key_Enter);
    EXPECT_EQ(traceCancel.count(), 2) << "a focused button takes Enter";
    EXPECT_EQ(trace.count(), 1);

    // On another tab Enter presses nothing; Esc presses the generator's Cancel while shown.
    showOn(form->TabSheet_Gen);
    form->TabSheet_Gen->RxSpinEdit1->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(trace.count(), 1);
    // The generator's Cancel is still hidden, so Esc has nothing to press.
    EXPECT_EQ(genCancel.count(), 0);
    form->TabSheet_Gen->Button7->show();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(genCancel.count(), 1);
    // The trace tab's Cancel is still enabled but its tab is not shown, so Esc must not reach it.
    EXPECT_EQ(traceCancel.count(), 2);
}

// The Tab key's way through each tab, by control names.
TEST_F(MainWindow, TheTabKeyFollowsTheDesignedOrder)
{
    struct Case
    {
        QWidget *tab;
        // Object names in the order in which Tab must visit them, beginning with the control that
        // gets the focus first.
        QStringList order;
    };
    // Tab passes over disabled and hidden controls. These three are made reachable, so their place
    // in the order is checked too.
    form->TabSheet_Ping->Button_CancelDNS->setEnabled(true);
    form->TabSheet_Trace->Button_TraceCancel->setEnabled(true);
    form->TabSheet_Gen->Button7->show();
    const Case cases[] = {
        {form->TabSheet_Ping,
         {"ListView", "CheckBox_Ping", "Button_1Ping", "Button_PingToInput", "Button_DNS",
          "Button_RevDNS", "Button_CancelDNS"}},
        {form->TabSheet_Input, {"RichEdit_Input", "Button5"}},
        {form->TabSheet_Output,
         {"RichEdit_Output", "RichEdit_Output1", "RichEdit_Output2", "Button6"}},
        {form->TabSheet_Gen,
         {"RxSpinEdit1", "RxSpinEdit2", "RxSpinEdit3", "RxSpinEdit4", "RxSpinEdit5", "RxSpinEdit6",
          "ComboBox_Mask", "Button_Mask", "Button1", "Button2", "Button3", "Button4", "Button7"}},
        {form->TabSheet_Setup,
         {"RxSpinEdit_Bytes", "RxSpinEdit_TimeOut", "RxSpinEdit_Per", "RxSpinEdit_PerBad",
          "RxSlider_Status", "RxSpinEdit_Threads", "CheckBox_Nonstop", "RxSpinEdit_Wait",
          "CheckBox_PreferIPv6", "Button_NewVersion"}},
        {form->TabSheet_Trace,
         {"Edit_Trace", "Button_Trace", "Button_TraceCancel", "ListView_Trace"}},
    };
    // Showing the tab comes first, because a control on a hidden tab cannot take the focus.
    for (const Case &c : cases) {
        showOn(c.tab);
        QWidget *first = form->findChild<QWidget *>(c.order.first());
        // Focus arrives with the reason a Tab press would give, as if the user had come from the
        // control before.
        first->setFocus(Qt::TabFocusReason);
        QStringList visited;
        // Notes the holder first and then presses Tab, so the list begins with the starting
        // control and the last press has no effect on it.
        for (int i = 0; i < c.order.size(); ++i) {
            // Climbs from the widget with the focus to the nearest parent named in the order: the
            // inner editor of RxSpinEdit1 counts as RxSpinEdit1.
            QWidget *focus = QApplication::focusWidget();
            // The named control that holds the focus (spin edits and combos pass it inside).
            while (focus && !c.order.contains(focus->objectName()))
                focus = focus->parentWidget();
            // A focus outside the listed controls is noted as "<elsewhere>", so the failure shows
            // at which step the way was left.
            visited.append(focus ? focus->objectName() : QStringLiteral("<elsewhere>"));
            // In RichEdit_Input this key must move on to Button5 and not put a tab character into
            // the text.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        EXPECT_EQ(visited, c.order);
    }
}

TEST_F(MainWindow, ControlsWithoutTextOfTheirOwnHaveAccessibleNames)
{
    // Controls a screen reader could not name by a text of their own: lists, editors, number
    // fields, pictures and status bars, with some tool buttons and the route controls.
    const char *const names[] = {"ListView",        "ListView_Trace",    "RichEdit_Input",
                                 "RichEdit_Output", "RichEdit_Output1",  "RichEdit_Output2",
                                 "RichEdit_Gen",    "RxSpinEdit1",       "RxSpinEdit2",
                                 "RxSpinEdit3",     "RxSpinEdit4",       "RxSpinEdit5",
                                 "RxSpinEdit6",     "ComboBox_Mask",     "Edit_Trace",
                                 "Edit_File",       "RxSpinEdit_Bytes",  "RxSpinEdit_TimeOut",
                                 "RxSpinEdit_Per",  "RxSpinEdit_PerBad", "RxSpinEdit_Threads",
                                 "RxSpinEdit_Wait", "RxSlider_Status",   "Image1",
                                 "Image2",          "StatusBar_Ping",    "StatusBar_Input",
                                 "StatusBar_Gen",   "StatusBar_Trace",   "ToolButton1",
                                 "ToolButton9",     "ToolButton13",      "SpinBox_RouteInterval",
                                 "ListView_Route",  "ChartView_Route"};
    for (const char *name : names) {
        auto *widget = form->findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(widget, nullptr) << name;
        // Trimmed, so a name made of blanks counts as missing.
        EXPECT_FALSE(widget->accessibleName().trimmed().isEmpty()) << name;
    }
    // The label beside the field reads "Timeout  [ms]" with two blanks. The accessible name has
    // one, so it is not a plain copy of the label.
    EXPECT_EQ(form->TabSheet_Setup->RxSpinEdit_TimeOut->accessibleName(),
              QStringLiteral("Timeout [ms]"));
}

// With the desktop's font no text of a control is cut: every button, box, label and panel
// is at least as large as its text needs, on every tab.
TEST_F(MainWindow, NoTextIsCut)
{
    // Hidden controls are passed over below, so the generator's Cancel is shown to be measured
    // with the others.
    form->TabSheet_Gen->Button7->show();
    for (int i = 0; i < form->PageControl->count(); ++i) {
        // Sizes are final only once a tab has been laid out, and the visibility check below needs
        // the tab on screen.
        showOn(form->PageControl->widget(i));
        const QList<QWidget *> widgets = form->PageControl->widget(i)->findChildren<QWidget *>();
        for (QWidget *widget : widgets) {
            // Check boxes and tool buttons are covered too, since they derive from
            // QAbstractButton.
            const bool hasText = qobject_cast<QAbstractButton *>(widget) ||
                                 qobject_cast<QLabel *>(widget) ||
                                 qobject_cast<QGroupBox *>(widget);
            if (!hasText || !widget->isVisible())
                continue;
            // The size hint follows the font in use, so the result depends on the desktop on which
            // the test runs. A control given a fixed size is the likely one to fail with a larger
            // font.
            const QSize need = widget->sizeHint();
            EXPECT_GE(widget->width(), need.width()) << widget->objectName().toStdString();
            EXPECT_GE(widget->height(), need.height()) << widget->objectName().toStdString();
        }
    }
}

} // namespace
