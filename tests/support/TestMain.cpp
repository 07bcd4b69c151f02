// main() of the test binaries.
#include "common/HandOver.h"

#include <gtest/gtest.h>

#ifdef VEXMAR_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The desktop's data folders are the tests' own, which hold no program files: where Vexmar
    // is installed, /usr/share/vexmar/ would give the window the installed example list and
    // manual instead of the test's. A test that looks there sets its own.
    qputenv("XDG_DATA_DIRS", VEXMAR_TEST_DATA_DIRS);
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    HandOverHub::install();
    return RUN_ALL_TESTS();
}
