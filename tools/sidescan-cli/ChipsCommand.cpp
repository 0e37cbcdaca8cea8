/*
 * Fills a POI file with image chips rendered from sonar recordings and writes the result to a
 * separate file. The arguments are parsed and the output path is compared with the inputs before
 * the points are read into one list. That list is the shared state: recordingOf assigns points to
 * recordings, each recording renders its batch in one call, and the chips are stored back into the
 * same records. The output is written once at the end, so a failed render returns before it is
 * touched.
 */
#include "ChipsCommand.h"

#include "NavigationOptions.h"
#include "OptionValue.h"
#include "Subcommands.h"
#include "processClass/LocalFilePath.h"
#include "processClass/SafeFile.h"
#include "showClass/PoiFile.h"
#include "survey/ContactChipFile.h"
#include "survey/TargetReport.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <cmath>

namespace {

struct Options {
    QString poiFile;
    QStringList recordings;
    QString out;
    ContactChip::Options chip;
    NavigationOptions navigation;
};

QString parse(const QStringList& args, Options& o)
{
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Stays empty while the argument is accepted. The navigation options report through it
        // too, so their empty branch still reaches the shared test at the end of the loop body.
        QString reason;
        if (o.navigation.take(args, i, reason)) {
        } else if (a == QLatin1String("--out")) {
            reason = optionValue(args, i, "--out", "a file name", [&](const QString& v) {
                o.out = localFilePathFromUrl(v);
                return !v.isEmpty();
            });
        } else if (a == QLatin1String("--scale")) {
            reason = optionValue(args, i, "--scale", "metres per pixel from 0.005 to 1", [&](const QString& v) {
                bool ok = false;
                o.chip.scale = v.toDouble(&ok);
                return ok && std::isfinite(o.chip.scale) && o.chip.scale >= 0.005 && o.chip.scale <= 1.0;
            });
        } else if (a == QLatin1String("--size")) {
            reason = optionValue(args, i, "--size", "pixels from 16 to 2048", [&](const QString& v) {
                bool ok = false;
                // One number sets both sides, so the chip is square and testing the width covers
                // the height.
                o.chip.width = o.chip.height = v.toInt(&ok);
                return ok && o.chip.width >= 16 && o.chip.width <= 2048;
            });
        } else if (a == QLatin1String("--along-track")) {
            o.chip.orientation = ContactChip::Orientation::AlongTrack;
        } else if (a.startsWith(QLatin1String("--"))) {
            reason = QStringLiteral("unknown or incomplete option ") + a;
        } else {
            files << localFilePathFromUrl(a);
        }
        if (!reason.isEmpty())
            return reason;
    }
    if (files.size() < 2)
        return QStringLiteral("a POI file and at least one recording are needed");
    // The first bare argument is the POI file; taking it off the list leaves just the recordings,
    // so the order of these two lines matters.
    o.poiFile = files.takeFirst();
    o.recordings = files;
    if (o.out.isEmpty())
        return QStringLiteral("--out OUT.POI is required");
    return QString();
}

// The recording a point was seen on: the one its line names (by file name, any
// case; "live NAME" names the recording part NAME), or the only one given.
int recordingOf(const PoiRecord& p, const QStringList& recordings)
{
    QString line = p.line.trimmed();
    if (line.startsWith(QLatin1String("live ")))
        line = line.mid(5).trimmed();
    const QString name = QFileInfo(line).fileName();
    // The first match wins when two recordings share a file name. The empty-name test keeps a
    // point without a line from matching a path that ends in a slash. With recordings /a/L1.db and
    // /a/L2.db, the line "live l2.DB" is cut to "l2.DB" and gives 1.
    for (int i = 0; i < recordings.size(); ++i)
        if (!name.isEmpty() && QFileInfo(recordings[i]).fileName().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    // A sole recording takes the point even if its line names another file; with several, -1
    // leaves it to the closing report in run.
    return recordings.size() == 1 ? 0 : -1;
}

} // namespace

int ChipsCommand::run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    Options o;
    const QString reason = parse(args, o);
    if (!reason.isEmpty()) {
        err << "sidescan-cli chips: " << reason << '\n';
        return CliExit::BadArguments;
    }
    QStringList inputs = o.recordings;
    inputs << o.poiFile;
    for (const QString& input : inputs)
        if (SafeFile::sameFile(o.out, input)) {
            err << "sidescan-cli chips: " << o.out << " is the input file " << input << ": nothing written\n";
            return CliExit::BadArguments;
        }
    QLoggingCategory::setFilterRules(QStringLiteral("oq.poi.file.debug=false\noq.poi.file.warning=false"));
    QList<PoiRecord> pois;
    QString why;
    if (!PoiFile::read(o.poiFile, pois, &why)) {
        err << "sidescan-cli chips: " << o.poiFile << ": " << why << "; nothing written\n";
        return CliExit::InputFailure;
    }
    int drawn = 0;
    for (int r = 0; r < o.recordings.size(); ++r) {
        std::vector<ContactChipFile::Request> requests;
        // which[k] is the index in pois of the point behind requests[k]; both grow together, and
        // the results are read back by the same k.
        std::vector<int> which;
        for (int i = 0; i < pois.size(); ++i) {
            const PoiRecord& p = pois[i];
            if (!TargetReport::placed(p) || recordingOf(p, o.recordings) != r)
                continue;
            // The mark time is passed multiplied by 1000, so 1500 becomes 1500000; a point without
            // a positive time passes 0.
            requests.push_back({p.latitude, p.longitude, p.markedMs > 0 ? p.markedMs * 1000 : 0});
            which.push_back(i);
        }
        if (requests.empty())
            continue;
        const QString& recording = o.recordings[r];
        QString warning;
        const ContactChipFile::Result result =
            ContactChipFile::render(recording, o.navigation.resolve(recording, &warning), requests, o.chip);
        if (!warning.isEmpty())
            err << "sidescan-cli chips: " << warning << '\n';
        // Gives up the whole command, including chips already stored for earlier recordings, since
        // these exist only in memory until the final write.
        if (!result.ok) {
            err << "sidescan-cli chips: " << result.error << "; nothing written\n";
            return CliExit::InputFailure;
        }
        if (!result.warning.isEmpty())
            err << "sidescan-cli chips: " << result.warning << '\n';
        for (size_t k = 0; k < which.size(); ++k) {
            PoiRecord& p = pois[which[k]];
            if (result.chips[k].empty()) {
                out << "point " << p.id << ": no ping of " << recording << " passes it\n";
                continue;
            }
            // Must come before the message, which prints size and scale from the record.
            ContactChip::store(result.chips[k], p);
            ++drawn;
            out << "point " << p.id << ": chip " << p.chipWidth << "x" << p.chipHeight << " at " << p.chipScale
                << " m/pixel from " << result.pings[k] << " pings of " << recording << '\n';
        }
    }
    for (const PoiRecord& p : pois)
        if (TargetReport::placed(p) && recordingOf(p, o.recordings) < 0)
            out << "point " << p.id << ": its line " << (p.line.isEmpty() ? QStringLiteral("(none)") : p.line)
                << " is none of the recordings given\n";
    // Writes every point that was read, also those that got no chip.
    if (!PoiFile::write(pois, o.out, &why)) {
        err << "sidescan-cli chips: cannot write " << o.out << ": " << why << '\n';
        return CliExit::OutputFailure;
    }
    out << o.out << ": " << pois.size() << " point(s), " << drawn << " chip(s) drawn\n";
    return CliExit::Done;
}
