#include "GeoTiffCommand.h"

#include "ProgressBar.h"
#include "processClass/GeoTiffLine.h"
#include "processClass/LocalFilePath.h"
#include "showClass/ColorTable.h"

#include <QFileInfo>
#include <atomic>
#include <cmath>

namespace {

struct Options {
    QString file;
    QString out;
    GeoTiffLine::Options line;
};

// Parses the arguments; returns an empty string or the one-line reason.
QString parse(const QStringList& args, Options& o)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == QLatin1String("--slant-correct")) {
            o.line.slantCorrect = true;
        } else if (a == QLatin1String("--out")) {
            if (!hasValue)
                return QStringLiteral("--out needs a file name");
            o.out = args[++i];
        } else if (a == QLatin1String("--resolution")) {
            if (!hasValue)
                return QStringLiteral("--resolution needs a value");
            o.line.resolution = args[++i].toDouble(&ok);
            if (!ok || !std::isfinite(o.line.resolution) || o.line.resolution < 0.001 || o.line.resolution > 100.0)
                return QStringLiteral("--resolution must be a number of metres from 0.001 to 100");
        } else if (a == QLatin1String("--palette")) {
            if (!hasValue)
                return QStringLiteral("--palette needs a value");
            o.line.palette = args[++i].toInt(&ok);
            if (!ok || !ColorTable::isValid(o.line.palette))
                return QStringLiteral("--palette must be 0 to 6");
        } else if (a.startsWith(QLatin1String("--"))) {
            return QStringLiteral("unknown option ") + a;
        } else if (o.file.isEmpty()) {
            o.file = localFilePathFromUrl(a);
        } else {
            return QStringLiteral("only one FILE expected");
        }
    }
    if (o.file.isEmpty())
        return QStringLiteral("no FILE given");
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
        return 2;
    }
    if (!GeoTiffLine::available()) {
        err << "sidescan-cli geotiff: this build cannot write GeoTIFF files\n";
        return 1;
    }
    std::atomic<bool> go{true};
    ProgressBar bar(err, QFileInfo(o.file).fileName());
    const GeoTiffLine::Report r = GeoTiffLine::run(o.file, o.out, o.line, go, [&bar](double p) { bar.update(p); });
    bar.finish();
    if (!r.warning.isEmpty())
        err << "sidescan-cli geotiff: warning: " << r.warning << '\n';
    if (!r.ok) {
        err << "sidescan-cli geotiff: " << r.error << '\n';
        return 1;
    }
    out << o.file << " -> " << o.out << ": " << r.width << 'x' << r.height << " pixels at " << r.resolution
        << " m, EPSG:" << r.epsg << ", " << r.pingsUsed << " pings used, " << r.pingsWithoutPosition
        << " skipped without position";
    if (r.pingsUnusable)
        out << ", " << r.pingsUnusable << " unusable";
    if (o.line.slantCorrect)
        out << ", bottom not found in " << r.bottomNotFound;
    if (r.badRecords)
        out << ", " << r.badRecords << " bad records";
    out << '\n';
    return 0;
}
