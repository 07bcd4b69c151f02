// The main window's layout: the tool bar, the six tabs, the status bars and the context menu.
// Sizes are the designed ones at least; layouts let a control grow where the desktop font
// needs more room, so that no text is cut.
#include "app/Pictures.h"
#include "app/TForm_Main.h"
#include "common/ui/ColumnLayout.h"
#include "common/ui/EditableCombo.h"
#include "common/ui/PanelBar.h"
#include "common/ui/PlainTextEditor.h"
#include "common/ui/RxSlider.h"
#include "common/ui/RxSpinEdit.h"
#include "common/ui/ToolSeparator.h"
#include "generator/AddressRange.h"
#include "iplist/ui/HostListView.h"
#include "trace/TraceRowModel.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace {

// Names the widget and returns the same pointer with its own type, so that one expression can
// create, name and store it. The name is what findChild and style sheets look a control up by, so
// renaming one here can break such a lookup without a compile error.
template <class Widget> Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The width and the 25 pixels are minimums, not fixed sizes, so a layout can still widen the
// button for a longer text or a larger font. Callers that pass no width get 70.
QPushButton *button(QWidget *parent, const char *name, const QString &text, int width = 70)
{
    auto *result = named(new QPushButton(text, parent), name);
    result->setMinimumSize(width, 25);
    return result;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, bool bold = false)
{
    auto *result = named(new QLabel(text, parent), name);
    if (bold) {
        // The label's own font is copied, changed and set back, so that only the weight differs
        // and family and size still follow the desktop.
        QFont font = result->font();
        font.setBold(true);
        result->setFont(font);
    }
    return result;
}

// One row of a spin edit's design, filled by position. {"RxSpinEdit_Bytes", 8, 128, 8, 32, 4}
// means from 8 to 128 in steps of 8, starting at 32, with a maximum length of 4. The five numbers
// are plain ints, so two of them swapped would still compile.
struct SpinDesign
{
    const char *name;
    int minimum, maximum, step, value, maxLength;
};

RxSpinEdit *spin(QWidget *parent, const SpinDesign &design, int width, const QString &role)
{
    auto *result = named(new RxSpinEdit(parent), design.name);
    // The range goes in before the value. A Qt spin box cuts a value to the range it has at that
    // moment, 0 to 99 by default, so a start of 192 or 1000 set first would not survive.
    result->setRange(design.minimum, design.maximum);
    result->setSingleStep(design.step);
    result->setValue(design.value);
    result->setMaxLength(design.maxLength);
    result->setMinimumWidth(width);
    result->setAccessibleName(role);
    return result;
}

// The two flags give three kinds of pane: the input list is editable and unwrapped, the main
// output and the generated addresses are read-only and unwrapped, and the two narrow logs are
// read-only and wrapped.
QPlainTextEdit *pane(QWidget *parent, const char *name, bool readOnly, bool wrap,
                     const QString &role)
{
    auto *result = named(new PlainTextEditor(parent), name);
    result->setReadOnly(readOnly);
    // Nobody undoes in a pane only the program writes; its undo history would keep a copy of
    // every append and make appends slower as the pane grows.
    if (readOnly)
        result->document()->setUndoRedoEnabled(false);
    result->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Tab moves the focus on instead of typing a tab character. Without this the keyboard could
    // not leave the editable input list by Tab, and the order set by chainTabOrder would end
    // there.
    result->setTabChangesFocus(true);
    result->setAccessibleName(role);
    return result;
}

QFrame *frame(QWidget *parent, const char *name, int height, int shape)
{
    auto *result = named(new QFrame(parent), name);
    // The shape argument is a frame shape combined with a shadow, such as Box with Sunken, or
    // NoFrame for a panel that only groups its controls.
    result->setFrameStyle(shape);
    result->setMinimumHeight(height);
    // With a fixed vertical policy the frame keeps the height its layout asks for, at least the
    // given minimum. The spare height of the page then goes to the table or text pane that was
    // added with a stretch of 1.
    result->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return result;
}

PanelBar *panelBar(QWidget *parent, const char *name, const QString &role)
{
    auto *result = named(new PanelBar(parent), name);
    result->setAccessibleName(role);
    return result;
}

QComboBox *combo(QWidget *parent, const char *name, int width, const QString &role)
{
    auto *result = named(new EditableCombo(parent), name);
    // The combo must be editable before a caller uses setEditText, which does nothing on a combo
    // without an edit field. Both the mask and the trace destination set their text right after
    // this.
    result->setEditable(true);
    // The owners keep the drop-down items themselves; Enter must not add to them.
    result->setInsertPolicy(QComboBox::NoInsert);
    result->setMinimumWidth(width);
    result->setAccessibleName(role);
    return result;
}

// A model of no rows that shows columns: their number, captions and alignment.
void showColumnsOn(QStandardItemModel *model, const ColumnSet &columns)
{
    // The column count comes first, because a standard item model refuses header data for a column
    // it does not have yet.
    model->setColumnCount(static_cast<int>(columns.size()));
    for (int i = 0; i < columns.size(); ++i) {
        model->setHeaderData(i, Qt::Horizontal, columns[i].Caption);
        // The variant stays invalid for any alignment other than right or center. Setting it then
        // removes an alignment left by an earlier column set, and the header falls back to its own
        // default. This matters because the function is run again on the same model when the
        // columns change.
        QVariant alignment;
        if (columns[i].Alignment == ColumnInfo::Align::Right)
            alignment = QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        else if (columns[i].Alignment == ColumnInfo::Align::Center)
            alignment = QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
        model->setHeaderData(i, Qt::Horizontal, alignment, Qt::TextAlignmentRole);
    }
}

