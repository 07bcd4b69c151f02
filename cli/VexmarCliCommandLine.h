// What the subcommands of vexmar-cli share: exit statuses, usage errors, the parsing of a
// subcommand's options and where its output goes.
#pragma once

#include "common/WholeFile.h"

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace Cli {

enum Exit : int {
    ExitOk = 0,     // every host good, the trace reached its destination, ...
    ExitBad = 1,    // a host is bad, a lookup failed, the destination was not reached
    ExitUsage = 2,  // bad command line, a list that cannot be read or is refused, a port in use
    ExitNoIcmp = 3, // this machine does not let the program send ICMP
};

// What ends a command before its work is done: one line on stderr (message) and the exit
// status, with nothing written.
class CommandError : public std::runtime_error
{
public:
    CommandError(Exit status, const QString &message);
    Exit status() const { return m_status; }
    QString message() const { return m_message; }

private:
    Exit m_status;
    QString m_message;
};

// A problem with what the user gave: a bad option, a list that cannot be read, a port in use.
struct UsageError : CommandError
{
    explicit UsageError(const QString &message) : CommandError(ExitUsage, message) {}
};

// ICMP cannot be sent here; the message says how to allow it.
struct NoIcmpError : CommandError
{
    explicit NoIcmpError(const QString &message) : CommandError(ExitNoIcmp, message) {}
};

// "vexmar-cli: " and the line on stderr.
void printError(const QString &line);
// A line of text on stderr as it is.
void printStderr(const QString &line);
bool stderrIsTerminal();

// A subcommand's parser with --help and the given options. parse() throws UsageError for an
// unknown option, a missing value or a wrong number of arguments; it returns false when
// --help was asked for (the help text is then on stdout).
class SubcommandParser
{
public:
    SubcommandParser(const QString &name, const QString &description, const QString &arguments);
    QCommandLineParser &parser() { return m_parser; }
    void addOption(const QCommandLineOption &option) { m_parser.addOption(option); }
    bool parse(const QStringList &arguments, int minPositional, int maxPositional);
    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name) const { return m_parser.value(name); }
    QStringList positional() const { return m_parser.positionalArguments(); }
    // The option's whole-number value within minimum..maximum, or nothing when not given.
    std::optional<int> integer(const QString &name, int minimum, int maximum) const;
    QString helpText() const;

private:
    QString m_name;
    QCommandLineParser m_parser;
};

// The output of a command: stdout, or a file given with --output that is written whole
// through a temporary file and a rename, only when the command succeeds.
class Output
{
public:
    // Opens the file's temporary at once, so that a folder that cannot be written to is a
    // usage error before any work; an empty path means stdout.
    explicit Output(const QString &path = {});
    ~Output();
    void write(const QByteArray &bytes);
    void writeLine(const QString &line);
    // stdout: what was written goes out now (a line-by-line output for another program).
    void flush();
    // A write to the file failed (a full disk): the file will not be replaced, and finish()
    // says why. A command that runs on may stop early.
    bool failed() const { return m_file && m_file->failed(); }
    // stdout: flushed; throws UsageError when anything written to it was lost. A file: its
    // temporary replaces the file; throws UsageError on failure, the file then as it was.
    void finish();
    bool toFile() const { return bool(m_file); }

private:
    std::unique_ptr<WholeFile> m_file;
    int m_stdoutError = 0; // the first failed write's error number
};

// Refuses an output file that is one of the files the command reads (the same file by device
// and inode, whatever the names: another path, a link): the output would replace it. inputs
// are pairs of a path and what it is ("the list").
void refuseOutputOverInput(const QString &outputPath,
                           const QList<std::pair<QString, QString>> &inputs);

// The option --output FILE that the subcommands share.
QCommandLineOption outputOption();

} // namespace Cli
