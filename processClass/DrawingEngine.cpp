#include "processClass/DrawingEngine.h"

#include <algorithm>
#include <cstring>

DrawingEngine::DrawingEngine(size_t storeSize)
    : m_rows(new ScanRow[kRingSize]),
      m_store(new uint8_t[std::max<size_t>(storeSize, 1)]),
      m_storeSize(storeSize)
{
}

DrawingEngine::~DrawingEngine() = default;

DrawingEngine::Snapshot DrawingEngine::snapshot() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return Snapshot{m_oldest, m_next, m_count};
}

void DrawingEngine::addRow(const ScanRow&, const uint8_t*, size_t) {}
void DrawingEngine::clear() {}
std::pair<double, double> DrawingEngine::pathOffLimits() const { return {0.0, 0.0}; }
void DrawingEngine::renderWaterfall(RenderParams&) {}
void DrawingEngine::renderAt(RenderParams&, double, double, double, double) {}
int DrawingEngine::rowCount() const { return snapshot().count; }
bool DrawingEngine::rowAt(int, ScanRow&) const { return false; }
size_t DrawingEngine::rowSamples(int, uint8_t*, size_t) const { return 0; }
double DrawingEngine::displayedRange() const { return m_displayedRange; }
