// The Trace tab of the real main window with the real echo facility and the system's
// resolver, inside the network lab (both of its client namespaces allow ICMP).
#include "TraceLabRoute.h"
#include "app/OutputTab.h"
#include "app/TForm_Main.h"
#include "common/WorkerThread.h"
#include "common/ui/PanelBar.h"
#include "common/ui/Pictures.h"
#include "lookup/QStringPrinter.h"
#include "trace/ui/TraceController.h"
#include "trace/ui/TraceRowModel.h"
#include "trace/ui/TraceTab.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int WaitMs = 10000; // only reached when a test fails

class TraceWindowLab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VEXMAR_REQUIRE_LAB();
        ASSERT_TRUE(folder.isValid());
        form = std::make_unique<TForm_Main>(folder.path());
    }

    void TearDown() override
    {
        EXPECT_TRUE(TestSupport::waitForWorkers());
        form.reset();
    }

    // Presses Trace and waits until the trace and every name lookup have ended.
    void traceTo(const QString &destination)
    {
        form->TabSheet_Trace->Edit_Trace->setEditText(destination);
        form->TabSheet_Trace->Button_Trace->click();
        ASSERT_TRUE(TestSupport::pumpUntil(
            [this] {
                if (!form->TabSheet_Trace->Button_Trace->isEnabled() ||
                    WorkerThread::liveThreads() != 0)
                    return false;
                for (int row = 0; row < rows(); ++row)
                    if (cell(row, 0, TraceRowModel::ImageIndexRole).toInt() == 0)
                        return false;
                return true;
            },
            WaitMs));
    }
    int rows() const { return form->TabSheet_Trace->ListView_Trace->model()->rowCount(); }
    QVariant cell(int row, int column, int role = Qt::DisplayRole) const
    {
        const QAbstractItemModel *model = form->TabSheet_Trace->ListView_Trace->model();
        return model->index(row, column).data(role);
    }
    QString text(int row, int column) const { return cell(row, column).toString(); }

    QTemporaryDir folder;
    std::unique_ptr<TForm_Main> form;
};

TEST_F(TraceWindowLab, LocalhostGivesOneRowNamedByTheResolver)
{
    ASSERT_EQ(form->TabSheet_Trace->Edit_Trace->currentText(), QStringLiteral("localhost"));
    traceTo(QStringLiteral("localhost"));
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(text(0, 0), QStringLiteral("1"));
    EXPECT_EQ(text(0, 1), QStringLiteral("localhost"));
    EXPECT_EQ(text(0, 2), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(text(0, 4), QStringLiteral("No error"));
    EXPECT_EQ(cell(0, 0, TraceRowModel::ImageIndexRole).toInt(), 4);
    const QIcon shown = cell(0, 0, Qt::DecorationRole).value<QIcon>();
    EXPECT_EQ(shown.pixmap(16).toImage(), Pictures::rowImage(Pictures::NameFound, 16).toImage());
    EXPECT_EQ(form->TabSheet_Trace->Labels->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(form->TabSheet_Trace->StatusBar_Trace->panelText(1), QStringLiteral("No error"));
    EXPECT_FALSE(form->TabSheet_Trace->Button_TraceCancel->isEnabled());
    EXPECT_TRUE(
        form->TabSheet_Output->RichEdit_Output2->toPlainText().split('\n').contains("localhost"));
    EXPECT_EQ(form->TabSheet_Trace->Edit_Trace->count(), 1);
}

TEST_F(TraceWindowLab, RouteThroughTheRoutersShowsEveryHopWithNameAndTime)
{
    traceTo(NetLab::value("NAME_FAR"));
    expectRouteToFar(*form->TabSheet_Trace->ListView_Trace->model());
    for (int row = 0; row < rows(); ++row)
        EXPECT_EQ(cell(row, 3, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
                  Qt::AlignRight);
    EXPECT_EQ(form->TabSheet_Trace->Labels->text(), NetLab::value("FAR"));
}

} // namespace