// Creating the layout with the page as its parent installs it there, so this may be called only
// once for a page: Qt refuses a second layout. Margins and spacing are zero, so the parts of a tab
// touch each other and the page's edges.
QVBoxLayout *pageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Links the widgets pairwise: for A, B, C it sets B after A, then C after B. The pairs have to be
// set in this order, since each one builds on the place the previous one gave. The builders call
// it at their end, when every pointer in the list has been filled.
void chainTabOrder(std::initializer_list<QWidget *> order)
{
    QWidget *previous = nullptr;
    for (QWidget *widget : order) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

} // namespace

// Static, so the designed columns can be had without a window. Only the time column names an
// alignment: right, so that the digits of the milliseconds line up.
ColumnSet TForm_Main::designColumnsPing()
{
    return {designColumn("IP Name", 120, 20), designColumn("IP Number", 100, 20),
            designColumn("Status", 45, 20),
            designColumn("Time [ms]", 60, 20, ColumnInfo::Align::Right),
            designColumn("Description", 100, 10)};
}

// Taken from the trace's row model rather than listed again, so the headers shown before the first
// trace and those of the model itself come from one place.
ColumnSet TForm_Main::designColumnsTrace()
{
    return TraceRowModel::designColumns();
}

// Has to run before the tool bar, the tabs and the context menu are built, since they copy their
// icons out of these lists. They read with value(), which returns an empty icon for an index
// outside the list, so a wrong order or a missing picture shows as a blank button and not as an
// error.
void TForm_Main::buildImageLists()
{
    ImageList_Menu = Pictures::menuImages();
    ImageListSmall = Pictures::smallRowImages();
    ImageListBig = Pictures::bigRowImages();
    setWindowIcon(QIcon(Pictures::rowImage(Pictures::Good, 32)));
}

// Builds the bar from a table: each row makes one button or separator, and its pointer is stored
// in the window's public member of the same name.
void TForm_Main::buildToolBar()
{
    ToolBar = named(new QToolBar(this), "ToolBar");
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar->setMinimumHeight(29);
    ToolBar->setStyleSheet(QStringLiteral("QToolBar { spacing: 0px; }"));
    // The bar is always there: no menu to hide it.
    ToolBar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar);

    // The member field is the address of the window's own pointer, so the loop can fill
    // ToolButton1 and the others without naming each one.
    struct Design
    {
        QToolButton **member;
        const char *name;
        const char *hint;
        int image; // -1: a separator
        bool check;
    };
    // The order of the rows is the order on the bar, which is why Help, ToolButton13, stands
    // before About, ToolButton12. The image numbers index ImageList_Menu, which the tab captions
    // and the context menu share, so a picture inserted in the middle of that list shifts the
    // icons of all three.
    const Design buttons[] = {
        {&ToolButton1, "ToolButton1", "New IP address list", 0, false},
        {&ToolButton2, "ToolButton2", "Open IP address list ...", 1, false},
        {&ToolButton3, "ToolButton3", "Save IP address list in Input table ...", 2, false},
        {&ToolButton4, "ToolButton4", "", -1, false},
        {&ToolButton5, "ToolButton5", "Grid lines", 3, true},
        {&ToolButton6, "ToolButton6", "Big icon", 4, true},
        {&ToolButton7, "ToolButton7", "Small icon", 5, true},
        {&ToolButton8, "ToolButton8", "List", 6, true},
        {&ToolButton9, "ToolButton9", "Detail", 7, true},
        {&ToolButton10, "ToolButton10", "", -1, false},
        {&ToolButton11, "ToolButton11", "WWW Home Page ...", 8, false},
        {&ToolButton13, "ToolButton13", "Help ...", 15, false},
        {&ToolButton12, "ToolButton12", "About ...", 9, false},
    };
    for (const Design &design : buttons) {
        QToolButton *tool = nullptr;
        // A negative image selects a separator, which gets no icon, hint or check state. It is
        // still named, added and stored like the others, so its member pointer is valid too.
        if (design.image < 0) {
            tool = new ToolSeparator(ToolBar);
        } else {
            tool = new QToolButton(ToolBar);
            tool->setIcon(ImageList_Menu.value(design.image));
            tool->setToolTip(QLatin1String(design.hint));
            tool->setAccessibleName(QLatin1String(design.hint));
            tool->setCheckable(design.check);
            tool->setAutoRaise(true);
            tool->setMinimumSize(23, 22);
            // A click on the bar leaves the keyboard focus where it was, for example in the input
            // list, and Tab does not stop at the tool buttons.
            tool->setFocusPolicy(Qt::NoFocus);
        }
        tool->setObjectName(QLatin1String(design.name));
        // The tool bar takes ownership of the button and wraps it in an action. To hide a button
        // later, that action has to be hidden, since the bar's layout goes by the action and not
        // by the button.
        ToolBar->addWidget(tool);
        *design.member = tool;
    }

    // Exactly one style is down; an exclusive group does not let the down one rise.
    m_viewStyles = new QButtonGroup(this);
    m_viewStyles->setExclusive(true);
    for (QToolButton *style : {ToolButton6, ToolButton7, ToolButton8, ToolButton9})
        m_viewStyles->addButton(style);
    // Detail is the style at start. Checking a button from code emits toggled but not clicked, and
    // connectHandlers listens to clicked, so this only sets the look of the bar and runs no
    // handler.
    ToolButton9->setChecked(true);
}

