/*
 * Holds the table that ties each subcommand's name to its help text and its function, and
 * dispatches a command line through it. The same table feeds the general help, the help of one
 * subcommand and the lookup by name, so a new entry appears in all three at once. The first
 * argument selects the entry, the remaining ones go to its function unchanged, and that function's
 * return value becomes the exit code. Mistakes found before a subcommand is chosen end with the
 * bad-arguments code and a line on the error stream.
 */
#include "Subcommands.h"

#include "showClass/ColorTable.h"

#include "ChipsCommand.h"
#include "ConvertCommand.h"
#include "GeoTiffCommand.h"
#include "GpsCommand.h"
#include "InfoCommand.h"
#include "MosaicCommand.h"
#include "PoiCommand.h"
#include "RecordCommand.h"
#include "RenderCommand.h"
#include "TargetsCommand.h"

const std::vector<Subcommand>& subcommands()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid. Each entry is filled by position: name, usage, summary, function. Usage and
    // summary have the same type, so swapping them would still compile and only garble the help.
    // OQ_PALETTE_RANGE is joined to its neighbours as adjacent string literals, so it must remain
    // a quoted literal and not become a number.
    static const std::vector<Subcommand> list = {
        {"gps", "FILE|-", "parse NMEA lines (a log file or standard input) and print code,lat,lon,speed,heading per line",
         &GpsCommand::run},
        {"convert", "[--sidescan-only] [--forward M --starboard M --below M] [--cable-out M --towfish-depth M | --water-depth M] FILE.DB...",
         "export DB recordings as XTF files next to them (FILE.xtf); --sidescan-only writes port and starboard only; "
         "ship fields: the antenna at each ping's time, sensor fields: the sonar (NAME.nav.ini, then the options)",
         &ConvertCommand::run},
        {"info", "FILE", "frames, channels, samples, range, ping period, duration, track, positions, device and damage of a DB or XTF file",
         &InfoCommand::run},
        {"render", "FILE --out IMAGE.png [--width 1920 --height 1080 --palette " OQ_PALETTE_RANGE " --gamma G --brightness B --downscan]",
         "render the waterfall at the end of a DB or XTF file as playback shows it", &RenderCommand::run},
        {"poi", "FILE.POI [--csv] [--png DIR --palette " OQ_PALETTE_RANGE "]",
         "list the points of interest of a POI file; write their thumbnails as PNG", &PoiCommand::run},
        {"targets", "FILE.POI --kml OUT.kml | --kmz OUT.kmz | --geojson OUT.geojson | --csv OUT.csv | --html OUT.html "
                    "| --pdf OUT.pdf [--palette " OQ_PALETTE_RANGE "] [--coordinates decimal|dm] [--group-distance M]",
         "target report of a POI file: placemarks, features or rows with id, position, time, notes and thumbnail; "
         "HTML (one page, sortable, images inside) and PDF for people, positions in decimal degrees or degrees and minutes; "
         "contacts of different lines closer than --group-distance (3 m) are one object",
         &TargetsCommand::run},
        {"chips", "FILE.POI RECORDING... --out OUT.POI [--scale M] [--size PX] [--along-track] "
                  "[--forward M --starboard M --below M] [--cable-out M --towfish-depth M | --water-depth M] [--max-speed M/S]",
         "draw every contact's image chip (the seabed around it at a fixed ground scale, 0.05 m per pixel and 400 pixels "
         "by default, north-up or along-track) from the recording its line names and write the POI file with them",
         &ChipsCommand::run},
        {"record",
         "--out DIR/NAME.DB (--sonar ADDRESS | --search) [--range M --frequency KHZ --gain 0-16|A,B,C --power 0-100|255] "
         "[--gps-udp ADDR:PORT | --gps-serial DEVICE --baud N] [--speed M/S] [--duration S] [--connect-timeout S] [--config FILE] [--verbose] "
         "[--forward M --starboard M --below M] [--cable-out M --towfish-depth M | --water-depth M] [--mosaic SURVEY.tif]",
         "record a survey without a window: connect, set up and start the sonar, record DB parts until the duration, "
         "SIGINT, SIGTERM or SIGHUP (a clean end, exit 0); the sonar's offsets "
         "and towfish (options or the config's [navigation]) are saved as NAME.nav.ini beside the recording; "
         "--mosaic keeps a survey mosaic (as `mosaic` writes it) of every closed part, the last one at the end "
         "(a second signal gives that up; exit 3 when the mosaic could not be made)",
         &RecordCommand::run},
        {"geotiff", "FILE.DB|FILE.xtf --out LINE.tif [--resolution M] [--slant-correct] [--palette " OQ_PALETTE_RANGE "] "
                    "[--forward M --starboard M --below M] [--cable-out M --towfish-depth M | --water-depth M] [--max-speed M/S] [--utm-zone 1-60N|S]",
         "write a recording as a georeferenced image (GeoTIFF, UTM) of the seabed; every ping placed by its time between "
         "GPS fixes, the sonar by its offsets from the antenna or its layback (the recording's NAME.nav.ini, then the options)",
         &GeoTiffCommand::run},
        {"mosaic", "FILE... --out SURVEY.tif [--resolution M] [--blend priority|average|max|last] [--no-normalize] "
                   "[--kmz SURVEY.kmz] [--coverage COVER.geojson] [--area AREA.geojson] [--palette " OQ_PALETTE_RANGE "] "
                   "[--forward M --starboard M --below M] [--cable-out M --towfish-depth M | --water-depth M] [--max-speed M/S] [--utm-zone 1-60N|S]",
         "one mosaic of every recording given (each its own lines) on the UTM grid of the survey's centre: a Cloud-Optimized "
         "GeoTIFF (grey or colour table, alpha, line count), a KMZ super-overlay, coverage 1x/2x as GeoJSON; with --area "
         "the covered percentages and every holiday over 4 m^2 (default resolution: the finest range step, at least 0.05 m)",
         &MosaicCommand::run},
    };
    return list;
}

