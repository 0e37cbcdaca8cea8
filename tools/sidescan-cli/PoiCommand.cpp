/*
 * Lists the points of one POI file as a table or as CSV and, when a folder is given, writes each
 * thumbnail there as a PNG. The arguments are checked in full before the file is touched. The
 * points are then read in one go, listed, and exported from the same list. Failures while
 * exporting are remembered and do not stop the work, and a damaged input is reported last, after
 * all that could be read has been used.
 */
#include "PoiCommand.h"

#include "Subcommands.h"
#include "processClass/SafeFile.h"
#include "survey/TargetReport.h"
#include "showClass/ColorTable.h"
#include "showClass/PoiThumbnail.h"
#include "showClass/PoiFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <cerrno>
#include <cmath>

int PoiCommand::run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString file;
    QString pngDir;
    int palette = ColorTable::Orange;
    bool csv = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // --png or --palette as the last argument has no value, fails its i + 1 test and ends in
        // the unknown or incomplete branch.
        if (a == QLatin1String("--csv")) {
            csv = true;
        } else if (a == QLatin1String("--png") && i + 1 < args.size()) {
            pngDir = args[++i];
        } else if (a == QLatin1String("--palette") && i + 1 < args.size()) {
            bool ok = false;
            palette = args[++i].toInt(&ok);
            if (!ok || !ColorTable::isValid(palette)) {
                err << "sidescan-cli poi: --palette takes a number from " OQ_PALETTE_RANGE_WORDS "\n";
                return CliExit::BadArguments;
            }
        } else if (a.startsWith(QLatin1String("--"))) {
            err << "sidescan-cli poi: unknown or incomplete option " << a << '\n';
            return CliExit::BadArguments;
        } else if (file.isEmpty()) {
            file = a;
        } else {
            err << "sidescan-cli poi: only one POI file at a time\n";
            return CliExit::BadArguments;
        }
    }
    if (file.isEmpty()) {
        err << "sidescan-cli poi: usage: sidescan-cli poi FILE.POI [--csv] [--png DIR --palette " OQ_PALETTE_RANGE "]\n";
        return CliExit::BadArguments;
    }
    if (!QFileInfo::exists(file)) {
        err << "sidescan-cli poi: " << file << ": no such file\n";
        return CliExit::InputFailure;
    }
    // The reader logs its own diagnostics; on a terminal only the one-line reason counts.
    QLoggingCategory::setFilterRules(QStringLiteral("oq.poi.file.debug=false\noq.poi.file.warning=false"));
    QList<PoiRecord> pois;
    // A damaged file can still yield the points before the damage. They are listed and exported
    // first, and this flag decides the exit code at the end.
    const bool complete = PoiFile::read(file, pois);

    if (csv)
        out << "id,latitude,longitude,across_track_m,path_offset_m,thumb_width,thumb_height\n";
    else
        out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                   .arg(QStringLiteral("id"), 6)
                   .arg(QStringLiteral("latitude"), 13)
                   .arg(QStringLiteral("longitude"), 14)
                   .arg(QStringLiteral("across(m)"), 10)
                   .arg(QStringLiteral("path(m)"), 11)
                   .arg(QStringLiteral("thumbnail"), 11);
    for (const PoiRecord& p : pois) {
        const QString size = p.hasPixels() ? QStringLiteral("%1x%2").arg(p.thumbWidth()).arg(p.thumbHeight())
                                           : QStringLiteral("none");
        // The report's rule: NaN, 0,0 (older files) and points off the earth have no position.
        const bool positioned = TargetReport::placed(p);
        // Left empty without a position, so the CSV keeps its columns and the table can put its
        // own words in their place.
        const QString lat = positioned ? QString::number(p.latitude, 'f', 7) : QString();
        const QString lon = positioned ? QString::number(p.longitude, 'f', 7) : QString();
        // A CSV row has seven fields in either case: a point without pixels gives 0,0 for the
        // thumbnail size, where the table says none.
        if (csv)
            out << p.id << ',' << lat << ',' << lon
                << ',' << QString::number(p.acrossTrack, 'f', 2) << ',' << QString::number(p.pathOffset, 'f', 2) << ','
                << (p.hasPixels() ? p.thumbWidth() : 0) << ',' << (p.hasPixels() ? p.thumbHeight() : 0) << '\n';
        else
            out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                       .arg(p.id, 6)
                       .arg(positioned ? lat : QStringLiteral("no position"), 13)
                       .arg(lon, 14)
                       .arg(p.acrossTrack, 10, 'f', 2)
                       .arg(p.pathOffset, 11, 'f', 2)
                       .arg(size, 11);
    }

    // Holds the result while the images are written: one that fails changes it, and the rest are
    // still tried.
    int rc = CliExit::Done;
    if (!pngDir.isEmpty()) {
        // mkpath also succeeds when the folder is already there. Without a folder no image could
        // be written, so a failure ends the command at once.
        if (!QDir().mkpath(pngDir)) {
            err << "sidescan-cli poi: cannot create folder " << pngDir << ": " << SafeFile::reason(errno) << '\n';
            return CliExit::OutputFailure;
        }
        for (const PoiRecord& p : pois) {
            const QImage img = PoiThumbnail::of(p, palette);
            // A point that gives no image is passed over and does not count as a failure.
            if (img.isNull())
                continue;
            // The name rests on the id alone: the point with id 7 goes to POI_7.png.
            const QString path = QDir(pngDir).filePath(QStringLiteral("POI_%1.png").arg(p.id));
            // The input may itself lie in this folder under such a name, and writing the image
            // would then destroy it.
            if (SafeFile::sameFile(path, file)) {
                err << "sidescan-cli poi: " << path << " is the input file: not written\n";
                rc = CliExit::OutputFailure;
                continue;
            }
            // Encoded in memory, then written beside the old file and renamed over it.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QString why;
            // A failed encoding ends the test before anything is written and leaves why empty;
            // that is how the message below tells it from a failed write.
            if (!img.save(&buffer, "PNG") || !SafeFile::write(path, png, &why)) {
                err << "sidescan-cli poi: " << (why.isEmpty() ? QStringLiteral("cannot encode ") + path : why) << '\n';
                rc = CliExit::OutputFailure;
            }
        }
    }
    // Damage to the input outranks a failed image: InputFailure is returned whatever rc holds.
    if (!complete) {
        err << "sidescan-cli poi: " << file << ": not a POI file or damaged after " << pois.size()
            << " complete point(s)\n";
        return CliExit::InputFailure;
    }
    return rc;
}
