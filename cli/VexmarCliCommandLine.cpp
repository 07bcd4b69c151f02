// What the subcommands of vexmar-cli share.
#include "cli/VexmarCliCommandLine.h"

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Cli {

CommandError::CommandError(Exit status, const QString &message)
    : std::runtime_error(message.toStdString()), m_status(status), m_message(message)
{}

void printStderr(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void printError(const QString &line)
{
    printStderr(QStringLiteral("vexmar-cli: ") + line);
}

bool stderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

SubcommandParser::SubcommandParser(const QString &name, const QString &description,
                                   const QString &arguments)
    : m_name(name)
{
    m_parser.setApplicationDescription(description);
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addHelpOption();
    if (!arguments.isEmpty()) {
        for (const QString &argument : arguments.split(u' ', Qt::SkipEmptyParts))
            m_parser.addPositionalArgument(argument, QString(), argument);
    }
}

QString SubcommandParser::helpText() const
{
    // Qt names the program file; the subcommand belongs after it.
    QString text = m_parser.helpText();
    const QString program = QCoreApplication::arguments().value(0);
    text.replace(QStringLiteral("Usage: ") + program,
                 QStringLiteral("Usage: vexmar-cli ") + m_name);
    return text;
}

bool SubcommandParser::parse(const QStringList &arguments, int minPositional, int maxPositional)
{
    // The first item stands for the program; QCommandLineParser skips it.
    if (!m_parser.parse(QStringList{m_name} + arguments))
        throw UsageError(m_name + QStringLiteral(": ") + m_parser.errorText());
    if (m_parser.isSet(QStringLiteral("help"))) {
        const QByteArray help = helpText().toUtf8();
        std::fwrite(help.constData(), 1, size_t(help.size()), stdout);
        std::fflush(stdout);
        return false;
    }
    const qsizetype count = m_parser.positionalArguments().size();
    if (count < minPositional)
        throw UsageError(m_name + QStringLiteral(": missing argument (see vexmar-cli ") + m_name +
                         QStringLiteral(" --help)"));
    if (count > maxPositional)
        throw UsageError(m_name + QStringLiteral(": unexpected argument '") +
                         m_parser.positionalArguments().value(maxPositional) + u'\'');
    return true;
}

std::optional<int> SubcommandParser::integer(const QString &name, int minimum, int maximum) const
{
    if (!m_parser.isSet(name))
        return std::nullopt;
    const QString text = m_parser.value(name);
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        throw UsageError(QStringLiteral("--%1 must be a whole number from %2 to %3, not '%4'")
                             .arg(name)
                             .arg(minimum)
                             .arg(maximum)
                             .arg(text));
    return value;
}

Output::Output(const QString &path)
{
    if (path.isEmpty())
        return;
    m_file = std::make_unique<WholeFile>(path);
    if (!m_file->open())
        throw UsageError(QStringLiteral("cannot write %1: %2").arg(path, m_file->errorString()));
}

Output::~Output() = default;

void Output::write(const QByteArray &bytes)
{
    if (m_file) {
        m_file->write(bytes);
        return;
    }
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) &&
        m_stdoutError == 0)
        m_stdoutError = errno;
}

void Output::writeLine(const QString &line)
{
    write(line.toUtf8() + '\n');
}

void Output::flush()
{
    if (!m_file && std::fflush(stdout) != 0 && m_stdoutError == 0)
        m_stdoutError = errno;
}

void Output::finish()
{
    if (!m_file) {
        // A redirection onto a full disk: the shell made the file, but what it holds is cut
        // short, and the run must not end as if it were whole.
        flush();
        if (m_stdoutError != 0 || std::ferror(stdout))
            throw UsageError(QStringLiteral("cannot write to standard output: %1")
                                 .arg(QString::fromLocal8Bit(
                                     std::strerror(m_stdoutError != 0 ? m_stdoutError : EIO))));
        return;
    }
    const QString path = m_file->fileName();
    if (!m_file->commit())
        throw UsageError(QStringLiteral("cannot write %1: %2").arg(path, m_file->errorString()));
    m_file.reset();
}

void refuseOutputOverInput(const QString &outputPath,
                           const QList<std::pair<QString, QString>> &inputs)
{
    if (outputPath.isEmpty())
        return;
    struct stat output
    {};
    // An output that is not there yet is no file being read.
    if (::stat(QFile::encodeName(outputPath).constData(), &output) != 0)
        return;
    for (const auto &[path, what] : inputs) {
        struct stat input
        {};
        if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &input) != 0)
            continue;
        if (input.st_dev == output.st_dev && input.st_ino == output.st_ino)
            throw UsageError(
                QStringLiteral("cannot write %1: it is %2 being read (%3); the output would "
                               "replace it")
                    .arg(outputPath, what, path));
    }
}

QCommandLineOption outputOption()
{
    return {{QStringLiteral("o"), QStringLiteral("output")},
            QStringLiteral("Write to <file> (whole, only when the command succeeds) instead of "
                           "stdout."),
            QStringLiteral("file")};
}

} // namespace Cli
