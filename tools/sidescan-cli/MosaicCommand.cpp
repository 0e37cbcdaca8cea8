/*
 * Turns the command line into the options of one SurveyMosaic run, carries it out and reports the
 * result. parse fills an Options from left to right and stops at the first bad argument; run then
 * settles the navigation settings and the grid zone, sets up the stop signals and calls
 * SurveyMosaic::run with a progress callback. Progress, warnings and errors go to err, the figures
 * to out. The report is tested in a fixed order, stopped, then failed, then done, and that decides
 * the exit code.
 */
#include "MosaicCommand.h"

#include "NavigationOptions.h"
#include "OptionValue.h"
#include "ProgressBar.h"
#include "StopSignals.h"
#include "Subcommands.h"
#include "processClass/FrameReader.h"
#include "processClass/LocalFilePath.h"
#include "showClass/ColorTable.h"
#include "survey/SurveyMosaic.h"

#include <QFileInfo>
#include <cmath>
#include <memory>

namespace {

// navigation and zone are kept apart from mosaic because run still has work to do on them: the
// first is laid over a recording's settings file, the second becomes FrameReader's default. A zone
// of 0 means that --utm-zone was not given.
struct Options {
    SurveyMosaic::Options mosaic;
    NavigationOptions navigation;
    int zone = 0;
    bool south = false;
};

// Returns an empty string on success, else the reason for the refusal. After a refusal o can be
// partly filled, as values are stored before they are checked; run ends without using it.
QString parse(const QStringList& args, Options& o)
{
    // Makes a check for optionValue that stores the path straight into the given field and refuses
    // an empty value. It keeps a reference to that field, so the field must outlive it.
    auto file = [](QString& into) {
        return [&into](const QString& v) {
            into = localFilePathFromUrl(v);
            return !v.isEmpty();
        };
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        QString reason;
        // The branch is empty because take has done the work: it has moved i onto the value, and a
        // reason it set is picked up after the chain.
        if (o.navigation.take(args, i, reason)) {
        } else if (a == QLatin1String("--out")) {
            reason = optionValue(args, i, "--out", "a file name", file(o.mosaic.out));
        } else if (a == QLatin1String("--kmz")) {
            reason = optionValue(args, i, "--kmz", "a file name ending in .kmz", [&](const QString& v) {
                o.mosaic.kmz = localFilePathFromUrl(v);
                return v.endsWith(QLatin1String(".kmz"), Qt::CaseInsensitive);
            });
        } else if (a == QLatin1String("--coverage")) {
            reason = optionValue(args, i, "--coverage", "a file name", file(o.mosaic.coverage));
        } else if (a == QLatin1String("--area")) {
            reason = optionValue(args, i, "--area", "a GeoJSON file", file(o.mosaic.area));
        } else if (a == QLatin1String("--resolution")) {
            reason = optionValue(args, i, "--resolution", "a number of metres from 0.01 to 100", [&](const QString& v) {
                bool ok = false;
                o.mosaic.resolution = v.toDouble(&ok);
                return ok && std::isfinite(o.mosaic.resolution) && o.mosaic.resolution >= 0.01
                    && o.mosaic.resolution <= 100.0;
            });
        } else if (a == QLatin1String("--blend")) {
            reason = optionValue(args, i, "--blend", "priority, average, max or last", [&](const QString& v) {
                using B = MosaicOptions::Blend;
                const std::pair<const char*, B> names[] = {
                    {"priority", B::Priority}, {"average", B::Average}, {"max", B::Max}, {"last", B::Last}};
                // Names must match exactly, in lower case; with no match the result is false and
                // optionValue words the refusal.
                for (const auto& [name, blend] : names)
                    if (v == QLatin1String(name)) {
                        o.mosaic.blend = blend;
                        return true;
                    }
                return false;
            });
        } else if (a == QLatin1String("--no-normalize")) {
            o.mosaic.normalize = false;
        } else if (a == QLatin1String("--palette")) {
            reason = optionValue(args, i, "--palette", OQ_PALETTE_RANGE_WORDS, [&](const QString& v) {
                bool ok = false;
                o.mosaic.palette = v.toInt(&ok);
                return ok && ColorTable::isValid(o.mosaic.palette);
            });
        } else if (a == QLatin1String("--utm-zone")) {
            reason = optionValue(args, i, "--utm-zone", "a UTM zone 1 to 60 with N or S (e.g. 33N)",
                                 [&](const QString& v) { return FrameReader::parseGridZone(v, o.zone, o.south); });
        } else if (a.startsWith(QLatin1String("--"))) {
            reason = QStringLiteral("unknown option ") + a;
        } else {
            // Whatever does not start with two dashes is taken as a recording, so -x would be a
            // file name.
            o.mosaic.files << localFilePathFromUrl(a);
        }
        if (!reason.isEmpty())
            return reason;
    }
    // Checked after the loop because files and options may come in any order. run relies on the
    // list not being empty when it takes the first file.
    if (o.mosaic.files.isEmpty())
        return QStringLiteral("no FILE given");
    if (o.mosaic.out.isEmpty())
        return QStringLiteral("--out SURVEY.tif is required");
    return QString();
}

QString percent(double v)
{
    return QString::number(v, 'f', 2) + QStringLiteral(" %");
}

} // namespace

