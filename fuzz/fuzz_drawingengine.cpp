// Raw row records straight into the drawing engine: every field (doubles included,
// so NaN, infinities and negative values) comes from the input, as do the byte
// counts, image sizes and view settings. Nothing may read or write outside a
// buffer, whatever the record claims.
#include "processClass/DrawingEngine.h"

#include <cstddef>
#include <cstdint>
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

        const uint8_t op = in.take<uint8_t>();
        if (op & 1)
            engine.renderWaterfall(p);
        if (op & 2) {
            const double top = in.take<double>();
            const double pan = in.take<double>();
            const double depth = in.take<double>();
            const double scale = in.take<double>();
            engine.renderAt(p, top, pan, depth, scale);
        }
    }
    engine.renderWaterfall(p);
    engine.pathOffLimits();
    return 0;
}
