// The settings file on the real main window: the file a first run writes, what a file
// restores at the first showing, and the round trip from one run to the next.
#include "app/MainWindowSettings.h"
#include "app/TForm_Main.h"
#include "common/IniFile.h"
#include "common/TempFileTest.h"
#include "common/ui/ColumnLayout.h"
#include "common/ui/RxSlider.h"
#include "common/ui/RxSpinEdit.h"
#include "documents/ListDocument.h"
#include "documents/ui/InputTab.h"
#include "generator/ui/GeneratorController.h"
#include "generator/ui/GeneratorTab.h"
#include "history/History.h"
#include "history/ui/HistoryPane.h"
#include "iplist/HostTableModel.h"
#include "iplist/ui/HostListView.h"
#include "lookup/DnsWalk.h"
#include "ping/RunController.h"
#include "ping/ui/PingTab.h"
#include "ping/ui/SetupTab.h"
#include "session/Session.h"
#include "support/RowName.h"
#include "support/ScriptedEcho.h"
#include "support/TestSupport.h"
#include "trace/ui/TraceTab.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace {

QString resolution()
{
    const QSize size = QGuiApplication::primaryScreen()->size();
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

int pixelsPerInch()
{
    return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
}

// Answers every modal box that opens while it lives, and keeps the texts of the error boxes.
class ErrorBoxes
{
public:
    ErrorBoxes()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (box->icon() == QMessageBox::Critical)
                texts << box->text();
            box->done(QMessageBox::Ok);
        });
        m_timer.start(10);
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// A folder nobody may write while it lives, which the program takes as read-only even for
// root.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path) : m_path(path)
    {
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner);
    }
    ~ReadOnlyFolder()
    {
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

private:
    QString m_path;
};

// The main window over a temporary program folder, its failed writes recorded.
class Settings : public TempFileTest
{
protected:
    QString iniPath() const { return path(QStringLiteral("Vexmar.INI")); }

    // A settings file of these lines; "{PPI}" stands for this screen's pixels per inch.
    void writeIni(QString lines)
    {
        lines.replace(QStringLiteral("{PPI}"), QString::number(pixelsPerInch()));
        put(iniPath(), lines.toUtf8());
    }

    std::unique_ptr<TForm_Main> newForm()
    {
        auto form = std::make_unique<TForm_Main>(m_dir.path());
        form->FormStorage->setFailureReport([this](const QString &text) { failures << text; });
        // The first activation may resume pinging: the requests stay in the test.
        form->session().ping().setEchoOpener(network.opener());
        return form;
    }

    // A list file of loopback hosts that the first activation can load.
    QString listFile()
    {
        const QString list = path(QStringLiteral("lab.IP"));
        put(list, "127.0.0.1\r\n127.0.0.2\r\n127.0.0.3\r\n");
        return list;
    }

    // The file applied without showing the window, so before the first activation loads
    // the list and may change the Pinging state and the file name.
    std::unique_ptr<TForm_Main> restoredForm()
    {
        std::unique_ptr<TForm_Main> form = newForm();
        form->RestoreSettings();
        return form;
    }

