// sidescan-cli: command-line checks for operators (see --help).
#include "Subcommands.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <csignal>
#include <memory>
#include <cstdio>

int main(int argc, char** argv)
{
#ifdef SIGPIPE
    // A closed output (`sidescan-cli ... | head`) fails the write it hits; it
    // never kills a run that is still saving data.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // A PDF report paints text, which needs Qt's fonts and so a QGuiApplication:
    // on the offscreen platform, as no window is ever shown. Every other run
    // stays a plain QCoreApplication.
    QStringList raw;
    for (int i = 1; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    std::unique_ptr<QCoreApplication> app;
    if (cliPaintsText(raw)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int rc = runSidescanCli(QCoreApplication::arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return rc;
}
