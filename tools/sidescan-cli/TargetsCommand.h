#pragma once
// sidescan-cli targets FILE.POI --kml OUT.kml | --kmz OUT.kmz | --geojson OUT.geojson
//                     | --csv OUT.csv [--palette 0-7]
// The target report of a POI file, in one or several formats in one run. A file
// the POI reader rejects writes nothing and exits 1 with a one-line reason.
#include <QStringList>
#include <QTextStream>

class TargetsCommand
{
public:
    static int run(const QStringList& args, QTextStream& out, QTextStream& err);
};
