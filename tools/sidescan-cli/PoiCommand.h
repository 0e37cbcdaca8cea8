#pragma once
// sidescan-cli poi FILE.POI [--csv] [--png DIR --palette 0-7]: lists every point of
// interest of a POI file (id, latitude, longitude, across-track distance, path
// offset, thumbnail size) as a table or CSV, and optionally writes each thumbnail
// as a PNG through a palette. Uses the program's own POI reader; a file it rejects
// gives a non-zero exit with a one-line reason, after listing what could be read.
#include <QStringList>
#include <QTextStream>

class PoiCommand
{
public:
    static int run(const QStringList& args, QTextStream& out, QTextStream& err);
};
