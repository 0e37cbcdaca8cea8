// Target report: 1,000 points of interest with 640 x 480 thumbnails (the size the
// POI settings start with) written as KML, KMZ, GeoJSON and CSV, wall time.
// BM_ReportFromFile adds reading the POI file (about 300 MB) first, as
// `sidescan-cli targets` does.
//
// The thumbnails carry a sonar-like texture (slow swell, seabed speckle, a dark
// water column band), so PNG compression works on realistic bytes.
#include "showClass/PoiFile.h"
#include "survey/TargetReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kTargets = 1000;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Creates the folder on each call if it is missing. The name is fixed, so a later run finds and
// overwrites the files of an earlier one.
QString workDir()
{
    const QString dir = QDir::tempPath() + QStringLiteral("/oq_bench_targets");
    QDir().mkpath(dir);
    return dir;
}

const QList<PoiRecord>& targets()
{
    // Built on the first call and kept until exit: 1,000 pictures of 307,200 bytes, one byte per
    // pixel, stay in memory for both benchmarks.
    static const QList<PoiRecord> list = [] {
        QList<PoiRecord> out;
        // A fixed seed gives the same pictures in each run. It must not be zero, since xorshift
        // never leaves zero.
        uint32_t seed = 7;
        const auto speckle = [&seed] {   // xorshift: 0..47
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            return int(seed % 48);
        };
        // The 64 spare columns let each picture start at its own phase of the swell: the largest
        // index is 639 + 63 = 702 of 704.
        std::vector<double> across(kWidth + 64), along(kHeight);
        for (int x = 0; x < kWidth + 64; ++x)
            across[size_t(x)] = std::sin(x / 9.0);
        for (int y = 0; y < kHeight; ++y)
            along[size_t(y)] = std::cos(y / 13.0);
        for (int i = 0; i < kTargets; ++i) {
            PoiRecord p;
            p.id = i + 1;
            // Every tenth target marked on a row without a position.
            p.latitude = i % 10 == 9 ? std::nan("") : 30.5 + i * 1e-5;
            p.longitude = i % 10 == 9 ? std::nan("") : 114.25 + i * 2e-5;
            p.markedMs = 1773123456789 + qint64(i) * 6000;
            // The comma and the quotes make the writers quote or escape the text.
            p.notes = QStringLiteral("target %1, \"contact\"").arg(i + 1);
            p.imageWidth = kWidth;
            p.imageHeight = kHeight;
            p.image.resize(qsizetype(kWidth) * kHeight);
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const int off = std::abs(x - kWidth / 2);
                    const double swell = 40.0 + 30.0 * across[size_t(x + i % 64)] * along[size_t(y)];
                    // Within 40 pixels of the centre only 0..5 remains, the dark band. Outside it
                    // the swell gives 10..70, the speckle 0..47 and the distance 5..40, so v stays
                    // within 15..157.
                    const int v = off < 40 ? speckle() / 8 : int(swell) + speckle() + off / 8;
                    p.image[qsizetype(y) * kWidth + x] = char(std::min(v, 255));
                }
            }
            out.append(std::move(p));
        }
        return out;
    }();
    return list;
}

// The file is written once, on the first call. Callers must ask for the path before their timed
// loop, or the writing would be measured too.
const QString& poiFile()
{
    static const QString path = [] {
        const QString p = workDir() + QStringLiteral("/targets.POI");
        PoiFile::write(targets(), p);
        return p;
    }();
    return path;
}

// Same order as kSuffix: the first benchmark argument indexes both arrays, so a new format needs
// an entry in each.
const TargetReport::Format kFormats[] = {TargetReport::Format::Kml, TargetReport::Format::Kmz,
                                         TargetReport::Format::GeoJson, TargetReport::Format::Csv};
const char* const kSuffix[] = {"kml", "kmz", "geojson", "csv"};

void BM_Report(benchmark::State& state)
{
    const int f = int(state.range(0));
    // Fetched before the loop so that making the pictures is not timed.
    const QList<PoiRecord>& list = targets();
    const QString out = workDir() + QStringLiteral("/report.") + QLatin1String(kSuffix[f]);
    state.SetLabel(TargetReport::formatName(kFormats[f]));
    const bool fresh = state.range(1) != 0;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            QFile::remove(out);
            // Thumbnails can lie in a folder beside the report, so removing the report alone would
            // leave old pictures to be overwritten.
            QDir(TargetReport::thumbnailFolder(out)).removeRecursively();
            state.ResumeTiming();
        }
        QString error;
        if (!TargetReport::write(list, kFormats[f], out, 1, &error))
            state.SkipWithError(qPrintable(error));
    }
}
// Second argument 1: into new files; 0: over the files of the previous run.
BENCHMARK(BM_Report)->ArgsProduct({{0, 1, 2, 3}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ReportFromFile(benchmark::State& state)
{
    const int f = int(state.range(0));
    const QString in = poiFile();
    const QString out = workDir() + QStringLiteral("/fromfile.") + QLatin1String(kSuffix[f]);
    state.SetLabel(TargetReport::formatName(kFormats[f]));
    for (auto _ : state) {
        // A new list per iteration, so each pass reads into an empty one and the time includes
        // freeing it.
        QList<PoiRecord> list;
        QString error;
        if (!PoiFile::read(in, list) || list.size() != kTargets
            || !TargetReport::write(list, kFormats[f], out, 1, &error))
            state.SkipWithError("report from file failed");
    }
}
// Arguments 1 and 3 pick KMZ and CSV from kFormats.
BENCHMARK(BM_ReportFromFile)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Set before the benchmarks run, so debug messages about POI files do not add to the times.
    QLoggingCategory::setFilterRules(QStringLiteral("oq.poi.file.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
