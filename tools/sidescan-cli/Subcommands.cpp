#include "Subcommands.h"

#include "GpsCommand.h"

const std::vector<Subcommand>& subcommands()
{
    static const std::vector<Subcommand> list = {
        {"gps", "FILE|-", "parse NMEA lines (a log file or standard input) and print code,lat,lon,speed,heading per line",
         &GpsCommand::run},
    };
    return list;
}

namespace {

void printHelp(QTextStream& out)
{
    out << "usage: sidescan-cli <subcommand> [arguments]\n\nsubcommands:\n";
    for (const Subcommand& s : subcommands())
        out << "  " << s.name << ' ' << s.usage << "\n      " << s.summary << '\n';
}

} // namespace

int runSidescanCli(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty()) {
        err << "sidescan-cli: no subcommand given (try --help)\n";
        return 2;
    }
    const QString& name = args.first();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        printHelp(out);
        return 0;
    }
    for (const Subcommand& s : subcommands()) {
        if (name == QLatin1String(s.name))
            return s.run(args.mid(1), out, err);
    }
    err << "sidescan-cli: unknown subcommand \"" << name << "\" (try --help)\n";
    return 2;
}