// Works in two passes: first the six empty pages are created and stored in their members, then
// each builder fills its own page. The builders take their TabSheet pointer as given, so none of
// them may run before the loop has ended.
void TForm_Main::buildPageControl()
{
    PageControl = named(new QTabWidget(this), "PageControl");
    // When the window is too narrow for all six captions, the tab bar shows scroll arrows instead
    // of forcing the window to stay wide.
    PageControl->setUsesScrollButtons(true);
    PageControl->setIconSize(QSize(16, 16));
    setCentralWidget(PageControl);

    struct Design
    {
        QWidget **member;
        const char *name;
        const char *caption;
        int image;
    };
    // The row order is the order of the tabs. The first one added, Ping, becomes the current page
    // until another is selected.
    const Design tabs[] = {
        {&TabSheet_Ping, "TabSheet_Ping", "Ping", 11},
        {&TabSheet_Input, "TabSheet_Input", "Input", 12},
        {&TabSheet_Output, "TabSheet_Output", "Output", 12},
        {&TabSheet_Gen, "TabSheet_Gen", "IP Generator", 14},
        {&TabSheet_Setup, "TabSheet_Setup", "Setup", 13},
        {&TabSheet_Trace, "TabSheet_Trace", "Trace", 16},
    };
    for (const Design &design : tabs) {
        QWidget *page = named(new QWidget(PageControl), design.name);
        PageControl->addTab(page, ImageList_Menu.value(design.image),
                            QLatin1String(design.caption));
        *design.member = page;
    }
    buildPingTab();
    buildInputTab();
    buildOutputTab();
    buildGenTab();
    buildSetupTab();
    buildTraceTab();
}

// From top to bottom: the host table with all the spare height, the row of run and lookup
// controls, and the status bar. The table takes the row pictures here, so buildImageLists must
// have filled both lists before.
void TForm_Main::buildPingTab()
{
    QVBoxLayout *page = pageLayout(TabSheet_Ping);

    ListView = named(new HostListView(TabSheet_Ping), "ListView");
    ListView->setAccessibleName(QStringLiteral("Ping table"));
    ListView->setImageLists(ImageListSmall, ImageListBig);
    page->addWidget(ListView, 1);

    Panel3 = frame(TabSheet_Ping, "Panel3", 35, QFrame::Panel | QFrame::Sunken);
    CheckBox_Ping = named(new QCheckBox(QStringLiteral("Pinging"), Panel3), "CheckBox_Ping");
    QFont bold = CheckBox_Ping->font();
    bold.setBold(true);
    CheckBox_Ping->setFont(bold);
    CheckBox_Ping->setMinimumSize(65, 17);
    Button_1Ping = button(Panel3, "Button_1Ping", QStringLiteral("1 x Ping"), 65);
    Button_PingToInput = button(Panel3, "Button_PingToInput", QStringLiteral(">> Input  "), 65);
    Button_DNS = button(Panel3, "Button_DNS", QStringLiteral("DNS"), 65);
    Button_RevDNS = button(Panel3, "Button_RevDNS", QStringLiteral("RevDNS"), 65);
    Button_CancelDNS = button(Panel3, "Button_CancelDNS", QStringLiteral("Cancel DNS"), 65);
    // No lookup runs yet, so there is nothing to cancel at start.
    Button_CancelDNS->setEnabled(false);
    auto *row = new QHBoxLayout(Panel3);
    row->setContentsMargins(6, 3, 6, 3);
    // The layout's own spacing is zero so that the spacers below give the exact gaps: 7 between
    // controls of one group and 31 between groups.
    row->setSpacing(0);
    // The gaps of the design: the run controls, the list's copy, the lookups.
    row->addWidget(CheckBox_Ping);
    row->addSpacing(7);
    row->addWidget(Button_1Ping);
    row->addSpacing(31);
    row->addWidget(Button_PingToInput);
    row->addSpacing(31);
    row->addWidget(Button_DNS);
    row->addSpacing(7);
    row->addWidget(Button_RevDNS);
    row->addSpacing(7);
    row->addWidget(Button_CancelDNS);
    row->addStretch(1);
    page->addWidget(Panel3);

    StatusBar_Ping = panelBar(TabSheet_Ping, "StatusBar_Ping", QStringLiteral("Ping status"));
    using B = PanelBar::Bevel;
    // Seven panels, added in order: the captions are at positions 0, 2 and 4, their counts at 1, 3
    // and 5, and an empty panel at 6. A panel inserted in between would move the positions of all
    // that follow.
    StatusBar_Ping->addPanel(30, Qt::AlignRight, B::None, QStringLiteral("IP:"));
    StatusBar_Ping->addPanel(60, Qt::AlignHCenter, B::Lowered, QStringLiteral("0"));
    StatusBar_Ping->addPanel(50, Qt::AlignRight, B::None, QStringLiteral("Threads:"));
    StatusBar_Ping->addPanel(60, Qt::AlignHCenter, B::Lowered, QStringLiteral("0"));
    StatusBar_Ping->addPanel(45, Qt::AlignHCenter, B::None, QStringLiteral("Pings:"));
    StatusBar_Ping->addPanel(70, Qt::AlignHCenter, B::Lowered, QStringLiteral("0"));
    StatusBar_Ping->addPanel(0, Qt::AlignLeft, B::Lowered);
    page->addWidget(StatusBar_Ping);

    // Follows the order on the screen. Cancel DNS has its place in the chain although it starts
    // disabled: Qt passes over a disabled widget and stops at it again once it is enabled.
    chainTabOrder({ListView, CheckBox_Ping, Button_1Ping, Button_PingToInput, Button_DNS,
                   Button_RevDNS, Button_CancelDNS});
}

