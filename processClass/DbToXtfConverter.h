#pragma once
// The DB-to-XTF conversion itself, shared by the UI's converter (on its own
// thread) and the command-line tool: the DB file is reassembled into frames
// exactly as live data are and every frame becomes one XTF ping record.
//
// On a machine with more than one core the input is cut into segments that two
// threads convert side by side; the records are written in input order and the
// output is the same as that of one thread going through the file.

#include "geo/NavigationModel.h"

#include <QString>
#include <atomic>
#include <functional>

class DbToXtfConverter
{
public:
    struct Report {
        bool ok = false;          // the whole input was converted
        bool stopped = false;     // ended early because keepGoing was cleared
        QString error;            // operator-facing reason when neither
        qint64 framesWritten = 0;
        qint64 framesDropped = 0; // refused by the encoder or with an unusable resolution
        qint64 badPackets = 0;    // dropped by the frame assembler
        qint64 trailingBytes = 0; // partial packet at the end of the input, ignored
    };
    using Progress = std::function<void(double)>;

    // Packets per read (127 KiB): small enough that a chunk is still in cache when
    // its frames are encoded.
    static constexpr int kReadPackets = 128;
    // Packets per segment (about 2 MB of input). A segment's records wait in memory
    // while the segments before it are still being converted.
    static constexpr int kSegmentPackets = 2048;

    struct Tuning {
        int segmentPackets = kSegmentPackets;
        int threads = 0;   // 0: two when the machine has more than one core
        bool sidescanOnly = false;   // port and starboard only (XtfConfig::sidescanOnly)
        // Where the pings are placed: a first pass over the file's headers gives
        // the navigation model its fixes; each ping's ship fields then get the
        // antenna at the ping's time and its course, the sensor fields the sonar
        // (offsets, towfish). A ping the model cannot place has no position.
        NavigationSettings navigation;
    };

    // The input's path up to its last "." (the whole path without one) + ".xtf".
    static QString outputPathFor(const QString& inputPath);

    // Converts; `keepGoing` is tested after every packet, `progress` gets the
    // fraction of the input read after every frame (one call at a time, never
    // decreasing, possibly from either thread) and exactly 1.0 at the end of a
    // complete conversion. When stopped, the output holds the records of the
    // frames before the stop, in order and without gaps.
    static Report run(const QString& inputPath, const QString& outputPath,
                      const std::atomic<bool>& keepGoing, const Progress& progress = {});
    static Report run(const QString& inputPath, const QString& outputPath,
                      const std::atomic<bool>& keepGoing, const Progress& progress, const Tuning& tuning);
};
