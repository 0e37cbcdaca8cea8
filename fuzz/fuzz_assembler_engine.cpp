// Arbitrary packet sequences through the frame assembler into the drawing engine,
// then a few renderings: whatever the bytes claim, nothing may read or write outside
// a buffer. The input is cut into 1016-byte packets; a short tail is zero-padded as
// the receiver pads a short datagram.
#include "FuzzDeep.h"
#include "processClass/DrawingEngine.h"
#include "processClass/FrameAssembler.h"
#include "processClass/Processing.h"
#include "processClass/RenderParams.h"
#include "processClass/ScanRow.h"
#include "sdk/packageInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct World {
    // A small sample store so wrapping is reached quickly.
    DrawingEngine engine{size_t(1) << 20};
    std::vector<uint8_t> frame;
    std::vector<uint8_t> side = std::vector<uint8_t>(64 * 48);
    std::vector<uint8_t> down = std::vector<uint8_t>(40 * 30);
};

World& world()
{
    static World w;
    return w;
}

void render(DrawingEngine& engine, World& w, uint8_t knob)
{
    RenderParams p;
    p.sidescanWidth = 64;
    p.sidescanHeight = 48;
    p.sidescanBuffer = w.side.data();
    p.downscanWidth = 40;
    p.downscanHeight = 30;
    p.downscanBuffer = w.down.data();
    p.sidescanGamma = 0.5f + float(knob & 3) * 0.5f;
    p.sidescanBrightnessStep = int8_t(int(knob >> 4) - 8);
    p.downscanBrightnessStep = int8_t(int(knob & 15) - 8);
    engine.renderWaterfall(p);

    const auto limits = engine.pathOffLimits();
    const double scale = 0.01 + double(knob) * 0.02;
    const double pan = (double(knob) - 128.0) * 0.5;
    engine.renderAt(p, limits.second, pan, double(knob & 7), scale);
    engine.renderAt(p, (limits.first + limits.second) / 2.0, -pan, 0.0, scale * 3.0);
    engine.renderAt(p, limits.first - 1.0, 0.0, -2.0, 0.05);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World& w = world();
    w.engine.clear();
    FrameAssembler assembler;
    w.frame.resize(assembler.frameBufferSize());

    const size_t packetLength = size_t(ZkSideScanSDK::packetSize);
    std::vector<uint8_t> packet(packetLength);
    const bool hasGps = size > 0 && (data[0] & 1);
    for (size_t at = 0; at < size; at += packetLength) {
        const size_t n = size - at < packetLength ? size - at : packetLength;
        std::memset(packet.data(), 0, packetLength);
        std::memcpy(packet.data(), data + at, n);
        if (assembler.addPacket(packet.data(), packet.size()) != 1)
            continue;
        ZkSideScanSDK::packageInfo header;
        const size_t bytes = assembler.takeFrame(&header, w.frame.data());
        const ScanRow row = Processing::rowFromHeader(header, hasGps, 1.0);
        w.engine.addRow(row, w.frame.data(), bytes);
        fuzzdeep::reached();   // a whole frame into the engine
    }
    render(w.engine, w, size > 1 ? data[1] : 0);
    return 0;
}
