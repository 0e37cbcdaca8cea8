#pragma once
// sidescan-cli mosaic FILE... --out SURVEY.tif [--resolution M] [--blend
// priority|average|max|last] [--no-normalize] [--kmz SURVEY.kmz] [--coverage
// COVER.geojson] [--area AREA.geojson] [--palette 0-7] [navigation options]:
// one mosaic of every recording given (each its own lines) as a Cloud-Optimized
// GeoTIFF, and as asked a KMZ super-overlay, the coverage as GeoJSON and the
// area's coverage figures and holidays. Progress on standard error, counts on
// standard output.
#include <QStringList>
#include <QTextStream>

class MosaicCommand
{
public:
    static int run(const QStringList& args, QTextStream& out, QTextStream& err);
};