QString CliExit::table()
{
    // These numbers are typed by hand and not derived from CliExit::Code, so a changed or added
    // code has to be edited in both places. The text ends with a line feed, which is why the
    // callers add none after it.
    return QStringLiteral("exit codes (every subcommand):\n"
                          "  0  done\n"
                          "  1  an input cannot be read or is not what it must be\n"
                          "  2  bad arguments, refused before anything was read or written (also an output that is an input)\n"
                          "  3  an output cannot be written (disk full, read-only folder); old files are kept\n"
                          "  4  record: no sonar answered within the connect time-out (or a shorter --duration)\n"
                          "  5  record: the sonar answered but no data arrived (data port blocked by a firewall?)\n"
                          "  6  interrupted (SIGINT, SIGTERM, SIGHUP) before the product was complete: nothing written\n");
}

namespace {

// Prints two lines per entry, the name with its arguments and then the indented summary, in table
// order. The exit codes follow once at the end, as they hold for every subcommand.
void printHelp(QTextStream& out)
{
    out << "usage: sidescan-cli <subcommand> [arguments]\n\nsubcommands:\n";
    for (const Subcommand& s : subcommands())
        out << "  " << s.name << ' ' << s.usage << "\n      " << s.summary << '\n';
    out << '\n' << CliExit::table();
}

} // namespace

// Decided from the raw arguments, because the kind of application object must be known before any
// subcommand parses its options. The option is looked for at any position: "targets a.poi --pdf
// r.pdf" gives true, while "targets a.poi --kml r.kml" and an empty list give false. Another
// subcommand that starts painting text has to be added here.
bool cliPaintsText(const QStringList& args)
{
    return !args.isEmpty() && args.first() == QLatin1String("targets") && args.contains(QLatin1String("--pdf"));
}

int runSidescanCli(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // This check must come first, since args.first() below requires a list that is not empty.
    if (args.isEmpty()) {
        err << "sidescan-cli: no subcommand given (try --help)\n";
        return CliExit::BadArguments;
    }
    const QString& name = args.first();
    // Help that was asked for goes to the normal output and counts as success, unlike the missing
    // subcommand above, which is an error.
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        printHelp(out);
        return CliExit::Done;
    }
    for (const Subcommand& s : subcommands()) {
        // Names must match exactly, including case; abbreviations are not accepted.
        if (name != QLatin1String(s.name))
            continue;
        // Drops the subcommand's own name: "info a.db" reaches the info function as the single
        // argument "a.db".
        const QStringList rest = args.mid(1);
        // A help option anywhere in the arguments wins over running, even where it stands in the
        // place of another option's value. "render a.db --out -h" therefore prints the usage and
        // renders nothing, so subcommands never see either spelling when started from here.
        if (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h"))) {
            out << "usage: sidescan-cli " << s.name << ' ' << s.usage << "\n    " << s.summary << "\n\n"
                << CliExit::table();
            return CliExit::Done;
        }
        return s.run(rest, out, err);
    }
    // Reached only when no entry matched, because a match returns from inside the loop.
    err << "sidescan-cli: unknown subcommand \"" << name << "\" (try --help)\n";
    return CliExit::BadArguments;
}