// The list is an editable pane without wrapping, so that a long entry stays one line on the
// screen. Below it are the button that sends the list to the Ping tab, with examples of the line
// forms, and the status bar.
void TForm_Main::buildInputTab()
{
    QVBoxLayout *page = pageLayout(TabSheet_Input);
    RichEdit_Input =
        pane(TabSheet_Input, "RichEdit_Input", false, false, QStringLiteral("Input list"));
    page->addWidget(RichEdit_Input, 1);

    Panel1 = frame(TabSheet_Input, "Panel1", 65, QFrame::NoFrame);
    Button5 = button(Panel1, "Button5", QStringLiteral(">> Ping  "), 75);
    Label8 =
        label(Panel1, "Label8",
              QStringLiteral("Example1:  ; delimiter info\n"
                             "Example2:  localhost = 127.0.0.1 ; this local computer description\n"
                             "Example3:  localhost\n"
                             "Example4:  127.0.0.1"));
    // The minimum holds the four example lines at the designed size; a larger font can make the
    // label grow, and the frame grows with it.
    Label8->setMinimumSize(305, 52);
    Label8->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(16, 5, 6, 2);
    row->setSpacing(0);
    row->addWidget(Button5, 0, Qt::AlignTop);
    row->addSpacing(45);
    row->addWidget(Label8, 0, Qt::AlignTop);
    row->addStretch(1);
    page->addWidget(Panel1);

    StatusBar_Input = panelBar(TabSheet_Input, "StatusBar_Input", QStringLiteral("Input status"));
    StatusBar_Input->addPanel(60, Qt::AlignHCenter, PanelBar::Bevel::Lowered,
                              QStringLiteral("1:1"));
    StatusBar_Input->addPanel(70, Qt::AlignLeft, PanelBar::Bevel::Lowered);
    StatusBar_Input->addPanel(70, Qt::AlignLeft, PanelBar::Bevel::Lowered,
                              QStringLiteral("Insert"));
    page->addWidget(StatusBar_Input);

    chainTabOrder({RichEdit_Input, Button5});
}

// Three read-only panes stand side by side above the Clear button. All of them are made by pane()
// with undo switched off, since they are filled by appending.
void TForm_Main::buildOutputTab()
{
    QVBoxLayout *page = pageLayout(TabSheet_Output);
    RichEdit_Output =
        pane(TabSheet_Output, "RichEdit_Output", true, false, QStringLiteral("Output"));
    RichEdit_Output1 =
        pane(TabSheet_Output, "RichEdit_Output1", true, true, QStringLiteral("Shell log"));
    RichEdit_Output2 =
        pane(TabSheet_Output, "RichEdit_Output2", true, true, QStringLiteral("Trace lookups"));
    // The two logs keep a fixed width, so whatever the window gains goes to the main output beside
    // them. They wrap their lines because 240 pixels are too narrow for most messages to be read
    // otherwise.
    RichEdit_Output1->setFixedWidth(240);
    RichEdit_Output2->setFixedWidth(240);
    auto *panes = new QHBoxLayout;
    panes->setSpacing(0);
    panes->addWidget(RichEdit_Output, 1);
    panes->addWidget(RichEdit_Output1);
    panes->addWidget(RichEdit_Output2);
    // The row was created without a parent, and adding it here hands it to the page's layout. The
    // panes themselves are children of the tab page from the start, so they are not tied to the
    // row's life.
    page->addLayout(panes, 1);

    Panel2 = frame(TabSheet_Output, "Panel2", 48, QFrame::NoFrame);
    Button6 = button(Panel2, "Button6", QStringLiteral("Clear"), 75);
    auto *row = new QHBoxLayout(Panel2);
    row->setContentsMargins(16, 12, 6, 6);
    row->addWidget(Button6, 0, Qt::AlignTop);
    row->addStretch(1);
    page->addWidget(Panel2);

    chainTabOrder({RichEdit_Output, RichEdit_Output1, RichEdit_Output2, Button6});
}

