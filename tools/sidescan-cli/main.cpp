// sidescan-cli: command-line checks for operators (see --help).
#include "Subcommands.h"

#include <QCoreApplication>

#include <cstdio>

// The application object must exist before arguments() is called. Dropping the first entry removes
// the program name.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int rc = runSidescanCli(QCoreApplication::arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return rc;
}