    // The first showing, which applies the file.
    std::unique_ptr<TForm_Main> shownForm()
    {
        std::unique_ptr<TForm_Main> form = newForm();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    IniFile savedIni() const
    {
        IniFile ini;
        EXPECT_TRUE(ini.load(iniPath()));
        return ini;
    }

    QString mainValue(const char *key) const
    {
        return savedIni().readString(u"TForm_Main", QString::fromLatin1(key), QStringLiteral("-"));
    }

    QStringList failures;
    ScriptedNetwork network;
};

// The column widths as the user may leave them: the layout's, whatever the font needs.
void resizeColumns(QTableView *table, const QList<int> &widths)
{
    for (int i = 0; i < widths.size(); ++i)
        table->horizontalHeader()->resizeSection(i, widths[i]);
}

TEST_F(Settings, AFirstRunWritesEveryKeyInOrderWithCrLf)
{
    std::unique_ptr<TForm_Main> form = shownForm();
    form->setGeometry(40, 30, 792, 573);
    resizeColumns(form->TabSheet_Ping->ListView->tableView(), {120, 100, 45, 60, 100});
    resizeColumns(form->TabSheet_Trace->ListView_Trace, {50, 120, 120, 60, 50});
    // The history pane takes what the view leaves under the fonts of the machine.
    const int pane = form->TabSheet_Ping->lowerPaneHeight();
    EXPECT_GT(pane, 0);
    ASSERT_TRUE(form->close());
    EXPECT_TRUE(failures.isEmpty());

    QByteArray expected = get(QStringLiteral(VEXMAR_TEST_DATA "/FirstRun.INI"));
    ASSERT_FALSE(expected.isEmpty());
    expected.replace("{PANE}", QByteArray::number(pane));
    expected.replace("{PPI}", QByteArray::number(pixelsPerInch()));
    expected.replace("{RES}", resolution().toLatin1());
    EXPECT_EQ(get(iniPath()).toStdString(), expected.toStdString());

    form.reset();
    EXPECT_EQ(get(iniPath()), expected) << "a close that wrote leaves nothing to the destruction";
}

TEST_F(Settings, TheHistoryKeepsItsSectionAndItsFileBesideThePortableSettings)
{
    {
        std::unique_ptr<TForm_Main> form = shownForm();
        HistoryPane &pane = *form->Panel_History;
        pane.CheckBox_History->click();
        pane.ComboBox_HistoryRange->setCurrentIndex(int(HistoryGraph::Range::Week));
        pane.SpinEdit_HistoryLimit->setValue(64);
        form->TabSheet_Ping->setLowerPaneHeight(200);
        EXPECT_EQ(form->history().path(), path(QLatin1String(History::FileName)));
        ASSERT_TRUE(form->close());
    }
    const IniFile ini = savedIni();
    EXPECT_EQ(ini.readString(u"History", u"Keep", QString()), QStringLiteral("False"));
    EXPECT_EQ(ini.readString(u"History", u"Range", QString()), QStringLiteral("week"));
    EXPECT_EQ(ini.readString(u"History", u"LimitMB", QString()), QStringLiteral("64"));
    EXPECT_EQ(ini.readString(u"History", u"PaneHeight", QString()), QStringLiteral("200"));

    std::unique_ptr<TForm_Main> form = shownForm();
    EXPECT_FALSE(form->Panel_History->CheckBox_History->isChecked());
    EXPECT_FALSE(form->history().recorder().isEnabled());
    EXPECT_EQ(form->Panel_History->range(), HistoryGraph::Range::Week);
    EXPECT_EQ(form->history().store().limitBytes(), qint64(64) << 20);
    EXPECT_EQ(form->TabSheet_Ping->lowerPaneHeight(), 200);
}

TEST_F(Settings, AWindowNeverShownWritesNothing)
{
    newForm().reset();
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(Settings, AWindowNeverClosedWritesAtItsDestructionAsVisible)
{
    shownForm().reset();
    EXPECT_EQ(mainValue("Visible"), QStringLiteral("1"));
    EXPECT_EQ(mainValue("FormVersion"), QStringLiteral("54"));
}

// A file with a value other than the design's for every stored property.
const char *const EveryProperty = "[TForm_Main]\n"
                                  "FormVersion=%1\n"
                                  "PixelsPerInch={PPI}\n"
                                  "NormPos=60,50,760,550\n"
                                  "ToolButton4_Down=True\n"
                                  "ToolButton5_Down=True\n"
                                  "ToolButton8_Down=True\n"
                                  "ListView_GridLines=True\n"
                                  "ListView_ViewStyle=vsList\n"
                                  "ListView_Columns.Count=5\n"
                                  "RxSpinEdit_Bytes_Value=64\n"
                                  "RxSpinEdit_TimeOut_Value=2500\n"
                                  "RxSpinEdit_Per_Value=8\n"
                                  "RxSpinEdit_PerBad_Value=6\n"
                                  "RxSlider_Status_Value=40\n"
                                  "RxSpinEdit_Threads_Value=16\n"
                                  "CheckBox_Nonstop_Checked=True\n"
                                  "RxSpinEdit_Wait_Value=30\n"
                                  "CheckBox_Ping_Checked=True\n"
                                  "Edit_File_Text=%2\n"
                                  "ListView_Trace_Columns.Count=5\n"
                                  "ListView_Trace_GridLines=True\n"
                                  "[TForm_Main.ListView_Columns]\n"
                                  "Item0_Width=150\n"
                                  "[TForm_Main.ListView_Trace_Columns]\n"
                                  "Item4_Caption=Outcome\n";

struct VersionCase
{
    const char *name;
    const char *version;
    bool restores;
};

class SettingsVersion : public Settings, public ::testing::WithParamInterface<VersionCase>
{};

TEST_P(SettingsVersion, BelowFiftyFourNothingIsRestoredFromThereOnEverything)
{
    const QString list = listFile();
    writeIni(QString::fromLatin1(EveryProperty).arg(QLatin1String(GetParam().version), list));
    std::unique_ptr<TForm_Main> form = shownForm();
    TForm_Main &f = *form;
    const bool r = GetParam().restores;
    EXPECT_EQ(f.geometry() == QRect(60, 50, 700, 500), r);
    EXPECT_EQ(f.ToolButton4->isChecked(), r);
    EXPECT_EQ(f.ToolButton5->isChecked(), r);
    EXPECT_EQ(f.ToolButton8->isChecked(), r);
    EXPECT_EQ(f.ToolButton9->isChecked(), !r);
    EXPECT_EQ(f.TabSheet_Ping->ListView->gridLines(), r);
    EXPECT_EQ(f.TabSheet_Ping->ListView->viewStyle(),
              r ? HostListView::ViewStyle::List : HostListView::ViewStyle::Report);
    EXPECT_EQ(f.TabSheet_Ping->ListView->tableView()->horizontalHeader()->sectionSize(0) == 150, r);
    EXPECT_EQ(f.TabSheet_Setup->RxSpinEdit_Bytes->value(), r ? 64 : 32);
    EXPECT_EQ(f.TabSheet_Setup->RxSpinEdit_TimeOut->value(), r ? 2500 : 1000);
    EXPECT_EQ(f.TabSheet_Setup->RxSpinEdit_Per->value(), r ? 8 : 4);
    EXPECT_EQ(f.TabSheet_Setup->RxSpinEdit_PerBad->value(), r ? 6 : 1);
    EXPECT_EQ(f.TabSheet_Setup->RxSlider_Status->value(), r ? 40 : 70);
    EXPECT_EQ(f.TabSheet_Setup->RxSpinEdit_Threads->value(), r ? 16 : 4);
    EXPECT_EQ(f.TabSheet_Setup->CheckBox_Nonstop->isChecked(), r);
    EXPECT_EQ(f.TabSheet_Setup->RxSpinEdit_Wait->isEnabled(), !r) << "Test Nonstop's handling ran";
    EXPECT_EQ(f.TabSheet_Setup->RxSpinEdit_Wait->value(), r ? 30 : 15);
    // The first activation resumed pinging over the remembered list; without it, the
    // example beside the program is missing here.
    EXPECT_EQ(f.TabSheet_Ping->CheckBox_Ping->isChecked(), r);
    EXPECT_EQ(f.TabSheet_Setup->Edit_File->text(), r ? list : QStringLiteral("noname.IP"));
    EXPECT_EQ(f.TabSheet_Trace->ListView_Trace->showGrid(), r);
    EXPECT_EQ(f.TabSheet_Trace->ListView_Trace->model()->headerData(4, Qt::Horizontal).toString(),
              r ? QStringLiteral("Outcome") : QStringLiteral("Result"));
    // The Setup fields' change handling ran: the ping parameters follow them.
    const PingParams &params = f.session().ping().params();
    EXPECT_EQ(params.Bytes, r ? 64 : 32);
    EXPECT_EQ(params.TimeOut, r ? 2500 : 1000);
    EXPECT_EQ(params.PerBad, r ? 6 : 1);
    EXPECT_EQ(params.StatusLimit, r ? 40 : 70);
    EXPECT_EQ(params.Threads, r ? 16 : 4);
    EXPECT_EQ(f.TabSheet_Setup->RxSpinEdit_PerBad->maximum(), r ? 8 : 4);
    EXPECT_TRUE(f.close());
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsVersion,
                         ::testing::Values(VersionCase{"no version", "", false},
                                           VersionCase{"older version 53", "53", false},
                                           VersionCase{"version 54", "54", true},
                                           VersionCase{"later version 55", "55", true}),
                         TestSupport::NamedRow());

TEST_F(Settings, AnotherScreenSizeUsesThePlainKeysAndTheNextSaveWritesBoth)
{
    const QString other = QStringLiteral("1x1");
    ASSERT_NE(resolution(), other);
    writeIni(QStringLiteral("[TForm_Main]\nFormVersion=54\nPixelsPerInch={PPI}\n"
                            "NormPos(1x1)=10,10,600,400\nNormPos=60,50,760,550\n"));
    {
        std::unique_ptr<TForm_Main> form = shownForm();
        EXPECT_EQ(form->geometry(), QRect(60, 50, 700, 500));
        form->setGeometry(80, 70, 600, 400);
        ASSERT_TRUE(form->close());
    }
    const IniFile ini = savedIni();
    const auto value = [&ini](const QString &key) {
        return ini.readString(u"TForm_Main", key, QStringLiteral("-"));
    };
    EXPECT_EQ(value(QStringLiteral("NormPos(1x1)")), QStringLiteral("10,10,600,400"));
    EXPECT_EQ(value(QStringLiteral("NormPos(%1)").arg(resolution())),
              QStringLiteral("80,70,680,470"));
    EXPECT_EQ(value(QStringLiteral("NormPos")), QStringLiteral("80,70,680,470"));

    // This screen's own key wins over the plain one.
    writeIni(QStringLiteral("[TForm_Main]\nFormVersion=54\nPixelsPerInch={PPI}\n"
                            "NormPos(%1)=20,25,620,425\nNormPos=60,50,760,550\n")
                 .arg(resolution()));
    EXPECT_EQ(shownForm()->geometry(), QRect(20, 25, 600, 400));
}

TEST_F(Settings, AnotherPixelDensityKeepsThePlatformsPlaceButRestoresTheProperties)
{
    const QRect platforms = shownForm()->geometry();
    writeIni(QStringLiteral("[TForm_Main]\nFormVersion=54\nPixelsPerInch=%1\n"
                            "NormPos=60,50,760,550\nRxSpinEdit_Bytes_Value=64\n")
                 .arg(pixelsPerInch() + 48));
    std::unique_ptr<TForm_Main> form = shownForm();
    EXPECT_EQ(form->geometry(), platforms);
    EXPECT_EQ(form->TabSheet_Setup->RxSpinEdit_Bytes->value(), 64);
}

TEST_F(Settings, APlaceOnNoScreenOpensOnThePrimaryOne)
{
    writeIni(QStringLiteral("[TForm_Main]\nFormVersion=54\nPixelsPerInch={PPI}\n"
                            "NormPos=30000,30000,30600,30400\n"));
    std::unique_ptr<TForm_Main> form = shownForm();
    EXPECT_EQ(form->size(), QSize(600, 400));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().intersects(form->geometry()));
}

struct ValueCase
{
    const char *name;
    const char *lines;
    std::function<void(TForm_Main &)> check;
    // Checked at the first showing; otherwise right after the restore, before the first
    // activation acts on the value.
    bool shown = true;
};

void PrintTo(const ValueCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettingsValue : public Settings, public ::testing::WithParamInterface<ValueCase>
{};

TEST_P(SettingsValue, IsReadInItsForm)
{
    writeIni(QStringLiteral("[TForm_Main]\nFormVersion=54\n") + QLatin1String(GetParam().lines));
    std::unique_ptr<TForm_Main> form = GetParam().shown ? shownForm() : restoredForm();
    GetParam().check(*form);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsValue,
    ::testing::Values(
        ValueCase{"BytesAboveTheRange", "RxSpinEdit_Bytes_Value=500\n",
                  [](TForm_Main &f) {
                      EXPECT_EQ(f.TabSheet_Setup->RxSpinEdit_Bytes->value(), 128);
                      EXPECT_EQ(f.session().ping().params().Bytes, 128);
                  }},
        ValueCase{
            "BytesRounded", "RxSpinEdit_Bytes_Value=12.6\n",
            [](TForm_Main &f) { EXPECT_EQ(f.TabSheet_Setup->RxSpinEdit_Bytes->value(), 13); }},
        ValueCase{
            "BytesAWord", "RxSpinEdit_Bytes_Value=many\n",
            [](TForm_Main &f) { EXPECT_EQ(f.TabSheet_Setup->RxSpinEdit_Bytes->value(), 32); }},
        ValueCase{
            "TimeOutEmpty", "RxSpinEdit_TimeOut_Value=\n",
            [](TForm_Main &f) { EXPECT_EQ(f.TabSheet_Setup->RxSpinEdit_TimeOut->value(), 1000); }},
        ValueCase{"SliderAWord", "RxSlider_Status_Value=many\n",
                  [](TForm_Main &f) {
                      EXPECT_EQ(f.TabSheet_Setup->RxSlider_Status->value(), 1);
                      EXPECT_EQ(f.session().ping().params().StatusLimit, 1);
                  }},
        ValueCase{"SliderHex", "RxSlider_Status_Value=$28\n",
                  [](TForm_Main &f) { EXPECT_EQ(f.TabSheet_Setup->RxSlider_Status->value(), 40); }},
        ValueCase{"PerBadAbovePer", "RxSpinEdit_Per_Value=2\nRxSpinEdit_PerBad_Value=3\n",
                  [](TForm_Main &f) {
                      EXPECT_EQ(f.TabSheet_Setup->RxSpinEdit_PerBad->maximum(), 2);
                      EXPECT_EQ(f.TabSheet_Setup->RxSpinEdit_PerBad->value(), 2);
                      EXPECT_EQ(f.session().ping().params().PerBad, 2);
                  }},
        ValueCase{"StyleInCapitals", "ListView_ViewStyle=VSLIST\n",
                  [](TForm_Main &f) {
                      EXPECT_EQ(f.TabSheet_Ping->ListView->viewStyle(),
                                HostListView::ViewStyle::List);
                  }},
        ValueCase{"StyleUnknown", "ListView_ViewStyle=vsTiles\n",
                  [](TForm_Main &f) {
                      EXPECT_EQ(f.TabSheet_Ping->ListView->viewStyle(),
                                HostListView::ViewStyle::Report);
                  }},
        ValueCase{"GridButtonAlone", "ToolButton5_Down=TRUE\n",
                  [](TForm_Main &f) {
                      EXPECT_TRUE(f.ToolButton5->isChecked());
                      EXPECT_FALSE(f.TabSheet_Ping->ListView->gridLines())
                          << "the grid comes from its own key";
                  }},
        ValueCase{"BooleanNotAWord", "ListView_GridLines=yes\n",
                  [](TForm_Main &f) { EXPECT_FALSE(f.TabSheet_Ping->ListView->gridLines()); }},
        ValueCase{"TwoStylesDownTheLastWins", "ToolButton6_Down=true\nToolButton8_Down=True\n",
                  [](TForm_Main &f) {
                      EXPECT_FALSE(f.ToolButton6->isChecked());
                      EXPECT_TRUE(f.ToolButton8->isChecked());
                      EXPECT_FALSE(f.ToolButton9->isChecked());
                  }},
        ValueCase{"PingingWithoutStartingAPass", "CheckBox_Ping_Checked=True\n",
                  [](TForm_Main &f) {
                      EXPECT_TRUE(f.session().ping().isPingChecked());
                      EXPECT_TRUE(f.TabSheet_Ping->CheckBox_Ping->isChecked());
                      EXPECT_FALSE(f.session().ping().passRunning());
                      EXPECT_EQ(f.session().ping().workerCount(), 0);
                      EXPECT_EQ(WorkerThread::liveThreads(), 0);
                  },
                  false},
        ValueCase{"FileNameQuotedAndBlank", "Edit_File_Text=\"  my list.IP \t\"\n",
                  [](TForm_Main &f) {
                      EXPECT_EQ(f.TabSheet_Setup->Edit_File->text(), QStringLiteral("my list.IP"));
                  },
                  false}),
    TestSupport::NamedRow());

TEST_F(Settings, AStoredColumnCountGivesNewColumnsWithTheirStoredProperties)
{
    writeIni(
        QStringLiteral("[TForm_Main]\nFormVersion=54\nListView_Columns.Count=3\n"
                       "[tform_main.listview_columns]\n"
                       "Item0_Alignment=taCenter\nItem0_AutoSize=True\nItem0_Caption=Host\n"
                       "Item0_ImageIndex=2\nItem0_MaxWidth=300\nItem0_MinWidth=30\n"
                       "Item0_Tag=7\nItem0_Width=140\n"
                       "Item1_Caption=Address\nItem1_Width=90\nItem1_Alignment=taRightJustify\n"
                       "Item2_Caption=State\n"));
    std::unique_ptr<TForm_Main> form = shownForm();
    ColumnInfo first;
    first.Alignment = ColumnInfo::Align::Center;
    first.AutoSize = true;
    first.Caption = QStringLiteral("Host");
    first.ImageIndex = 2;
    first.MaxWidth = 300;
    first.MinWidth = 30;
    first.Tag = 7;
    first.Width = 140;
    ColumnInfo second;
    second.Caption = QStringLiteral("Address");
    second.Alignment = ColumnInfo::Align::Right;
    second.Width = 90;
    ColumnInfo third; // the keys that are missing keep a new column's defaults
    third.Caption = QStringLiteral("State");
    EXPECT_EQ(form->TabSheet_Ping->ListView->columns(), (ColumnSet{first, second, third}));
    // The model follows: three columns with the stored captions and alignment.
    EXPECT_EQ(form->TabSheet_Ping->Hosts->columnCount(), 3);
    EXPECT_EQ(form->TabSheet_Ping->Hosts->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Address"));
    EXPECT_EQ(form->TabSheet_Ping->Hosts->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole)
                  .value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(form->TabSheet_Ping->ListView->tableView()->horizontalHeader()->count(), 3);
}

struct ColumnCountCase
{
    const char *name;
    const char *count;
};

class SettingsColumnCount : public Settings, public ::testing::WithParamInterface<ColumnCountCase>
{};

// None would leave the view without columns for good, since the next save keeps it; a huge
// one is no view's.
TEST_P(SettingsColumnCount, NoneOrAHugeOneLeavesTheColumns)
{
    writeIni(QStringLiteral("[TForm_Main]\nFormVersion=54\nListView_Trace_Columns.Count=%1\n"
                            "[TForm_Main.ListView_Trace_Columns]\nItem0_Width=77\n")
                 .arg(QLatin1String(GetParam().count)));
    std::unique_ptr<TForm_Main> form = shownForm();
    const ColumnSet columns = form->TabSheet_Trace->TraceColumns->columns();
    ASSERT_EQ(columns.size(), 5);
    EXPECT_EQ(columns[0].Caption, QStringLiteral("HOP"));
    EXPECT_EQ(columns[0].Width, 77);
    EXPECT_EQ(columns[3].Alignment, ColumnInfo::Align::Right);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsColumnCount,
                         ::testing::Values(ColumnCountCase{"none", "0"},
                                           ColumnCountCase{"no number", "many"},
                                           ColumnCountCase{"negative", "-3"},
                                           ColumnCountCase{"one above the most a view has", "65"},
                                           ColumnCountCase{"huge", "100000"}),
                         TestSupport::NamedRow());

TEST_F(Settings, EverythingComesBackAsItWasLeft)
{
    ColumnSet pingColumns;
    ColumnSet traceColumns;
    {
        std::unique_ptr<TForm_Main> form = shownForm();
        TForm_Main &f = *form;
        f.setGeometry(70, 45, 640, 420);
        f.TabSheet_Setup->RxSpinEdit_Bytes->setValue(96);
        f.TabSheet_Setup->RxSpinEdit_TimeOut->setValue(3000);
        f.TabSheet_Setup->RxSpinEdit_Per->setValue(6);
        f.TabSheet_Setup->RxSpinEdit_PerBad->setValue(5);
        f.TabSheet_Setup->RxSlider_Status->setValue(55);
        f.TabSheet_Setup->RxSpinEdit_Threads->setValue(9);
        f.TabSheet_Setup->RxSpinEdit_Wait->setValue(45);
        f.TabSheet_Setup->CheckBox_Nonstop->click();
        f.ToolButton7->click();
        f.ToolButton5->click();
        f.session().ping().restorePingChecked(true);
        f.TabSheet_Input->document().setFileName(listFile());
        f.TabSheet_Ping->ListView->tableView()->horizontalHeader()->resizeSection(1, 133);
        f.TabSheet_Trace->ListView_Trace->horizontalHeader()->resizeSection(2, 99);
        pingColumns = f.TabSheet_Ping->ListView->columns();
        traceColumns = f.TabSheet_Trace->TraceColumns->columns();
        ASSERT_TRUE(f.close());
    }
    std::unique_ptr<TForm_Main> form = shownForm();
    TForm_Main &f = *form;
    EXPECT_EQ(f.geometry(), QRect(70, 45, 640, 420));
    EXPECT_EQ(f.TabSheet_Setup->RxSpinEdit_Bytes->value(), 96);
    EXPECT_EQ(f.TabSheet_Setup->RxSpinEdit_TimeOut->value(), 3000);
    EXPECT_EQ(f.TabSheet_Setup->RxSpinEdit_Per->value(), 6);
    EXPECT_EQ(f.TabSheet_Setup->RxSpinEdit_PerBad->value(), 5);
    EXPECT_EQ(f.TabSheet_Setup->RxSlider_Status->value(), 55);
    EXPECT_EQ(f.TabSheet_Setup->RxSpinEdit_Threads->value(), 9);
    EXPECT_EQ(f.TabSheet_Setup->RxSpinEdit_Wait->value(), 45);
    EXPECT_TRUE(f.TabSheet_Setup->CheckBox_Nonstop->isChecked());
    EXPECT_FALSE(f.TabSheet_Setup->RxSpinEdit_Wait->isEnabled());
    EXPECT_TRUE(f.ToolButton7->isChecked());
    EXPECT_FALSE(f.ToolButton9->isChecked());
    EXPECT_EQ(f.TabSheet_Ping->ListView->viewStyle(), HostListView::ViewStyle::SmallIcon);
    EXPECT_TRUE(f.ToolButton5->isChecked());
    EXPECT_TRUE(f.TabSheet_Ping->ListView->gridLines());
    EXPECT_TRUE(f.TabSheet_Trace->ListView_Trace->showGrid());
    // Pinging resumed at once over the remembered list.
    EXPECT_TRUE(f.TabSheet_Ping->CheckBox_Ping->isChecked());
    EXPECT_TRUE(TestSupport::pumpUntil([this] { return network.requests() > 0; }));
    EXPECT_EQ(f.TabSheet_Setup->Edit_File->text(), path(QStringLiteral("lab.IP")));
    EXPECT_EQ(f.TabSheet_Ping->Hosts->rowCount(), 3);
    EXPECT_EQ(f.TabSheet_Ping->ListView->columns(), pingColumns);
    EXPECT_EQ(f.TabSheet_Ping->ListView->columns()[1].Width, 133);
    EXPECT_EQ(f.TabSheet_Trace->TraceColumns->columns(), traceColumns);
    EXPECT_EQ(f.TabSheet_Trace->TraceColumns->columns()[2].Width, 99);
    EXPECT_EQ(f.session().ping().params(),
              (PingParams{96, 3000, 6, 5, 9, 55, f.session().ping().params().Wait}));
    EXPECT_TRUE(f.close());
}

TEST_F(Settings, AMaximizedWindowComesBackNormalAtItsNormalPlace)
{
    {
        std::unique_ptr<TForm_Main> form = shownForm();
        form->setGeometry(70, 45, 640, 420);
        form->showMaximized();
        ASSERT_TRUE(QTest::qWaitFor([&form] { return form->isMaximized(); }));
        ASSERT_TRUE(form->close());
    }
    EXPECT_EQ(mainValue("ShowCmd"), QStringLiteral("3"));
    EXPECT_EQ(mainValue("NormPos"), QStringLiteral("70,45,710,465"));
    std::unique_ptr<TForm_Main> form = shownForm();
    EXPECT_FALSE(form->isMaximized());
    EXPECT_EQ(form->geometry(), QRect(70, 45, 640, 420));
}

// A write that fails (here the file-size limit, which holds for every user) shows the path
// and leaves the old file as it was; the destruction then tries once more.
TEST_F(Settings, AFailedWriteShowsThePathAndLeavesTheOldFile)
{
    writeIni(QStringLiteral("[TForm_Main]\nFormVersion=54\nRxSpinEdit_Bytes_Value=64\n"));
    const QByteArray old = get(iniPath());
    std::unique_ptr<TForm_Main> form = shownForm();

    bool closed = false;
    {
        FileSizeLimit limit(256);
        ASSERT_TRUE(limit.isSet());
        closed = form->close();
    }

    EXPECT_TRUE(closed) << "the close goes on";
    EXPECT_EQ(failures.join(u'|').toStdString(),
              QString("Unable to write to " + iniPath() + ": File too large").toStdString())
        << "the path and why";
    EXPECT_EQ(get(iniPath()), old);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"Vexmar.INI"})
        << "no half-written file is left beside it";

    form.reset();
    EXPECT_EQ(mainValue("Visible"), QStringLiteral("1"));
    EXPECT_EQ(mainValue("RxSpinEdit_Bytes_Value"), QStringLiteral("64"));
}

// A settings file made read-only beside the program gives the starting values; the changes go
// to the user's own file, which the next start reads first, and the file beside stays whole.
TEST_F(Settings, AReadOnlyFileBesideTheProgramStartsTheUsersOwnFile)
{
    const TestSupport::ScopedEnvironment configHome("XDG_CONFIG_HOME",
                                                    path(QStringLiteral("config")).toLocal8Bit());
    const QString own = path(QStringLiteral("config/vexmar/Vexmar.INI"));
    writeIni(QStringLiteral("[TForm_Main]\nFormVersion=54\nRxSpinEdit_Bytes_Value=64\n"));
    const QByteArray old = get(iniPath());
    ASSERT_TRUE(QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::ReadGroup));
    {
        std::unique_ptr<TForm_Main> form = shownForm();
        EXPECT_EQ(form->IniFileName, own);
        EXPECT_EQ(form->TabSheet_Setup->RxSpinEdit_Bytes->value(), 64);
        form->TabSheet_Setup->RxSpinEdit_Bytes->setValue(72);
        EXPECT_TRUE(form->close());
    }