// The end address has fields for octets 3 and 4 only, while the start has all four. The frame with
// these fields, the mask and the buttons stands above the list of generated addresses, which takes
// the spare height.
void TForm_Main::buildGenTab()
{
    QVBoxLayout *page = pageLayout(TabSheet_Gen);
    Bevel2 = frame(TabSheet_Gen, "Bevel2", 105, QFrame::Box | QFrame::Sunken);

    // The three arrays run in parallel, one index for one field: 0 to 3 are the start address and
    // 4 and 5 the end. Index 4, for example, is RxSpinEdit5, read out as "IP to, octet 3",
    // starting at 0. The start address shown is 192.168.0.0.
    const SpinDesign octets[] = {
        {"RxSpinEdit1", 0, 255, 1, 192, 4}, {"RxSpinEdit2", 0, 255, 1, 168, 4},
        {"RxSpinEdit3", 0, 255, 1, 0, 4},   {"RxSpinEdit4", 0, 255, 1, 0, 4},
        {"RxSpinEdit5", 0, 255, 1, 0, 4},   {"RxSpinEdit6", 0, 255, 1, 0, 4},
    };
    const char *const roles[] = {"IP from, octet 1", "IP from, octet 2", "IP from, octet 3",
                                 "IP from, octet 4", "IP to, octet 3",   "IP to, octet 4"};
    RxSpinEdit **fields[] = {&RxSpinEdit1, &RxSpinEdit2, &RxSpinEdit3,
                             &RxSpinEdit4, &RxSpinEdit5, &RxSpinEdit6};
    // The bound is the common length of the three arrays, so a field added to one needs a row in
    // the others and a new bound here.
    for (int i = 0; i < 6; ++i) {
        *fields[i] = spin(Bevel2, octets[i], 60, QLatin1String(roles[i]));
        (*fields[i])->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    QLabel *from = label(Bevel2, "Label_From", QStringLiteral("IP  from:"), true);
    QLabel *to = label(Bevel2, "Label_To", QStringLiteral("to:"), true);
    QLabel *mask = label(Bevel2, "Label_Mask", QStringLiteral("SubNet Mask"), true);
    from->setBuddy(RxSpinEdit1);
    to->setBuddy(RxSpinEdit5);
    ComboBox_Mask = combo(Bevel2, "ComboBox_Mask", 185, QStringLiteral("SubNet Mask"));
    mask->setBuddy(ComboBox_Mask);
    // The generator keeps the lines' texts, since it reads the mask from them.
    ComboBox_Mask->addItems(Generator::maskLines());
    // Filling an empty combo makes Qt select its first item. Clearing index and text afterwards
    // leaves the field blank, so that no mask appears chosen before the user picks one.
    ComboBox_Mask->setCurrentIndex(-1);
    ComboBox_Mask->setEditText(QString());
    Button_Mask = button(Bevel2, "Button_Mask", QStringLiteral("^ Set ^"), 57);
    Button1 = button(Bevel2, "Button1", QStringLiteral("Clear"));
    Button2 = button(Bevel2, "Button2", QStringLiteral("Local IP"));
    Button3 = button(Bevel2, "Button3", QStringLiteral("Generate"));
    Button4 = button(Bevel2, "Button4", QStringLiteral(">> Input  "));
    Button7 = button(Bevel2, "Button7", QStringLiteral("Cancel"));
    Button7->setVisible(false);

    auto *grid = new QGridLayout(Bevel2);
    grid->setContentsMargins(4, 6, 6, 6);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    grid->addWidget(from, 0, 0);
    // Octets 1 to 4 go to columns 1 to 4 of the first row. The two end fields take columns 3 and 4
    // of the second row, so each stands right under the start octet it belongs to, with "to:" in
    // column 2 before them.
    for (int i = 0; i < 4; ++i)
        grid->addWidget(*fields[i], 0, 1 + i);
    grid->addWidget(to, 1, 2, Qt::AlignRight);
    grid->addWidget(RxSpinEdit5, 1, 3);
    grid->addWidget(RxSpinEdit6, 1, 4);
    grid->addWidget(mask, 2, 1, 1, 3);
    grid->addWidget(ComboBox_Mask, 3, 1, 1, 3);
    grid->addWidget(Button_Mask, 3, 4);
    // Columns 5, 7 and 9 hold no widget; their minimum widths are the gaps between the address
    // fields and the three button columns.
    grid->setColumnMinimumWidth(5, 16);
    grid->addWidget(Button1, 0, 6);
    grid->addWidget(Button2, 1, 6);
    grid->setColumnMinimumWidth(7, 6);
    grid->addWidget(Button3, 0, 8);
    grid->addWidget(Button4, 1, 8);
    grid->setColumnMinimumWidth(9, 6);
    grid->addWidget(Button7, 0, 10);
    // Cancel comes and goes; its place stays, so the frame does not jump.
    grid->setColumnMinimumWidth(10, Button7->sizeHint().expandedTo(Button7->minimumSize()).width());
    // An empty last column takes all the spare width, which keeps the fields and buttons together
    // at the left.
    grid->setColumnStretch(11, 1);
    page->addWidget(Bevel2);

    RichEdit_Gen =
        pane(TabSheet_Gen, "RichEdit_Gen", true, false, QStringLiteral("Generated addresses"));
    // The user may click into it to copy, but Tab passes it by.
    RichEdit_Gen->setFocusPolicy(Qt::ClickFocus);
    page->addWidget(RichEdit_Gen, 1);

    StatusBar_Gen = panelBar(TabSheet_Gen, "StatusBar_Gen", QStringLiteral("Generator status"));
    StatusBar_Gen->addPanel(50, Qt::AlignHCenter, PanelBar::Bevel::None, QStringLiteral("Lines:"));
    StatusBar_Gen->addPanel(80, Qt::AlignHCenter, PanelBar::Bevel::Lowered, QStringLiteral("0"));
    StatusBar_Gen->addPanel(50, Qt::AlignLeft, PanelBar::Bevel::Lowered);
    page->addWidget(StatusBar_Gen);

    // Cancel is in the chain although it starts hidden, because Qt passes over a hidden widget by
    // itself. The list of addresses is left out, as it takes the focus by click only.
    chainTabOrder({RxSpinEdit1, RxSpinEdit2, RxSpinEdit3, RxSpinEdit4, RxSpinEdit5, RxSpinEdit6,
                   ComboBox_Mask, Button_Mask, Button1, Button2, Button3, Button4, Button7});
}

// Two frames share one row scheme, so that their fields line up across the tab. The spin edits'
// starting values here are the designed ones; restored settings can replace them later.
void TForm_Main::buildSetupTab()
{
    GroupBox1 =
        named(new QGroupBox(QStringLiteral(" Ping parameters "), TabSheet_Setup), "GroupBox1");
    GroupBox2 =
        named(new QGroupBox(QStringLiteral(" Run parameters "), TabSheet_Setup), "GroupBox2");

    // Each spin edit takes its label's words as its name.
    auto labelled = [](QGroupBox *box, QGridLayout *grid, int row, const char *name,
                       const QString &text, RxSpinEdit *field) {
        QLabel *caption = label(box, name, text);
        caption->setBuddy(field);
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1);
    };
    // Rows of both frames line up: the gaps of the design sit in rows 2 and 5.
    auto frameGrid = [](QGroupBox *box) {
        // Rows 0 and 1, 3 and 4, and 6 carry controls, while rows 2 and 5 are gaps of at least 8
        // pixels. Row 7 is empty and takes the spare height, so the rows stay at the top.
        box->setMinimumSize(185, 185);
        auto *grid = new QGridLayout(box);
        grid->setContentsMargins(8, 8, 8, 8);
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(3);
        grid->setRowMinimumHeight(2, 8);
        grid->setRowMinimumHeight(5, 8);
        grid->setRowStretch(7, 1);
        return grid;
    };

    QGridLayout *ping = frameGrid(GroupBox1);
    RxSpinEdit_Bytes =
        spin(GroupBox1, {"RxSpinEdit_Bytes", 8, 128, 8, 32, 4}, 81, QStringLiteral("Bytes"));
    RxSpinEdit_TimeOut = spin(GroupBox1, {"RxSpinEdit_TimeOut", 50, 10000, 100, 1000, 5}, 81,
                              QStringLiteral("Timeout [ms]"));
    RxSpinEdit_Per =
        spin(GroupBox1, {"RxSpinEdit_Per", 1, 32, 1, 4, 3}, 81, QStringLiteral("Pings per IP"));
    RxSpinEdit_PerBad =
        spin(GroupBox1, {"RxSpinEdit_PerBad", 1, 4, 1, 1, 3}, 81, QStringLiteral("Max bad pings"));
    labelled(GroupBox1, ping, 0, "Label_Bytes", QStringLiteral("Bytes"), RxSpinEdit_Bytes);
    labelled(GroupBox1, ping, 1, "Label_TimeOut", QStringLiteral("Timeout  [ms]"),
             RxSpinEdit_TimeOut);
    labelled(GroupBox1, ping, 3, "Label_Per", QStringLiteral("Pings per IP"), RxSpinEdit_Per);
    labelled(GroupBox1, ping, 4, "Label_PerBad", QStringLiteral("Max bad pings"),
             RxSpinEdit_PerBad);

    Image1 = named(new QLabel(GroupBox1), "Image1");
    Image1->setPixmap(Pictures::rowImage(Pictures::Bad, 32));
    Image1->setAccessibleName(QStringLiteral("Fewer replies"));
    Image2 = named(new QLabel(GroupBox1), "Image2");
    Image2->setPixmap(Pictures::rowImage(Pictures::Good, 32));
    Image2->setAccessibleName(QStringLiteral("More replies"));
    // The slider is a limit in percent, from 1 to 100 and 70 at start, between the picture for
    // fewer replies on the left and the one for more on the right. A page step moves it by 10, the
    // same as the interval of its ticks.
    RxSlider_Status = named(new RxSlider(GroupBox1), "RxSlider_Status");
    RxSlider_Status->setRange(1, 100);
    RxSlider_Status->setValue(70);
    RxSlider_Status->setTickPosition(QSlider::TicksBelow);
    RxSlider_Status->setTickInterval(10);
    RxSlider_Status->setPageStep(10);
    RxSlider_Status->setMinimumSize(105, 40);
    RxSlider_Status->setAccessibleName(QStringLiteral("Good above [%]"));
    auto *limit = new QHBoxLayout;
    limit->setSpacing(0);
    limit->addWidget(Image1);
    limit->addWidget(RxSlider_Status, 1);
    limit->addWidget(Image2);
    // Row 6 across both columns, level with the note in the other frame.
    ping->addLayout(limit, 6, 0, 1, 2);

    QGridLayout *run = frameGrid(GroupBox2);
    RxSpinEdit_Threads =
        spin(GroupBox2, {"RxSpinEdit_Threads", 1, 128, 1, 4, 3}, 81, QStringLiteral("Max Threads"));
    RxSpinEdit_Wait = spin(GroupBox2, {"RxSpinEdit_Wait", 5, 300, 5, 15, 4}, 81,
                           QStringLiteral("Wait between [s]"));
    labelled(GroupBox2, run, 0, "Label_Threads", QStringLiteral("Max Threads"), RxSpinEdit_Threads);
    // This frame has no second spin edit, so row 1 would collapse. Giving it the height of a spin
    // edit keeps the rows below level with those of the ping frame, where the timeout fills that
    // row.
    run->setRowMinimumHeight(1, RxSpinEdit_Threads->sizeHint().height());
    CheckBox_Nonstop =
        named(new QCheckBox(QStringLiteral("Test Nonstop"), GroupBox2), "CheckBox_Nonstop");
    CheckBox_Nonstop->setMinimumSize(97, 17);
    run->addWidget(CheckBox_Nonstop, 3, 0, 1, 2);
    labelled(GroupBox2, run, 4, "Label_Wait", QStringLiteral("Wait between [s]"), RxSpinEdit_Wait);
    run->addWidget(label(GroupBox2, "Label_Note",
                         QStringLiteral("These parameters are \nset when TEST started !")),
                   6, 0, 1, 2);

    Button_NewVersion =
        button(TabSheet_Setup, "Button_NewVersion", QStringLiteral("Check for New version"), 153);
    // Keeps the list file's name as a control without showing it: it is hidden, takes no focus and
    // is in neither the layout nor the tab order. The tab page owns it all the same.
    Edit_File = named(new QLineEdit(QStringLiteral("Example.IP"), TabSheet_Setup), "Edit_File");
    Edit_File->setAccessibleName(QStringLiteral("List file"));
    Edit_File->setFocusPolicy(Qt::NoFocus);
    Edit_File->setVisible(false);

    auto *grid = new QGridLayout(TabSheet_Setup);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(GroupBox1, 0, 0);
    grid->setColumnMinimumWidth(1, 15);
    grid->addWidget(GroupBox2, 0, 2);
    grid->setRowMinimumHeight(1, 15);
    // The spacer and the stretch around the button keep it at its own width; put into the grid
    // directly, it could be stretched over the whole column.
    auto *versionRow = new QHBoxLayout;
    versionRow->addSpacing(16);
    versionRow->addWidget(Button_NewVersion);
    versionRow->addStretch(1);
    grid->addLayout(versionRow, 2, 2);
    // The empty column 3 and row 3 take whatever the tab has to spare, so both frames and the
    // button stay in the upper left corner instead of drifting apart.
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(3, 1);

    chainTabOrder({RxSpinEdit_Bytes, RxSpinEdit_TimeOut, RxSpinEdit_Per, RxSpinEdit_PerBad,
                   RxSlider_Status, RxSpinEdit_Threads, CheckBox_Nonstop, RxSpinEdit_Wait,
                   Button_NewVersion});
}

