#pragma once
// Runs a sidescan-cli subcommand in process and keeps what it printed. Only for
// tests that link oq_sidescan_cli ("// ctest-link: oq_sidescan_cli").

#include "Subcommands.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

struct CliRun
{
    int rc = 0;
    QString out;
    QString err;
};

inline CliRun runCli(const QStringList& args)
{
    CliRun r;
    QTextStream out(&r.out), err(&r.err);
    r.rc = runSidescanCli(args, out, err);
    out.flush();
    err.flush();
    return r;
}