    EXPECT_TRUE(failures.isEmpty());
    EXPECT_EQ(get(iniPath()), old);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"Vexmar.INI"});
    IniFile ini;
    ASSERT_TRUE(ini.load(own));
    EXPECT_EQ(ini.readString(u"TForm_Main", u"RxSpinEdit_Bytes_Value", QString()),
              QStringLiteral("72"));
    EXPECT_EQ(shownForm()->TabSheet_Setup->RxSpinEdit_Bytes->value(), 72);
}

// A write that fails at the close and again at the destruction is told once: one close, one
// box.
TEST_F(Settings, AFailureToldAtTheCloseIsNotToldAgainAtTheDestruction)
{
    std::unique_ptr<TForm_Main> form = shownForm();
    FileSizeLimit limit(256);
    ASSERT_TRUE(limit.isSet());
    EXPECT_TRUE(form->close());
    form.reset();
    EXPECT_EQ(failures.join(u'|').toStdString(),
              QString("Unable to write to " + iniPath() + ": File too large").toStdString());
}

// The program's folder made read-only and a config folder that cannot be made (its parent is
// a file), both for root too: the application's own error box tells it once, at the close,
// and the next start works.
TEST_F(Settings, WhenNeitherPlaceCanBeWrittenOneErrorBoxTellsAtTheClose)
{
    put(path(QStringLiteral("not-a-folder")), QByteArray());
    const TestSupport::ScopedEnvironment configHome(
        "XDG_CONFIG_HOME", path(QStringLiteral("not-a-folder/config")).toLocal8Bit());
    const QString own = path(QStringLiteral("not-a-folder/config/vexmar/Vexmar.INI"));
    ReadOnlyFolder readOnly(m_dir.path());
    ErrorBoxes boxes;
    {
        TForm_Main form(m_dir.path());
        form.session().ping().setEchoOpener(network.opener());
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_EQ(form.IniFileName, own);
        EXPECT_TRUE(form.close());
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Unable to write to ") + own +
                                              QStringLiteral(": ")))
            << boxes.texts[0].toStdString();
        EXPECT_GT(boxes.texts[0].size(),
                  QStringLiteral("Unable to write to : ").size() + own.size())
            << "and why";
    }
    EXPECT_EQ(boxes.texts.size(), 1) << "none again at the destruction";
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"not-a-folder"});

    std::unique_ptr<TForm_Main> next = shownForm();
    EXPECT_TRUE(next->isVisible());
    EXPECT_EQ(next->TabSheet_Setup->RxSpinEdit_Bytes->value(), 32);
}

