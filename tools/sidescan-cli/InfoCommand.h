#pragma once
// sidescan-cli info FILE: what a DB or XTF file holds - frames, channels, samples
// per channel, range, ping period, duration, track length, first and last
// position and ping time (and how many frames lack them), device name, and counts of bad packets and incomplete frames.
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <vector>

class InfoCommand
{
public:
    struct Summary {
        QString format;              // "DB" or "XTF"
        QString device;
        qint64 frames = 0;
        int minChannels = 0, maxChannels = 0;
        qint64 minSamples = 0, maxSamples = 0;
        double minRange = 0, maxRange = 0;
        double minPeriod = 0, maxPeriod = 0;   // the pings' own period fields
        double duration = 0;         // s: from the first ping time to the last, else the sum of the periods
        double period = 0;           // s: the median gap between ping times, else 0 (see min/maxPeriod)
        bool timed = false;          // duration and period come from ping times
        std::vector<qint64> timesUs; // ping times in file order, for the above
        double trackLength = 0;      // m, along the GPS fixes the navigation model keeps
        qint64 fixesRejected = 0;    // fixes the model rejected (spikes, jumps)
        bool hasPosition = false;
        double firstLat = 0, firstLon = 0, lastLat = 0, lastLon = 0;
        qint64 withoutPosition = 0;  // frames with no position (XTF: coordinates left 0)
        qint64 firstTimeUs = 0, lastTimeUs = 0;   // reception time of the first/last timed frame
        qint64 withoutTime = 0;      // frames with no time (XTF: time fields left 0)
        qint64 badPackets = 0;       // DB: packets the assembler refused; XTF: undecodable pings
        qint64 incompleteFrames = 0; // DB: frames missing packets; XTF: a ping cut short
        qint64 otherRecords = 0;     // XTF records that are not side-scan pings
        qint64 trailingBytes = 0;    // DB: partial packet at the end
        qint64 damagedHeaders = 0;   // XTF: damaged record headers skipped
        qint64 oversizeRecords = 0;  // XTF: pings larger than a frame buffer, skipped
        QString stopReason;          // XTF: what was skipped, or why reading stopped early
    };

    static int run(const QStringList& args, QTextStream& out, QTextStream& err);
    // Scans a file; false with `error` set when it cannot be read at all.
    static bool scan(const QString& path, Summary& s, QString& error,
                     const std::function<void(double)>& progress = {});
};
