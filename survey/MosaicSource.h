#pragma once
// Feeds recordings (DB or XTF) into a mosaic, each file as lines of its own.
// Two passes per file as the line image does: first the navigation of every
// ping (NavigationModel with the given settings), which also gives the survey's
// extent, then the samples, ping by ping, into the engine. Memory: the
// navigation model's fixes and one frame; nothing per ping.
//
//   MosaicSource source(options);
//   for (file : files) source.addFile(file);        // pass 1; a file's report says what is wrong
//   MosaicOptions m; m.epsg = source.epsg(); ...     // the zone of the survey's centre
//   MosaicEngine engine(m);
//   source.feed(engine, keepGoing, progress);        // pass 2 of every file, then finish()
//
// Lines: every stretch of navigation between gaps of every file has a line
// number of its own, so files and gaps are never joined.

#include "geo/NavigationModel.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class MosaicEngine;

class MosaicSource
{
public:
    struct Options {
        NavigationSettings navigation;  // offsets, towfish, fix rejection, gaps
        bool slantCorrect = true;       // remove the water column
    };
    // What one file gave, for the operator.
    struct FileReport {
        QString path;
        bool ok = false;               // pass 1 found pings with a position
        QString error;                 // why not (the file is left out of the mosaic)
        QString warning;               // damaged part-way: used up to there
        qint64 frames = 0;
        qint64 pingsUsed = 0;          // given to the engine (pass 2)
        qint64 pingsWithoutPosition = 0;
        qint64 pingsUnusable = 0;
        qint64 bottomNotFound = 0;     // slant correction only: drawn without it
        qint64 badRecords = 0;
        qint64 fixesRejected = 0;
        qint64 lineBreaks = 0;
        // The line numbers it was given: one per stretch between navigation gaps
        // after pass 1, and once fed one per leg too (a turn of 90 degrees or more
        // begins a new line: TurnSplitter).
        int firstLine = 0;
        int lines = 0;
    };
    using Progress = std::function<void(double)>;

    explicit MosaicSource(const Options& options);
    ~MosaicSource();

    // Pass 1 of one file; false when it gives nothing (its report says why).
    bool addFile(const QString& path);
    const std::vector<FileReport>& reports() const { return m_reports; }

    // The UTM grid of the centre of every added file's extent (0 before a file
    // with positions was added), and that extent in degrees.
    int epsg() const;
    double minLatitude() const { return m_minLat; }
    double maxLatitude() const { return m_maxLat; }
    double minLongitude() const { return m_minLon; }   // may exceed 180 across the antimeridian
    double maxLongitude() const { return m_maxLon; }

    // Pass 2 of every usable file into `engine` (whose grid must be epsg() and
    // resolution the one to draw at), then engine.finish(). `progress` gets 0..1;
    // false when stopped by `keepGoing` or when a file changed or failed in
    // between (its report's error says so; what was drawn stays).
    bool feed(MosaicEngine& engine, const std::atomic<bool>& keepGoing, const Progress& progress = {});
    // Why feed() gave up before any file (the grid or the engine refused), or
    // that it was stopped; empty otherwise (a file's own trouble is in its report).
    const QString& error() const { return m_error; }

private:
    struct File;
    Options m_options;
    std::vector<std::unique_ptr<File>> m_files;
    std::vector<FileReport> m_reports;
    QString m_error;
    bool m_any = false;
    double m_minLat = 0, m_maxLat = 0, m_minLon = 0, m_maxLon = 0;
};
