#pragma once
// sidescan-cli geotiff FILE.DB|FILE.xtf --out LINE.tif [--resolution M]
// [--slant-correct] [--palette 0-7]: writes the recording as a georeferenced
// image on the UTM grid of the line; counts on standard output, progress and
// errors on standard error.
#include <QStringList>
#include <QTextStream>

class GeoTiffCommand
{
public:
    static int run(const QStringList& args, QTextStream& out, QTextStream& err);
};
