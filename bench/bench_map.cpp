// The map pane while the operator pans and zooms over a long survey: one view
// change followed by painting the map (grid, no tiles) and every track level,
// as the scene graph would ask for it. The track is a lawn-mower survey of
// about 9,000 points over all six levels.
#include "map/MapPathItem.h"
#include "map/TileMapItem.h"

#include <benchmark/benchmark.h>

#include <QGeoCoordinate>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

namespace {

struct Scene
{
    std::unique_ptr<TileMapItem> map;
    std::vector<MapPathItem*> lines;
    QImage canvas{1200, 800, QImage::Format_ARGB32_Premultiplied};

    Scene()
    {
        map = std::make_unique<TileMapItem>();
        map->setTileUrlTemplate(QString());
        map->setSize(QSizeF(1200, 800));
        map->setCenter(QGeoCoordinate(30.01, 120.02));
        map->setZoomLevel(14);
        // Lines 1 km long, 50 m apart: raw 60, L1 100, L2 600, L3 300, L4 8000.
        const int sizes[] = {60, 1, 100, 600, 300, 8000};
        double lat = 30.0, lon = 120.0;
        int leg = 0;
        for (int level = 5; level >= 0; --level) {
            QVariantList path;
            for (int i = 0; i < sizes[level]; ++i) {
                lat += (leg % 2 == 0 ? 1.0 : -1.0) * 1000.0 / 110574 / 20;
                if (i % 20 == 19) {
                    ++leg;
                    lon += 50.0 / 96000;
                }
                path.append(QVariant::fromValue(QGeoCoordinate(lat, lon)));
            }
            auto* line = new MapPathItem(map.get());
            line->setLineWidth(2);
            line->setPath(path);
            lines.push_back(line);
        }
    }

    void paintAll()
    {
        QPainter p(&canvas);
        map->paint(&p);
        for (MapPathItem* line : lines) {
            if (line->width() <= 0 || line->height() <= 0)
                continue;
            p.save();
            p.translate(line->position());
            line->paint(&p);
            p.restore();
        }
    }
};

void BM_PanAndPaint(benchmark::State& state)
{
    Scene scene;
    int step = 0;
    for (auto _ : state) {
        scene.map->pan((step % 40 < 20) ? 7 : -7, 3 * ((step % 20 < 10) ? 1 : -1));
        ++step;
        scene.paintAll();
        benchmark::DoNotOptimize(scene.canvas.constBits());
    }
}
BENCHMARK(BM_PanAndPaint)->Unit(benchmark::kMillisecond);

void BM_ZoomAndPaint(benchmark::State& state)
{
    Scene scene;
    int step = 0;
    for (auto _ : state) {
        scene.map->setZoomLevel(12 + (step++ % 40) * 0.1);
        scene.paintAll();
        benchmark::DoNotOptimize(scene.canvas.constBits());
    }
}
BENCHMARK(BM_ZoomAndPaint)->Unit(benchmark::kMillisecond);

void BM_ReplaceL2(benchmark::State& state)
{
    // A level signal replaces the whole path of its line.
    Scene scene;
    QVariantList path = scene.lines[2]->path();
    for (auto _ : state)
        scene.lines[2]->setPath(path);
}
BENCHMARK(BM_ReplaceL2)->Unit(benchmark::kMicrosecond);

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
