#pragma once
// Writes one recording (DB or XTF) as a georeferenced image of the seabed: every
// ping's port and starboard samples laid across the track at the ping's position
// and heading on the UTM grid of the line, saved as a GeoTIFF that GIS software
// opens in place. Shared by the command-line tool and the playback window's
// exporter; plain C++ apart from QString/QFile.
//
// The file is read twice as a stream, one frame at a time: first the navigation
// of every ping (NavigationModel: each ping placed by its time between fixes, the
// sonar by its offsets or layback), to size the image; then the samples, drawn
// straight into the image across the true heading (the grid bearing less the
// meridian convergence).
//
// Pixels: 8-bit grey with an alpha band (0 outside every swath), or with a
// palette the program's colour table applied, as RGBA. Where pings overlap the
// brighter value is kept.

#include "geo/NavigationModel.h"

#include <QString>
#include <atomic>
#include <functional>

class GeoTiffLine
{
public:
    struct Options {
        double resolution = 0.0;   // m per pixel; 0: the first used ping's range resolution
        bool slantCorrect = false; // remove the water column, slant to ground range
        int palette = -1;          // 0..7: colour table (RGBA); -1: grey + alpha
        NavigationSettings navigation; // offsets, towfish, fix rejection, gaps
        bool measureOnly = false;  // read the positions only: the report gives the extent, nothing is written
    };
    struct Report {
        bool ok = false;
        bool stopped = false;            // keepGoing was cleared; nothing was written
        QString error;                   // operator-facing reason when not ok
        bool outputFailed = false;       // the output could not be written (or is the input)
        QString warning;                 // the input was damaged part-way: drawn up to there
        qint64 frames = 0;               // frames read
        qint64 pingsUsed = 0;            // drawn
        qint64 pingsWithoutPosition = 0; // skipped: no position (in a gap of the navigation)
        qint64 pingsUnusable = 0;        // skipped: fewer than two channels, odd sample width, no range
        qint64 bottomNotFound = 0;       // slant correction only: drawn without it
        qint64 badRecords = 0;           // packets or records the readers refused
        qint64 fixesRejected = 0;        // GPS fixes at an impossible speed, never drawn
        qint64 lineBreaks = 0;           // gaps in the navigation the line is not joined across
        NavigationModel::HeadingSource headingSource = NavigationModel::HeadingSource::None;
        int width = 0;
        int height = 0;
        int epsg = 0;                    // 326zz north, 327zz south
        double resolution = 0.0;
        double west = 0.0;               // easting of the image's left edge, m
        double north = 0.0;              // northing of its top edge, m
        // The ground the swaths cover on the grid, m, and the resolution used when
        // none is asked for (the first used ping's range resolution): enough to
        // size the image at any resolution (imageSize).
        double minEast = 0.0, maxEast = 0.0, minNorth = 0.0, maxNorth = 0.0;
        double defaultResolution = 0.0;
    };
    using Progress = std::function<void(double)>;

    // The largest image written, in pixels; a line needing more is refused with
    // a hint to choose a coarser resolution.
    static constexpr double kMaxPixels = 400e6;

    // The image's size in pixels for a measured extent at `pixel` metres per
    // pixel, on the grid of whole pixels run() uses; false for a resolution that
    // is not a positive number.
    static bool imageSize(const Report& extent, double pixel, double& width, double& height);

    // Whether this build can write GeoTIFF files at all.
    static bool available();
    // The UTM zone (1..60) of a longitude, by the plain 6-degree rule.
    static int utmZone(double longitude);

    // Reads `inputPath` and writes `outputPath` (replaced only when complete).
    // `progress` gets 0..1; `keepGoing` is tested after every frame.
    static Report run(const QString& inputPath, const QString& outputPath, const Options& options,
                      const std::atomic<bool>& keepGoing, const Progress& progress = {});
};
