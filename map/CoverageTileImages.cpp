#include "map/CoverageTileImages.h"

#include "geo/Utm.h"
#include "geo/WebMercator.h"
#include "survey/MosaicEngine.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <vector>

Q_LOGGING_CATEGORY(lcCoverageTiles, "oq.coverage.tiles")

namespace {

int64_t tileKey(int64_t tx, int64_t ty)
{
    return int64_t((uint64_t(uint32_t(tx)) << 32) | uint64_t(uint32_t(ty)));
}

} // namespace

CoverageTileImages::CoverageTileImages(int shrink) : m_shrink(std::max(1, shrink)) {}

CoverageTile CoverageTileImages::make(const MosaicEngine& engine, const Utm& utm, int64_t tx, int64_t ty)
{
    CoverageTile t;
    t.key = tileKey(tx, ty);
    const int n = engine.options().tileSize;
    std::vector<uint8_t> grey(size_t(n) * n), alpha(size_t(n) * n);
    if (!engine.read(tx * n, ty * n, n, n, grey.data(), alpha.data(), nullptr)) {
        qCWarning(lcCoverageTiles).noquote() << "覆盖图读取失败：" << QString::fromStdString(engine.lastError());
        return t;
    }
    // The tile's corners on the map (top-left, top-right, bottom-right, bottom-left).
    auto found = m_corners.find(t.key);
    if (found == m_corners.end()) {
        const double west = engine.westOf(tx * n), east = engine.westOf((tx + 1) * n);
        const double north = engine.northOf(ty * n), south = engine.northOf((ty + 1) * n);
        const double grid[4][2] = {{west, north}, {east, north}, {east, south}, {west, south}};
        std::array<QPointF, 4> unit;
        for (int c = 0; c < 4; ++c) {
            double lat = 0, lon = 0;
            if (!utm.inverse(grid[c][0], grid[c][1], lat, lon))
                return t;
            const WebMercator::Point u = WebMercator::toUnit(lat, lon);
            // All four on the copy of the world of the first (a tile across the
            // 180th meridian stays whole).
            double ux = u.x;
            if (c > 0)
                ux -= std::round(ux - unit[0].x());
            unit[size_t(c)] = QPointF(ux, u.y);
        }
        found = m_corners.emplace(t.key, unit).first;
    }
    const std::array<QPointF, 4>& c = found->second;

    // m_shrink x m_shrink mosaic pixels make one pixel: the mean of the painted
    // ones, as opaque as the share of them painted.
    const int m = n / m_shrink;
    std::vector<QRgb> small(size_t(m) * m, 0);
    for (int y = 0; y < m; ++y) {
        for (int x = 0; x < m; ++x) {
            int sum = 0, painted = 0;
            for (int dy = 0; dy < m_shrink; ++dy) {
                const size_t at = size_t(y * m_shrink + dy) * n + size_t(x * m_shrink);
                for (int dx = 0; dx < m_shrink; ++dx) {
                    if (alpha[at + dx]) {
                        sum += grey[at + dx];
                        ++painted;
                    }
                }
            }
            if (painted == 0)
                continue;
            const int a = 255 * painted / (m_shrink * m_shrink);
            const int v = (sum / painted) * a / 255;
            small[size_t(y) * m + x] = qRgba(v, v, v, a);
        }
    }

    // Turned onto the map, north up: each pixel of the tile's box takes the
    // pixel of the tile under its centre (the grid is turned by the meridian
    // convergence; within a tile both grids are linear).
    const QPointF across = (c[1] - c[0]) / m, down = (c[3] - c[0]) / m;
    const double det = across.x() * down.y() - across.y() * down.x();
    if (!(std::abs(det) > 0.0))
        return t;
    double x0 = c[0].x(), x1 = x0, y0 = c[0].y(), y1 = y0;
    for (const QPointF& p : c) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    const double step = std::min(std::hypot(across.x(), across.y()), std::hypot(down.x(), down.y()));
    const int w = std::clamp(int(std::ceil((x1 - x0) / step)), 1, 2 * m);
    const int h = std::clamp(int(std::ceil((y1 - y0) / step)), 1, 2 * m);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    const double sx = (x1 - x0) / w, sy = (y1 - y0) / h;
    for (int j = 0; j < h; ++j) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(j));
        const double vy = y0 + (j + 0.5) * sy - c[0].y();
        for (int i = 0; i < w; ++i) {
            const double vx = x0 + (i + 0.5) * sx - c[0].x();
            const double px = (vx * down.y() - vy * down.x()) / det;
            const double py = (across.x() * vy - across.y() * vx) / det;
            line[i] = px >= 0.0 && py >= 0.0 && px < m && py < m ? small[size_t(py) * m + size_t(px)] : 0;
        }
    }
    t.image = std::move(image);
    t.unit = QRectF(x0, y0, x1 - x0, y1 - y0);
    return t;
}

