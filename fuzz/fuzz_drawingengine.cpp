// Raw row records straight into the drawing engine: every field (doubles included,
// so NaN, infinities and negative values) comes from the input, as do the byte
// counts, image sizes and view settings. Nothing may read or write outside a
// buffer, whatever the record claims. While every row and setting is sensible,
// each rendering is also drawn by the plain renderer of the tests and must agree:
// sidescan pixels identical, downscan pixels within one palette step.
#include "FuzzDeep.h"
#include "processClass/DrawingEngine.h"
#include "ReferenceRenderer.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    template <typename T>
    T take()
    {
        T v{};
        if (m_pos + sizeof(T) <= m_size) {
            std::memcpy(&v, m_data + m_pos, sizeof(T));
            m_pos += sizeof(T);
        } else {
            m_pos = m_size;
        }
        return v;
    }
    bool done() const { return m_pos >= m_size; }
    const uint8_t* rest() const { return m_data + m_pos; }
    size_t left() const { return m_size - m_pos; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

bool within(double v, double low, double high)
{
    return std::isfinite(v) && v >= low && v <= high;
}

bool sensibleRow(const ScanRow& r)
{
    return r.rowStride >= 1 && r.rowStride <= 4 && r.sampleCount >= 1 && within(r.rangeResolution, 1e-3, 10.0)
           && within(r.range, 1e-3, 1e4) && within(r.speed, 0.0, 50.0) && within(r.pingPeriod, 1e-3, 10.0);
}

bool sensibleView(const RenderParams& p)
{
    return p.sidescanWidth >= 1 && p.sidescanHeight >= 1 && p.downscanWidth >= 1 && p.downscanHeight >= 1
           && within(p.sidescanGamma, 0.05, 10.0) && within(p.downscanGamma, 0.05, 10.0)
           && within(p.downscanDisplayDistance, 0.01, 1e4) && std::abs(p.sidescanBrightnessStep) <= 10
           && std::abs(p.downscanBrightnessStep) <= 10;
}

// The plain renderer's images for the same view; `at` null: the waterfall.
void compareWithPlain(reference::History& history, const RenderParams& fast, const std::vector<uint8_t>& side,
                      const std::vector<uint8_t>& down, const double* at)
{
    std::vector<uint8_t> plainSide(side.size(), 0xEE);
    std::vector<uint8_t> plainDown(down.size(), 0xEE);
    RenderParams plain = fast;
    plain.sidescanBuffer = plainSide.data();
    plain.downscanBuffer = plainDown.data();
    if (at)
        reference::renderAt(history, plain, at[0], at[1], at[2], at[3]);
    else
        reference::renderWaterfall(history, plain);
    if (plainSide != side)
        __builtin_trap();
    for (size_t i = 0; i < down.size(); ++i)
        if (std::abs(int(down[i]) - int(plainDown[i])) > 1)
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DrawingEngine engine(size_t(1) << 16);  // small store: wraps quickly
    engine.clear();
    Reader in(data, size);
    const uint8_t sw = in.take<uint8_t>();
    const uint8_t sh = in.take<uint8_t>();
    const uint8_t dw = in.take<uint8_t>();
    const uint8_t dh = in.take<uint8_t>();
    std::vector<uint8_t> side(size_t(sw) * sh);
    std::vector<uint8_t> down(size_t(dw) * dh);
    RenderParams p;
    p.sidescanWidth = sw;
    p.sidescanHeight = sh;
    p.sidescanBuffer = side.data();
    p.downscanWidth = dw;
    p.downscanHeight = dh;
    p.downscanBuffer = down.data();
    p.sidescanGamma = in.take<float>();
    p.downscanGamma = in.take<float>();
    p.downscanDisplayDistance = in.take<float>();
    p.sidescanBrightnessStep = in.take<int8_t>();
    p.downscanBrightnessStep = in.take<int8_t>();

    std::vector<uint8_t> bytes;
    bool sensible = sensibleView(p);
    while (!in.done()) {
        ScanRow r;
        r.frameNumber = in.take<uint32_t>();
        r.rowStride = in.take<uint8_t>();
        r.sampleCount = in.take<int16_t>();
        r.range = in.take<double>();
        r.rangeResolution = in.take<double>();
        r.speed = in.take<double>();
        r.pingPeriod = in.take<double>();
        r.heading = in.take<float>();
        r.latitude = in.take<float>();
        r.longitude = in.take<float>();
        // The bytes given may be fewer than the record claims.
        const size_t n = std::min<size_t>(in.take<uint16_t>(), in.left());
        bytes.assign(in.rest(), in.rest() + n);
        for (size_t i = 0; i < n; ++i)
            in.take<uint8_t>();
        engine.addRow(r, bytes.data(), bytes.size());
        sensible = sensible && sensibleRow(r);

        const uint8_t op = in.take<uint8_t>();
        if (op & 1) {
            reference::History history;
            if (sensible)
                history = reference::capture(engine);
            engine.renderWaterfall(p);
            if (sensible) {
                compareWithPlain(history, p, side, down, nullptr);
                fuzzdeep::reached();   // a rendering compared with the plain renderer's
            }
        }
        if (op & 2) {
            double at[4];
            at[0] = in.take<double>();  // top
            at[1] = in.take<double>();  // pan across
            at[2] = in.take<double>();  // depth pan
            at[3] = in.take<double>();  // scale
            const bool comparable = sensible && within(at[0], -1e6, 1e6) && within(at[1], -1e4, 1e4)
                                    && within(at[2], -1e4, 1e4) && within(at[3], 1e-3, 1e3);
            reference::History history;
            if (comparable)
                history = reference::capture(engine);
            engine.renderAt(p, at[0], at[1], at[2], at[3]);
            if (comparable)
                compareWithPlain(history, p, side, down, at);
        }
    }
    engine.renderWaterfall(p);
    engine.pathOffLimits();
    return 0;
}
