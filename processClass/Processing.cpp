/*
 * Drains the processing side of the packet ring on a worker thread. Packets go to the assembler
 * until it reports a complete frame; the header then becomes a row, the navigation places it, and
 * the engine takes it before the ping tap does. Bottom detection on the same samples updates the
 * altitude, and two signals report the extent and the header. Engine, tap, speed and headless mode
 * are atomics read afresh for each frame, so they can change while the loop runs.
 */
#include "processClass/Processing.h"

#include "netClass/PacketRing.h"
#include "processClass/DrawingEngine.h"
#include "processClass/PingTap.h"
#include "processClass/RowFromHeader.h"
#include "showClass/InformationCenter.h"

#include <QLoggingCategory>
#include <cstring>

Q_LOGGING_CATEGORY(lcProcessing, "oq.processing")

using ZkSideScanSDK::packageInfo;

// Members are initialised in the order the header declares them, so m_assembler must stay declared
// before m_frameData, whose size it supplies.
Processing::Processing(PacketRing* ring, InformationCenter* info, QObject* parent)
    : QObject(parent),
      m_packetLength(static_cast<uint16_t>(ZkSideScanSDK::packetSize)),
      m_userSpeed(info ? info->userSpeed() : 1.0),
      m_ring(ring),
      m_info(info),
      m_frameData(m_assembler.frameBufferSize(), 0)
{
    if (info) {
        connect(info, &InformationCenter::userSpeedChanged, this, [this] {
            const double speed = m_info->userSpeed();
            m_userSpeed.store(speed);
            qCDebug(lcProcessing) << "用户设置航速：" << speed;
        });
    }
    qCDebug(lcProcessing) << "数据包头大小：" << int(sizeof(packageInfo));
}

Processing::~Processing()
{
    // The loop uses the assembler and buffers of this class: join it before they go.
    stop();
}

void Processing::setEngine(DrawingEngine* engine)
{
    m_engine.store(engine);
}

ScanRow Processing::rowFromHeader(const packageInfo& h, bool hasGps, double userSpeed)
{
    // The leading :: selects the free function; without it, lookup would stop at this
    // three-argument member and the call would not compile.
    return ::rowFromHeader(h, hasGps ? static_cast<double>(h.speed) : userSpeed);
}

void Processing::run()
{
    std::vector<uint8_t> packet(m_packetLength, 0);
    int idle = 0;
    while (m_running.load()) {
        if (!m_ring || !m_ring->hasPacket(PacketRing::Processing)) {
            // Sleep on every tenth empty poll: about 1 ms of latency at most while
            // the thread does not spin.
            if (++idle > 9) {
                msleep(1);
                idle = 0;
            }
            continue;
        }

        // The assembler is given the full packet length, so bytes that take() leaves unwritten
        // must read as zero and not as remains of the previous packet.
        std::fill(packet.begin(), packet.end(), uint8_t(0));
        if (!m_ring->take(PacketRing::Processing, packet.data(), packet.size()))
            continue;

        const int result = m_assembler.addPacket(packet.data(), packet.size());
        if (result < 0) {
            m_dropped.fetch_add(1, std::memory_order_relaxed);
            qCDebug(lcProcessing) << "数据位宽错误，什么也不做，正常情况不会进入这个判断";
            continue;
        }
        // Zero means the packet was accepted but its frame is not complete yet.
        if (result == 0)
            continue;

        packageInfo header;
        std::memset(&header, 0, sizeof header);
        const size_t bytes = m_assembler.takeFrame(&header, m_frameData.data());
        DrawingEngine* engine = m_engine.load();
        if (!engine) {
            if (m_headless.load()) {
                // Headless frames skip placement, the tap and bottom detection, so altitude()
                // stays NaN when no engine was ever set.
                m_frames.fetch_add(1, std::memory_order_relaxed);
                emit sig_packageInfo(header);
                continue;
            }
            qCDebug(lcProcessing) << "绘图引擎未设置，不进行任何操作";
            continue;
        }

        const bool hasGps = m_info && m_info->hasGps();
        ScanRow row = rowFromHeader(header, hasGps, m_userSpeed.load());
        // Placement must come before addRow() and the tap, since both are handed the row as the
        // navigation leaves it.
        m_navigation.place(row, header);
        // Only the frame's own bytes are handed over; a header asking for more rows
        // than the frame carries must not make the engine read past them.
        engine->addRow(row, m_frameData.data(), bytes);
        if (PingTap* tap = m_tap.load())
            tap->tapPing(row, header, m_frameData.data(), bytes, PingTap::Source::Live);
        // Only samples the frame really holds are searched for the bottom.
        const int count = row.rowStride > 0 ? int(std::min<size_t>(size_t(std::max(row.sampleCount, 0)), bytes / row.rowStride)) : 0;
        const Bottom::Result bottom = m_altitudeSmoother.add(
            Bottom::detect(m_frameData.data(), row.rowStride, count, row.rangeResolution), row.rangeResolution);
        // A frame without a bottom overwrites the last altitude with NaN, so readers do not take
        // an old depth for a current one.
        m_altitude.store(bottom.found() ? bottom.altitude : std::numeric_limits<double>::quiet_NaN(),
                         std::memory_order_relaxed);
        m_frames.fetch_add(1, std::memory_order_relaxed);
        const auto limits = engine->pathOffLimits();
        emit sigsidescanPathOffLimits(limits.first, limits.second);
        emit sig_packageInfo(header);
    }
}
