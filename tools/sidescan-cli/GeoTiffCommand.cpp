/*
 * Turns one recording into a georeferenced image and reports the outcome as counts and an exit
 * code. Once the arguments are parsed, the quick checks and settings come first: output against
 * input, GeoTIFF support, navigation, grid zone and a trial open of the file. After these the long
 * run starts, fed by the resolved navigation, watched by the stop signals and shown by a progress
 * bar. Its report is then read in a fixed order: warning, interruption, failure, success.
 */
#include "GeoTiffCommand.h"

#include "NavigationOptions.h"
#include "OptionValue.h"
#include "ProgressBar.h"
#include "StopSignals.h"
#include "Subcommands.h"
#include "processClass/SafeFile.h"
#include "survey/GeoTiffLine.h"
#include "processClass/FrameReader.h"
#include "processClass/LocalFilePath.h"
#include "showClass/ColorTable.h"

#include <QFileInfo>
#include <cmath>

namespace {

struct Options {
    QString file;
    QString out;
    GeoTiffLine::Options line;
    NavigationOptions navigation;
    // 0 means the option was not given, and run then leaves the default grid alone.
    int zone = 0;        // --utm-zone: the grid of an XTF file's projected coordinates
    bool south = false;
};

// Parses the arguments; returns an empty string or the one-line reason.
QString parse(const QStringList& args, Options& o)
{
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        QString reason;
        if (o.navigation.take(args, i, reason)) {
        } else if (a == QLatin1String("--slant-correct")) {
            o.line.slantCorrect = true;
        } else if (a == QLatin1String("--out")) {
            reason = optionValue(args, i, "--out", "a file name", [&](const QString& v) {
                o.out = v;
                return !v.isEmpty();
            });
        } else if (a == QLatin1String("--resolution")) {
            reason = optionValue(args, i, "--resolution", "a number of metres from 0.001 to 100", [&](const QString& v) {
                bool ok = false;
                // The value is stored before it is checked; a rejected one such as 0.0005 is never
                // used, as run stops on the reason that parse returns.
                o.line.resolution = v.toDouble(&ok);
                return ok && std::isfinite(o.line.resolution) && o.line.resolution >= 0.001 && o.line.resolution <= 100.0;
            });
        } else if (a == QLatin1String("--palette")) {
            reason = optionValue(args, i, "--palette", OQ_PALETTE_RANGE_WORDS, [&](const QString& v) {
                bool ok = false;
                o.line.palette = v.toInt(&ok);
                return ok && ColorTable::isValid(o.line.palette);
            });
        } else if (a == QLatin1String("--utm-zone")) {
            reason = optionValue(args, i, "--utm-zone", "a UTM zone 1 to 60 with N or S (e.g. 33N)", [&](const QString& v) {
                return FrameReader::parseGridZone(v, o.zone, o.south);
            });
        } else if (a.startsWith(QLatin1String("--"))) {
            reason = QStringLiteral("unknown option ") + a;
        } else {
            files << localFilePathFromUrl(a);
        }
        if (!reason.isEmpty())
            return reason;
    }
    // The output is a single image, so exactly one file is accepted; none and several get
    // different messages.
    if (files.size() != 1)
        return files.isEmpty() ? QStringLiteral("no FILE given") : QStringLiteral("only one FILE expected");
    o.file = files.first();
    if (o.out.isEmpty())
        return QStringLiteral("--out LINE.tif is required");
    return QString();
}

} // namespace

int GeoTiffCommand::run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    Options o;
    const QString reason = parse(args, o);
    if (!reason.isEmpty()) {
        err << "sidescan-cli geotiff: " << reason << '\n';
        return CliExit::BadArguments;
    }
    if (SafeFile::sameFile(o.file, o.out)) {
        err << "sidescan-cli geotiff: --out " << o.out << " is the input file " << o.file << ": nothing written\n";
        return CliExit::BadArguments;
    }
    // Asked before the recording is opened, so a build without GeoTIFF support fails at once.
    if (!GeoTiffLine::available()) {
        err << "sidescan-cli geotiff: this build cannot write GeoTIFF files\n";
        return CliExit::OutputFailure;
    }
    QString navWarning;
    o.line.navigation = o.navigation.resolve(o.file, &navWarning);
    if (!navWarning.isEmpty())
        err << "sidescan-cli geotiff: warning: " << navWarning << '\n';
    // Has to come before the probe and the run, since the zone is a shared default of FrameReader
    // and not part of o.line.
    if (o.zone != 0 && !FrameReader::setDefaultGridZone(o.zone, o.south)) {
        err << "sidescan-cli geotiff: --utm-zone: the projection is not available\n";
        return CliExit::OutputFailure;
    }
    {
        // Coordinates the file cannot place are refused with their reason, not
        // as a file without positions.
        FrameReader probe;
        // A file that cannot be opened passes this test and is left to the run below, which
        // reports through r.error. The enclosing block ends the probe's life before that run
        // starts.
        if (probe.open(o.file) && !probe.navigationError().isEmpty()) {
            err << "sidescan-cli geotiff: " << o.file << ": " << probe.navigationError() << '\n';
            return CliExit::InputFailure;
        }
    }
    // Ctrl-C, SIGTERM or a closed terminal ends the work at the next ping or
    // strip; the half-made image is removed and an older file of that name kept.
    StopSignals stops;
    ProgressBar bar(err, QFileInfo(o.file).fileName());
    const GeoTiffLine::Report r =
        GeoTiffLine::run(o.file, o.out, o.line, StopSignals::keepGoing(), [&bar](double p) { bar.update(p); });
    // The bar writes to the same stream as the messages below, so it is ended first.
    bar.finish();
    if (!r.warning.isEmpty())
        err << "sidescan-cli geotiff: warning: " << r.warning << '\n';
    // Tested before ok, so an interruption gets its own exit code instead of being taken for an
    // input or output failure.
    if (r.stopped) {
        err << "sidescan-cli geotiff: interrupted (" << StopSignals::lastSignalName() << "): nothing written to "
            << o.out << '\n';
        return CliExit::Interrupted;
    }
    if (!r.ok) {
        err << "sidescan-cli geotiff: " << r.error << '\n';
        return r.outputFailed ? CliExit::OutputFailure : CliExit::InputFailure;
    }
    out << o.file << " -> " << o.out << ": " << r.width << 'x' << r.height << " pixels at " << r.resolution
        << " m, EPSG:" << r.epsg << ", " << r.pingsUsed << " pings used, " << r.pingsWithoutPosition
        << " skipped without position";
    if (r.pingsUnusable)
        out << ", " << r.pingsUnusable << " unusable";
    // With slant correction this count is printed even when it is zero; the optional counts around
    // it appear only when they are not.
    if (o.line.slantCorrect)
        out << ", bottom not found in " << r.bottomNotFound;
    if (r.badRecords)
        out << ", " << r.badRecords << " bad records";
    if (r.fixesRejected)
        out << ", " << r.fixesRejected << " GPS fixes rejected";
    if (r.lineBreaks)
        out << ", " << r.lineBreaks << " gaps in the navigation";
    // Any heading source other than Device is worded as the track.
    out << ", heading from "
        << (r.headingSource == NavigationModel::HeadingSource::Device ? "the sonar" : "the track");
    out << '\n';
    return CliExit::Done;
}
