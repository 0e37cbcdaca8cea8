/*
 * Turns one POI file into one or more target reports. The whole command line is parsed first into
 * the input path, the shared options and a list of format and path pairs. Then the outputs are
 * checked against the input and each other, and only after that is the file read and each report
 * written in the order given. Every problem up to and including the read returns before any output
 * is touched; a failed write does not stop the remaining ones.
 */
#include "TargetsCommand.h"

#include "Subcommands.h"
#include "processClass/SafeFile.h"
#include "showClass/ColorTable.h"
#include "showClass/PoiFile.h"
#include "survey/ContactReportPdf.h"
#include "survey/TargetReport.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <utility>
#include <vector>

namespace {

// The subcommand table holds its own copy of this argument list for --help, so a new option
// belongs in both.
const char* const kUsage =
    "usage: sidescan-cli targets FILE.POI --kml OUT.kml | --kmz OUT.kmz | --geojson OUT.geojson | --csv OUT.csv "
    "| --html OUT.html | --pdf OUT.pdf [--palette " OQ_PALETTE_RANGE "] [--coordinates decimal|dm] [--group-distance M]";

} // namespace

int TargetsCommand::run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString file;
    TargetReport::Options options;
    options.palette = ColorTable::Orange;
    std::vector<std::pair<TargetReport::Format, QString>> outputs;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // A value option given last fails its hasValue test and falls through to the branch for
        // unknown or incomplete options.
        const bool hasValue = i + 1 < args.size();
        // Stays unset until a format option matches. Every other branch below continues or
        // returns, so the code after the chain sees it only when it is set.
        TargetReport::Format format;
        if (a == QLatin1String("--kml"))
            format = TargetReport::Format::Kml;
        else if (a == QLatin1String("--kmz"))
            format = TargetReport::Format::Kmz;
        else if (a == QLatin1String("--geojson"))
            format = TargetReport::Format::GeoJson;
        else if (a == QLatin1String("--csv"))
            format = TargetReport::Format::Csv;
        else if (a == QLatin1String("--html"))
            format = TargetReport::Format::Html;
        else if (a == QLatin1String("--pdf"))
            format = TargetReport::Format::Pdf;
        else if (a == QLatin1String("--palette") && hasValue) {
            bool ok = false;
            options.palette = args[++i].toInt(&ok);
            if (!ok || !ColorTable::isValid(options.palette)) {
                err << "sidescan-cli targets: --palette takes a number from " OQ_PALETTE_RANGE_WORDS "\n";
                return CliExit::BadArguments;
            }
            continue;
        } else if (a == QLatin1String("--group-distance") && hasValue) {
            bool ok = false;
            options.groupDistance = args[++i].toDouble(&ok);
            // Written as !(x > 0) so that NaN is refused too, as every comparison with NaN is
            // false; the upper limit also stops infinity.
            if (!ok || !(options.groupDistance > 0) || options.groupDistance > 1000) {
                err << "sidescan-cli targets: --group-distance takes metres above 0, at most 1000\n";
                return CliExit::BadArguments;
            }
            continue;
        } else if (a == QLatin1String("--coordinates") && hasValue) {
            if (!ContactFields::styleOf(args[++i], options.coordinates)) {
                err << "sidescan-cli targets: --coordinates takes decimal (degrees) or dm (degrees and minutes)\n";
                return CliExit::BadArguments;
            }
            continue;
        } else if (a.startsWith(QLatin1String("--"))) {
            err << "sidescan-cli targets: unknown or incomplete option " << a << '\n';
            return CliExit::BadArguments;
        } else if (file.isEmpty()) {
            file = a;
            continue;
        } else {
            err << "sidescan-cli targets: only one POI file at a time\n";
            return CliExit::BadArguments;
        }
        // A following option is not taken as a file name: "--kml --csv a.csv" is refused instead
        // of writing a file called "--csv".
        if (!hasValue || args[i + 1].startsWith(QLatin1String("--"))) {
            err << "sidescan-cli targets: " << a << " needs an output file\n";
            return CliExit::BadArguments;
        }
        if (!TargetReport::available(format)) {
            err << "sidescan-cli targets: " << TargetReport::formatName(format) << " is not available in this build\n";
            return CliExit::BadArguments;
        }
        QString why;
        // Asked while parsing, so a run that cannot paint a PDF ends before its other reports are
        // written.
        if (format == TargetReport::Format::Pdf && !ContactReportPdf::canPaint(&why)) {
            err << "sidescan-cli targets: " << why << '\n';
            return CliExit::BadArguments;
        }
        // Stepping over the path here keeps the loop from taking it for the POI file.
        outputs.emplace_back(format, args[++i]);
    }
    if (file.isEmpty() || outputs.empty()) {
        err << "sidescan-cli targets: " << kUsage << '\n';
        return CliExit::BadArguments;
    }
    // An output that is the POI file, or another output of the same run, would
    // destroy what the report is made from.
    for (size_t k = 0; k < outputs.size(); ++k) {
        const QString& path = outputs[k].second;
        if (SafeFile::sameFile(path, file)) {
            err << "sidescan-cli targets: " << path << " is the input file " << file << ": nothing written\n";
            return CliExit::BadArguments;
        }
        // Comparing with earlier outputs only covers each pair once; three outputs need 0 + 1 + 2
        // comparisons. The absolute paths are compared as text, which also works for files that do
        // not exist yet: in /work, "a.kml" and "/work/a.kml" match.
        for (size_t j = 0; j < k; ++j)
            if (QFileInfo(path).absoluteFilePath() == QFileInfo(outputs[j].second).absoluteFilePath()
                || SafeFile::sameFile(path, outputs[j].second)) {
                err << "sidescan-cli targets: " << path << " is given twice: nothing written\n";
                return CliExit::BadArguments;
            }
    }
    // Tested after the arguments, so a wrong command line gives exit code 2 even when the file is
    // missing as well.
    if (!QFileInfo::exists(file)) {
        err << "sidescan-cli targets: " << file << ": no such file\n";
        return CliExit::InputFailure;
    }
    // The reader logs its own diagnostics; on a terminal only the one-line reason counts.
    QLoggingCategory::setFilterRules(QStringLiteral("oq.poi.file.debug=false\noq.poi.file.warning=false"));
    QList<PoiRecord> pois;
    if (!PoiFile::read(file, pois)) {
        // A report that silently lacks targets is worse than none.
        err << "sidescan-cli targets: " << file << ": not a POI file or damaged after " << pois.size()
            << " complete point(s); nothing written\n";
        return CliExit::InputFailure;
    }
    // Counted once for the file, since the number is the same for each format. These points are
    // still passed to write() along with the others.
    int unplaced = 0;
    for (const PoiRecord& p : pois)
        unplaced += TargetReport::placed(p) ? 0 : 1;
    int rc = 0;
    for (const auto& [format, path] : outputs) {
        QString why;
        if (!TargetReport::write(pois, format, path, options, &why)) {
            err << "sidescan-cli targets: " << why << '\n';
            // One failure is enough for exit code 3, and later successes do not reset it. With
            // --kml failing and --csv working, the CSV report is written and the run still returns
            // 3.
            rc = CliExit::OutputFailure;
            continue;
        }
        out << TargetReport::formatName(format) << ": " << path << " (" << pois.size() << " target(s), " << unplaced
            << " without position)\n";
    }
    return rc;
}