// The destination and its buttons stand in a frame above the route's table, which takes the spare
// height. The table is given its headers at once, before there is a trace to show.
void TForm_Main::buildTraceTab()
{
    QVBoxLayout *page = pageLayout(TabSheet_Trace);
    Bevel1 = frame(TabSheet_Trace, "Bevel1", 65, QFrame::Box | QFrame::Sunken);
    Label11 = label(Bevel1, "Label11", QStringLiteral("Destination "), true);
    Edit_Trace = combo(Bevel1, "Edit_Trace", 209, QStringLiteral("Destination"));
    // This fills only the edit field; "localhost" does not become an item of the drop-down list.
    Edit_Trace->setEditText(QStringLiteral("localhost"));
    Label11->setBuddy(Edit_Trace);
    Button_Trace = button(Bevel1, "Button_Trace", QStringLiteral("Trace"));
    Button_TraceCancel = button(Bevel1, "Button_TraceCancel", QStringLiteral("Cancel"));
    Button_TraceCancel->setEnabled(false);
    Labels = label(Bevel1, "Labels", QString());
    // Set as a description and not as the name, so that a screen reader still reads the label's
    // own text, the address, as its name.
    Labels->setAccessibleDescription(QStringLiteral("Traced address"));
    auto *grid = new QGridLayout(Bevel1);
    grid->setContentsMargins(8, 10, 8, 4);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(2);
    grid->addWidget(Label11, 0, 0);
    grid->addWidget(Edit_Trace, 0, 1);
    grid->setColumnMinimumWidth(2, 23);
    grid->addWidget(Button_Trace, 0, 3);
    grid->setColumnMinimumWidth(4, 18);
    grid->addWidget(Button_TraceCancel, 0, 5);
    // Spans columns 1 to 5, so a long text can use the room under the buttons too and need not
    // widen the destination box.
    grid->addWidget(Labels, 1, 1, 1, 5);
    grid->setColumnStretch(6, 1);
    page->addWidget(Bevel1);

    ListView_Trace = named(new QTableView(TabSheet_Trace), "ListView_Trace");
    ListView_Trace->setAccessibleName(QStringLiteral("Trace route"));
    HostListView::setUpReportView(ListView_Trace);
    // Columns only, until the trace's model takes its place.
    m_tracePlaceholder = new QStandardItemModel(this);
    showColumnsOn(m_tracePlaceholder, designColumnsTrace());
    // The order matters: the model has its columns before the view gets it, and the view has its
    // model before the column layout is made over it. A header has no sections, and so no widths
    // to set, without a model that has columns.
    ListView_Trace->setModel(m_tracePlaceholder);
    TraceColumns = new ColumnLayout(ListView_Trace);
    // The callback holds the placeholder itself, not whatever model the view has at the time. Code
    // that puts another model in place has to set a callback for that one, and must do so before
    // the placeholder is deleted.
    TraceColumns->setModelColumns(
        [model = m_tracePlaceholder](const ColumnSet &columns) { showColumnsOn(model, columns); });
    page->addWidget(ListView_Trace, 1);

    StatusBar_Trace = panelBar(TabSheet_Trace, "StatusBar_Trace", QStringLiteral("Trace status"));
    StatusBar_Trace->addPanel(70, Qt::AlignLeft, PanelBar::Bevel::None,
                              QStringLiteral("Last result"));
    StatusBar_Trace->addPanel(0, Qt::AlignLeft, PanelBar::Bevel::Lowered);
    page->addWidget(StatusBar_Trace);

    chainTabOrder({Edit_Trace, Button_Trace, Button_TraceCancel, ListView_Trace});
}

