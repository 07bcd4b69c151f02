// The program entry without a display: a clear message and exit status 1, not a crash.
#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(ProgramEntry, WithoutADisplayTellsHowToRunOnAVirtualOne)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VEXMAR_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const QString message = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(message.contains(QStringLiteral("needs a display"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("xvfb-run -a "))) << message.toStdString();
}

} // namespace
