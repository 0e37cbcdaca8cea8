#pragma once
// The subcommands of sidescan-cli. A subcommand gets its own arguments (without
// the program and subcommand names), writes results to `out` and one-line
// reasons to `err`, and returns the process exit code.
#include <QStringList>
#include <QTextStream>

#include <vector>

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