// Needs the menu pictures and the host table, so it runs after buildImageLists and buildPingTab.
// The menu owns its actions and separators; the members only point to them.
void TForm_Main::buildPopupMenu()
{
    PopupMenu = named(new QMenu(this), "PopupMenu");
    struct Design
    {
        QAction **member;
        const char *name;
        const char *caption; // nullptr: a separator
        int image;
    };
    // Three groups: trace, open as a network path, and open over http, each by name and by number.
    // The four backslashes in the source are two in the menu, as in "Open \\IP Name".
    const Design items[] = {
        {&TracebyIPName1, "TracebyIPName1", "Trace by IP Name", 16},
        {&TracebyIPNumber1, "TracebyIPNumber1", "Trace by IP Number", 16},
        {&N1, "N1", nullptr, -1},
        {&OpenIPName1, "OpenIPName1", "Open \\\\IP Name", 17},
        {&OpenIPNumber1, "OpenIPNumber1", "Open \\\\IP Number", 17},
        {&N2, "N2", nullptr, -1},
        {&OpenhttpIPName1, "OpenhttpIPName1", "Open http IP Name", 18},
        {&OpenhttpIPNumber1, "OpenhttpIPNumber1", "Open http IP Number", 18},
    };
    for (const Design &design : items) {
        // A null caption makes a separator, whose image of -1 is then not read. Separators are
        // named and stored as well, so they can be reached like the commands.
        QAction *action = design.caption ? PopupMenu->addAction(ImageList_Menu.value(design.image),
                                                                QLatin1String(design.caption))
                                         : PopupMenu->addSeparator();
        action->setObjectName(QLatin1String(design.name));
        *design.member = action;
    }
    ListView->setPopupMenu(PopupMenu);
}