// A place kept from a larger screen, or under a smaller scale factor, must not put the
// window's bottom off this one.
TEST_F(Settings, ARememberedPlaceTallerThanTheScreenIsFittedOntoIt)
{
    writeIni(QStringLiteral("[TForm_Main]\nFormVersion=54\nPixelsPerInch={PPI}\n"
                            "NormPos=40,300,740,1800\n"));
    std::unique_ptr<TForm_Main> form = shownForm();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(form->frameGeometry()))
        << form->frameGeometry().bottom() << " below " << screen.bottom();
    EXPECT_EQ(form->width(), 700);
}

// The IPv6 settings go from the file to the pings, the lookups, the trace and Local IP, and
// back into the file only while they are on.
TEST_F(Settings, IPv6SettingsAreRestoredAndKeptOnlyWhileOn)
{
    writeIni(QStringLiteral(
        "[TForm_Main]\nFormVersion=54\n[IPv6]\nPreferIPv6= true \nLocalIPv6=TRUE\n"));
    std::unique_ptr<TForm_Main> form = shownForm();
    GeneratorController *generator = form->TabSheet_Gen->generator();
    EXPECT_TRUE(form->session().preferIPv6());
    EXPECT_TRUE(form->session().ping().preferIPv6());
    EXPECT_TRUE(form->session().lookups().preferIPv6());
    EXPECT_TRUE(generator->listsLocalIPv6());
    ASSERT_TRUE(form->FormStorage->SaveSettings());
    EXPECT_EQ(savedIni().keys(u"IPv6"), (QStringList{"PreferIPv6", "LocalIPv6"}));
    EXPECT_EQ(savedIni().readString(u"IPv6", u"PreferIPv6", QString()), QStringLiteral("True"));

    EXPECT_TRUE(form->TabSheet_Setup->CheckBox_PreferIPv6->isChecked());

    // The Setup tab's check box is the window's way to the preference.
    form->TabSheet_Setup->CheckBox_PreferIPv6->click();
    EXPECT_FALSE(form->session().preferIPv6());
    EXPECT_FALSE(form->session().ping().preferIPv6());
    EXPECT_FALSE(form->session().lookups().preferIPv6());
    generator->setLocalIPv6Source({});
    ASSERT_TRUE(form->FormStorage->SaveSettings());
    EXPECT_FALSE(savedIni().sections().contains(QStringLiteral("IPv6")));
    form.reset();
    form = shownForm();
    EXPECT_FALSE(form->session().preferIPv6());
    EXPECT_FALSE(form->TabSheet_Setup->CheckBox_PreferIPv6->isChecked());
    EXPECT_FALSE(form->TabSheet_Gen->generator()->listsLocalIPv6());

    form->TabSheet_Setup->CheckBox_PreferIPv6->click();
    ASSERT_TRUE(form->FormStorage->SaveSettings());
    EXPECT_EQ(savedIni().keys(u"IPv6"), QStringList{"PreferIPv6"});
}

} // namespace
