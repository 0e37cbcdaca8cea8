#pragma once
// sidescan-cli gps FILE|-: runs every line of an NMEA log (or standard input)
// through the program's own sentence parsers and prints one CSV line per input
// line: result code (0 parsed, 1 unknown sentence, 2 checksum error, 3 format
// error), latitude, longitude, speed in m/s, heading. Fields after the code are
// empty unless the code is 0.
#include <QByteArray>
#include <QStringList>
#include <QTextStream>

class GpsCommand
{
public:
    // Lines longer than this are reported as format errors without being kept.
    static constexpr qint64 kMaxLine = 64 * 1024;

    static int run(const QStringList& args, QTextStream& out, QTextStream& err);
    // The CSV line for one input line (without line end); the same parsing order
    // as the receiver: RMC first, SGPFPS when the line is no RMC sentence.
    static QString csvFor(const QByteArray& line);
};
