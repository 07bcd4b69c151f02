// The program entry without a display: a clear message and exit status 1, not a crash; and
// the command line, which needs no display at all.
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Runs the built program as a child process and checks its exit status and its two output streams.
// runWithoutDisplay starts it with the display settings taken out of its environment and gathers
// the result, and each test passes its own arguments. The status is 0 for a request that was
// answered, 1 for a missing display and 2 for a wrong option.
struct Finished
{
    // Stays -1 when the program didn't start, crashed or ran too long, which matches none of the
    // expected statuses.
    int exitCode = -1;
    QString out, err;
};

// The program with these arguments, with no display of any kind.
Finished runWithoutDisplay(const QStringList &arguments)
{
    // The rest of the environment is kept. QT_QPA_PLATFORM goes too, as a value such as
    // "offscreen" would let Qt start without a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VEXMAR_PROGRAM), arguments);
    Finished run;
    // Allows 30 seconds; a program still running after that is killed when the QProcess is
    // destroyed.
    if (!program.waitForFinished(30000) || program.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = program.exitCode();
    run.out = QString::fromLocal8Bit(program.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(program.readAllStandardError());
    return run;
}

TEST(ProgramEntry, WithoutADisplayTellsHowToRunOnAVirtualOne)
{
    const Finished run = runWithoutDisplay({});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("needs a display"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("xvfb-run -a "))) << run.err.toStdString();
}

TEST(ProgramEntry, VersionIsOneLineAndNeedsNoDisplay)
{
    const Finished run = runWithoutDisplay({QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringLiteral("vexmar 0.97\n"));
    // An empty error stream shows that the missing display was not even mentioned.
    EXPECT_EQ(run.err, QString());
}

TEST(ProgramEntry, HelpIsTheUsageAndNeedsNoDisplay)
{
    const Finished run = runWithoutDisplay({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage: vexmar [options] [list]\n")))
        << run.out.toStdString();
    for (const char *option : {"--help", "--version", "list"})
        EXPECT_TRUE(run.out.contains(QLatin1String(option))) << option;
    EXPECT_EQ(run.err, QString());
}

TEST(ProgramEntry, AnUnknownOptionSaysWhatWasWrongAndExitsTwo)
{
    const Finished run = runWithoutDisplay({QStringLiteral("--bogus")});
    EXPECT_EQ(run.exitCode, 2);
    // The complaint goes to the error stream alone, so a caller that reads the output gets
    // nothing.
    EXPECT_EQ(run.out, QString());
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("vexmar: Unknown option 'bogus'.\n")))
        << run.err.toStdString();
}

} // namespace