int MosaicCommand::run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    Options o;
    const QString reason = parse(args, o);
    if (!reason.isEmpty()) {
        err << "sidescan-cli mosaic: " << reason << '\n';
        return CliExit::BadArguments;
    }
    QString navWarning;
    // The settings file is looked up for the first recording only, and the options given go on
    // top. A problem reported here is a warning and does not end the run.
    o.mosaic.navigation = o.navigation.resolve(o.mosaic.files.first(), &navWarning);
    if (!navWarning.isEmpty())
        err << "sidescan-cli mosaic: warning: " << navWarning << '\n';
    // The zone's text was already accepted in parse, so a failure here concerns the projection and
    // is not reported as a bad argument.
    if (o.zone != 0 && !FrameReader::setDefaultGridZone(o.zone, o.south)) {
        err << "sidescan-cli mosaic: --utm-zone: the projection is not available\n";
        return CliExit::OutputFailure;
    }

    // Ctrl-C, SIGTERM or a closed terminal ends the work at the next ping or
    // block; a product not complete is removed and an older file of its name kept.
    StopSignals stops;
    // These two live outside the callback because they must last from one call to the next: the
    // bar now showing and the stage it was made for.
    std::unique_ptr<ProgressBar> bar;
    QString shownStage;
    const SurveyMosaic::Report r =
        SurveyMosaic::run(o.mosaic, StopSignals::keepGoing(), [&](const QString& stage, double done) {
            // A new stage ends the old bar before its own heading is written. shownStage starts
            // empty, so the first named stage creates the bar that update needs below.
            if (stage != shownStage) {
                if (bar)
                    bar->finish();
                shownStage = stage;
                err << "sidescan-cli mosaic: " << stage << "...\n";
                err.flush();
                bar = std::make_unique<ProgressBar>(err, stage);
            }
            bar->update(done);
        });
    // No later stage ends the last bar, so it is ended here; without a progress call there is
    // none.
    if (bar)
        bar->finish();
    for (const QString& w : r.warnings)
        err << "sidescan-cli mosaic: warning: " << w << '\n';
    // Tested before ok, so that an interrupted run gets its own message and exit code instead of
    // being reported as a failure.
    if (r.stopped) {
        err << "sidescan-cli mosaic: interrupted (" << StopSignals::lastSignalName()
            << "): no half-written product left\n";
        return CliExit::Interrupted;
    }
    if (!r.ok) {
        err << "sidescan-cli mosaic: " << r.error << '\n';
        if (r.outputFailed)
            return CliExit::OutputFailure;
        // The exit code hangs on the wording of the error: these two phrases count as bad
        // arguments, all others as an input failure. Rewording them in SurveyMosaic would change
        // the code returned here.
        return r.error.contains(QLatin1String("one of the inputs")) || r.error.contains(QLatin1String("two products"))
            ? CliExit::BadArguments
            : CliExit::InputFailure;
    }
    for (const MosaicSource::FileReport& f : r.files) {
        out << f.path << ": ";
        // A recording can be left out although the run as a whole succeeded; its counts are then
        // not printed.
        if (!f.ok) {
            out << "left out\n";
            continue;
        }
        out << f.pingsUsed << " pings used, " << f.pingsWithoutPosition << " skipped without position";
        if (f.pingsUnusable)
            out << ", " << f.pingsUnusable << " unusable";
        out << ", " << f.lines << (f.lines == 1 ? " line" : " lines");
        if (f.fixesRejected)
            out << ", " << f.fixesRejected << " GPS fixes rejected";
        out << '\n';
    }
    out << o.mosaic.out << ": " << r.width << 'x' << r.height << " pixels at " << r.resolution << " m, EPSG:" << r.epsg
        << ", " << r.lines << (r.lines == 1 ? " line, " : " lines, ") << r.pingsUsed << " pings used, "
        << r.pingsSkipped << " skipped\n";
    if (!o.mosaic.kmz.isEmpty())
        out << o.mosaic.kmz << ": KMZ super-overlay (WGS84)\n";
    if (!o.mosaic.coverage.isEmpty())
        out << o.mosaic.coverage << ": coverage 1x and 2x (GeoJSON, WGS84)\n";
    if (r.analysed) {
        const CoverageAnalysis::Result& a = r.analysis;
        out << "area " << QString::number(a.areaM2, 'f', 1) << " m^2: covered 1x " << percent(a.covered1Percent)
            << ", 2x " << percent(a.covered2Percent) << ", " << a.holidays.size()
            << (a.holidays.size() == 1 ? " holiday" : " holidays") << " over 4 m^2\n";
        for (const CoverageAnalysis::Holiday& h : a.holidays)
            out << "holiday " << QString::number(h.latitude, 'f', 7) << ',' << QString::number(h.longitude, 'f', 7)
                << ' ' << QString::number(h.areaM2, 'f', 1) << " m^2\n";
    }
    return CliExit::Done;
}