// Has to run after all the builders, because it copies the controls' pointers into its tables as
// they are at that moment. A pointer still null would make Qt print a warning and leave that
// control without its handler.
void TForm_Main::connectHandlers()
{
    // Connected to clicked, not toggled: going from Detail to List changes the state of two
    // buttons, and toggled would run both handlers where clicked runs ToolButton8Click alone. A
    // click on the style that is already down still runs its handler.
    const std::pair<QToolButton *, void (TForm_Main::*)()> tools[] = {
        {ToolButton5, &TForm_Main::ToolButton5Click},
        {ToolButton6, &TForm_Main::ToolButton6Click},
        {ToolButton7, &TForm_Main::ToolButton7Click},
        {ToolButton8, &TForm_Main::ToolButton8Click},
        {ToolButton9, &TForm_Main::ToolButton9Click},
        {ToolButton11, &TForm_Main::ToolButton11Click},
        {ToolButton12, &TForm_Main::ToolButton12Click},
        {ToolButton13, &TForm_Main::ToolButton13Click},
    };
    for (const auto &[tool, handler] : tools)
        connect(tool, &QToolButton::clicked, this, handler);

    const std::pair<QAbstractButton *, void (TForm_Main::*)()> buttons[] = {
        {Button6, &TForm_Main::Button6Click},
        {Button_NewVersion, &TForm_Main::Button_NewVersionClick},
    };
    for (const auto &[control, handler] : buttons)
        connect(control, &QAbstractButton::clicked, this, handler);

    // Fires on each append as well as on a clear. A handler that changes this pane's text would be
    // called again from inside itself.
    connect(RichEdit_Output, &QPlainTextEdit::textChanged, this,
            &TForm_Main::RichEdit_OutputChange);

    const std::pair<QAction *, void (TForm_Main::*)()> items[] = {
        {OpenIPName1, &TForm_Main::OpenIPName1Click},
        {OpenIPNumber1, &TForm_Main::OpenIPNumber1Click},
        {OpenhttpIPName1, &TForm_Main::OpenhttpIPName1Click},
        {OpenhttpIPNumber1, &TForm_Main::OpenhttpIPNumber1Click},
    };
    for (const auto &[item, handler] : items)
        connect(item, &QAction::triggered, this, handler);
    // The signal comes before the menu is on the screen, so what the handler changes in its items
    // already shows at this opening.
    connect(PopupMenu, &QMenu::aboutToShow, this, &TForm_Main::PopupMenuPopup);
}
