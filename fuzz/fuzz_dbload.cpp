// The DB load path from outside bytes: the bytes become a DB file, the frame
// reader walks it (every frame inside its buffer, no read failure on a file that
// does not change), the playback loader reads it through the same reader into a
// small drawing engine (packets -> assembler -> engine), and the engine renders
// what it got.
#include "FuzzDeep.h"
#include "processClass/DrawingEngine.h"
#include "processClass/FileLoader.h"
#include "processClass/RenderParams.h"
#include "sdk/packageInfo.h"
#include "FuzzFiles.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        ZkSideScanSDK::packetSize = ZkSideScanSDK::kDefaultPacketSize;
        return true;
    }();
    (void)quiet;
    const QString path = fuzzfiles::writeInput("fuzz_dbload", "input.DB", data, size);
    if (path.isEmpty())
        return 0;
    if (!fuzzfiles::walkFrames(path))
        __builtin_trap();   // the file exists and opens

    // One engine and loader for the whole run, as in the application: a load
    // follows a cleared waterfall.
    static DrawingEngine engine(1u << 20);
    static FileLoader loader(&engine);
    engine.clear();
    loader.setChunkPauseMs(0);
    if (!loader.startLoad(path))
        __builtin_trap();   // the file exists and opens: a DB load must start
    loader.waitForFinished();
    if (engine.rowCount() > 0)
        fuzzdeep::reached();   // frames loaded into the waterfall

    std::vector<uint8_t> side(64 * 48), down(32 * 24);
    RenderParams params;
    params.sidescanWidth = 64;
    params.sidescanHeight = 48;
    params.sidescanBuffer = side.data();
    params.downscanWidth = 32;
    params.downscanHeight = 24;
    params.downscanBuffer = down.data();
    engine.renderWaterfall(params);
    return 0;
}
