#pragma once
// sidescan-cli chips FILE.POI RECORDING... --out OUT.POI [--scale M] [--size PX]
// [--along-track] [navigation options]: draws every contact's image chip from
// the recording it was seen on (the one whose file name its line names; with a
// single recording, that one for every point) and writes the POI file with the
// chips to OUT.POI, everything else as it was. A point no ping of its recording
// passes keeps the chip it had.
#include <QStringList>
#include <QTextStream>

class ChipsCommand
{
public:
    static int run(const QStringList& args, QTextStream& out, QTextStream& err);
};
