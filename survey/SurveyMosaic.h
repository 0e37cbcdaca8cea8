#pragma once
// One survey mosaic made from recordings, start to end: the files' navigation
// (MosaicSource pass 1), the engine on the zone of the survey's centre, the
// pings (pass 2), then the products (MosaicProducts): the GeoTIFF, and as asked
// a KMZ and the coverage GeoJSON, with the figures of the area to survey
// (CoverageAnalysis). Used by `sidescan-cli mosaic` and by `record --mosaic`
// after every closed part.

#include "geo/NavigationModel.h"
#include "survey/CoverageAnalysis.h"
#include "survey/MosaicEngine.h"
#include "survey/MosaicSource.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

namespace SurveyMosaic {

struct Options {
    QStringList files;
    QString out;                    // the GeoTIFF
    QString kmz;                    // empty: none
    QString coverage;               // GeoJSON; empty: none
    QString area;                   // the area to survey (GeoJSON polygon, WGS84); empty: none
    double resolution = 0.0;        // m; 0: the finest range resolution of the inputs, at least kFinest
    MosaicOptions::Blend blend = MosaicOptions::Blend::Priority;
    bool normalize = true;
    int palette = -1;
    bool slantCorrect = true;
    NavigationSettings navigation;
    QString tileFolder;             // empty: a temporary folder of the engine's own
};

constexpr double kFinest = 0.05;   // m: the default resolution is never finer

struct Report {
    bool ok = false;
    bool stopped = false;
    bool outputFailed = false;      // else a failure is the inputs' (or the options')
    QString error;
    QStringList warnings;
    std::vector<MosaicSource::FileReport> files;
    qint64 pingsUsed = 0;
    qint64 pingsSkipped = 0;        // without position, unusable, or refused by the engine
    int lines = 0;
    int width = 0, height = 0;
    double resolution = 0.0;
    int epsg = 0;
    double west = 0, north = 0;
    bool analysed = false;          // an area was given and analysed
    CoverageAnalysis::Result analysis;
};

// `stage` names the step ("navigation", "pings", "GeoTIFF", "KMZ", "coverage"),
// `done` 0..1 within it.
using Progress = std::function<void(const QString& stage, double done)>;

// The default resolution for `files`: the finest range step among their first
// pings, at least kFinest; 0 when no file has a usable ping.
double finestResolution(const QStringList& files);

Report run(const Options& options, const std::atomic<bool>& keepGoing, const Progress& progress = {});

} // namespace SurveyMosaic
