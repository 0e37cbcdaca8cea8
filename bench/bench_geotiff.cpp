// How long a 10-minute line takes to become a GeoTIFF: 6,000 pings of the
// simulator's seabed (10 pings/s, 50 m range, 2,000 samples per channel) along the
// simulator's survey track, recorded as a DB file the way the receiver stamps
// positions, then written at 0.1 m per pixel (grey + alpha, with a palette, and grey with slant
// correction).
// The DB is generated once per run in the temporary folder; --write-survey FILE
// writes it elsewhere and stops.

#include "SimFrameStream.h"
#include "SimVesselTrack.h"
#include "survey/GeoTiffLine.h"
#include "sdk/packageInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

constexpr int kPings = 6000;
constexpr double kPeriod = 0.1;

// Writes the survey as a DB file; false when it cannot be written.
bool writeSurvey(const QString& path)
{
    sim::SimDeviceState state;
    sim::SonarSettings s;
    s.range = 50.0f;
    s.period = float(kPeriod);
    sim::FrameStreamOptions o;
    const sim::SimFrameStream stream(state, o);
    const sim::SimVesselTrack track;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const size_t psize = size_t(ZkSideScanSDK::packetSize);
    for (int i = 0; i < kPings; ++i) {
        std::vector<uint8_t> frame = stream.buildFrame(uint32_t(i + 1), s);
        const sim::SimVesselTrack::State at = track.at(i * kPeriod);
        for (size_t k = 0; k + psize <= frame.size(); k += psize) {
            ZkSideScanSDK::packageInfo h;
            std::memcpy(&h, frame.data() + k, sizeof h);
            h.latitude = at.latitude;
            h.longitude = at.longitude;
            h.direction = float(at.heading);
            h.speed = float(at.speed);
            std::memcpy(frame.data() + k, &h, sizeof h);
        }
        if (f.write(reinterpret_cast<const char*>(frame.data()), qint64(frame.size())) != qint64(frame.size()))
            return false;
    }
    return true;
}

const QString& surveyDb()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("survey.DB"));
        return writeSurvey(p) ? p : QString();
    }();
    return path;
}

void BM_GeoTiff(benchmark::State& state)
{
    const QString in = surveyDb();
    if (in.isEmpty()) {
        state.SkipWithError("cannot write the survey DB");
        return;
    }
    const QString out = QDir(QFileInfo(in).absolutePath()).filePath(QStringLiteral("survey.tif"));
    GeoTiffLine::Options options;
    options.resolution = 0.1;
    options.palette = int(state.range(0));
    options.slantCorrect = state.range(1) != 0;
    std::atomic<bool> go{true};
    GeoTiffLine::Report r;
    for (auto _ : state) {
        r = GeoTiffLine::run(in, out, options, go);
        if (!r.ok) {
            state.SkipWithError(r.error.toLocal8Bit().constData());
            return;
        }
    }
    state.counters["pings"] = double(r.pingsUsed);
    state.counters["Mpixels"] = double(r.width) * double(r.height) / 1e6;
    state.counters["MB"] = double(QFileInfo(out).size()) / 1e6;
}
BENCHMARK(BM_GeoTiff)->Args({-1, 0})->Args({2, 0})->Args({-1, 1})->ArgNames({"palette", "slant"})->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(1);

} // namespace

// "--write-survey FILE.DB" only writes the survey (scripts/geotiff-demo.sh uses it).
int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-survey") == 0)
        return writeSurvey(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
