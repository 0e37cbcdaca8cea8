// The map's image layer showing a 10000 x 10000 GeoTIFF in the line export's
// layout (8-bit grey + alpha, deflated strips of about 256 KiB, a swath of
// sonar-like values across a third of it, no data elsewhere).
//   BM_ShowImage10000: MapImageItem::open on the calling (UI) thread, then the
//     event loop until the image is in (read on the loader's thread at the
//     map's overview size). Counters: the time open() took on the UI thread,
//     and the peak resident memory above the level before the read.
//   BM_ShowMosaicCog10000: the same for a 10000 x 10000 survey mosaic as the
//     mosaic command writes it (Cloud-Optimized GeoTIFF: 512-pixel tiles,
//     overviews, grey + alpha + line count), read through GDAL from the
//     overview the map's size needs. Counters as above.
//   BM_WholeRead10000 (reference, measured in the same run): the straightforward
//     form the layer used to take, on the calling thread: libtiff renders the
//     whole image to RGBA, then it is scaled to the same overview size.
#include "map/MapImageItem.h"
#include "map/TileMapItem.h"
#include "survey/GeoTiffKeys.h"
#include "survey/MosaicProducts.h"
#include "tests/common/SyntheticMosaic.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QQmlParserStatus>
#include <QQuickWindow>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>

#include <geotiff/xtiffio.h>
#include <tiffio.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 10000;

QString imagePath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("big.tif"));
        TIFF* tif = XTIFFOpen(QFile::encodeName(p).constData(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(kSide));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(kSide));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 2);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 1);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t((256 * 1024) / (kSide * 2)));
        GeoTiffKeys::northUpUtm(32733, 500000.0, 10000000.0, 0.1).write(tif);
        std::vector<uint8_t> row(size_t(kSide) * 2);
        uint32_t seed = 7;
        for (int y = 0; y < kSide; ++y) {
            const int from = y * 2 / 3, to = from + kSide / 3;
            for (int x = 0; x < kSide; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const bool swath = x >= from && x < to;
                row[size_t(x) * 2] = swath ? uint8_t(40 + (seed >> 25)) : 0;
                row[size_t(x) * 2 + 1] = swath ? 255 : 0;
            }
            TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
        }
        XTIFFClose(tif);
        return p;
    }();
    return path;
}

long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

// The peak resident size starts again from the current one.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

QString mosaicPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("mosaic.tif"));
        const HalfPaintedMosaic mosaic(kSide, kSide, 500000.0, 10000000.0, 0.1, 32733, 160);
        return MosaicProducts::writeGeoTiff(mosaic, p, {}).ok ? p : QString();
    }();
    return path;
}

void showImage(benchmark::State& state, const QString& path)
{
    QQuickWindow window;
    auto* map = new TileMapItem(window.contentItem());
    map->setSize(QSizeF(1200, 800));
    map->setTileUrlTemplate(QString());
    static_cast<QQmlParserStatus*>(map)->classBegin();
    static_cast<QQmlParserStatus*>(map)->componentComplete();
    auto* layer = new MapImageItem(map);
    double longestOpenUs = 0, peakMb = 0;
    for (auto _ : state) {
        layer->clear();
        const long before = statusKb("VmRSS");
        resetPeak();
        QEventLoop loop;
        bool shown = false;
        const QMetaObject::Connection c = QObject::connect(layer, &MapImageItem::sigOpened, &loop, [&](bool ok) {
            shown = ok;
            loop.quit();
        });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        const auto t0 = std::chrono::steady_clock::now();
        layer->open(path);
        longestOpenUs = std::max(
            longestOpenUs, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        loop.exec();
        QObject::disconnect(c);
        if (!shown) {
            state.SkipWithError("the image was not shown");
            break;
        }
        peakMb = std::max(peakMb, (statusKb("VmHWM") - before) / 1024.0);
        benchmark::DoNotOptimize(layer->overview().image.constBits());
    }
    state.counters["ui_open_us"] = longestOpenUs;
    state.counters["peak_rss_mb"] = peakMb;
    state.counters["shown_px"] = double(layer->overview().image.width());
    state.counters["overview_level"] = layer->overview().directory;
}

void BM_ShowImage10000(benchmark::State& state)
{
    showImage(state, imagePath());
}
BENCHMARK(BM_ShowImage10000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ShowMosaicCog10000(benchmark::State& state)
{
    const QString path = mosaicPath();
    if (path.isEmpty()) {
        state.SkipWithError("the mosaic could not be written");
        return;
    }
    showImage(state, path);
}
BENCHMARK(BM_ShowMosaicCog10000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_WholeRead10000(benchmark::State& state)
{
    const QString path = imagePath();
    double peakMb = 0;
    for (auto _ : state) {
        const long before = statusKb("VmRSS");
        resetPeak();
        TIFF* tif = XTIFFOpen(QFile::encodeName(path).constData(), "r");
        QImage image(kSide, kSide, QImage::Format_RGBA8888_Premultiplied);
        TIFFReadRGBAImageOriented(tif, kSide, kSide, reinterpret_cast<uint32_t*>(image.bits()), ORIENTATION_TOPLEFT, 0);
        XTIFFClose(tif);
        const QImage shown = image.scaled(MapImageItem::kOverviewSide, MapImageItem::kOverviewSide, Qt::KeepAspectRatio,
                                          Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        peakMb = std::max(peakMb, (statusKb("VmHWM") - before) / 1024.0);
        benchmark::DoNotOptimize(shown.constBits());
    }
    state.counters["peak_rss_mb"] = peakMb;
}
BENCHMARK(BM_WholeRead10000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
