#pragma once
// The subcommands of sidescan-cli. A subcommand gets its own arguments (without
// the program and subcommand names), writes results to `out` and one-line
// reasons to `err`, and returns the process exit code.
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <vector>

// One table of exit codes for every subcommand (--help and README show it).
namespace CliExit {
enum Code : int {
    Done = 0,
    InputFailure = 1,       // an input cannot be read or is not what it must be
    BadArguments = 2,       // refused before anything was read or written (an output that is an input too)
    OutputFailure = 3,      // an output cannot be written (disk full, read-only folder); old files are kept
    SonarUnreachable = 4,   // record: no sonar answered within the connect time-out
    NothingRecorded = 5,    // record: the sonar answered but no data arrived (data port blocked?)
    Interrupted = 6,        // SIGINT, SIGTERM or SIGHUP before the product was complete: nothing written
};
// The table as --help prints it, one "  N  meaning" line each.
QString table();
} // namespace CliExit

struct Subcommand
{
    const char* name;
    const char* usage;     // arguments, e.g. "FILE|-"
    const char* summary;   // one line for --help
    int (*run)(const QStringList& args, QTextStream& out, QTextStream& err);
};

// All subcommands in the order --help lists them.
const std::vector<Subcommand>& subcommands();

// Entry used by main(): dispatches argv[1..] and handles --help.
int runSidescanCli(const QStringList& args, QTextStream& out, QTextStream& err);

// True when the run `args` (the subcommand first) paints text and so needs a
// QGuiApplication rather than a QCoreApplication (a PDF report).
bool cliPaintsText(const QStringList& args);
