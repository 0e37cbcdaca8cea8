#pragma once
// Worker that turns the live packet stream into waterfall rows: it reads the
// processing side of the packet ring, reassembles frames and appends one row per
// complete frame to the drawing engine, then reports the new header and extent.

#include "processClass/FrameAssembler.h"
#include "processClass/RowNavigation.h"
#include "processClass/WhileThread.h"
#include "survey/BottomDetector.h"
#include "sdk/packageInfo.h"

#include <QObject>
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

class DrawingEngine;
class InformationCenter;
class PingTap;
class PacketRing;
struct ScanRow;

class Processing : public QObject, public WhileThread
{
    Q_OBJECT
public:
    Processing(PacketRing* ring, InformationCenter* info, QObject* parent = nullptr);
    ~Processing() override;

    // The engine rows go to; set once by the owner, right after start().
    void setEngine(DrawingEngine* engine);
    // Every row the engine takes is also handed to `tap` (null: none), on this
    // worker's thread. The tap must outlive the worker or be taken away first.
    void setPingTap(PingTap* tap) { m_tap.store(tap); }
    // Without a display (headless recording): complete frames are counted and their
    // headers reported although no engine takes rows. Off by default, when a frame
    // that arrives before the engine is set is dropped unreported.
    void setHeadless(bool on) { m_headless.store(on); }

    // Frames added to the engine and packets the assembler refused, since construction.
    quint64 frameCount() const { return m_frames.load(std::memory_order_relaxed); }
    // Height above the seabed of the last frame drawn, from its first bottom echo
    // (steadied over the last pings); NaN when no bottom stands out.
    double altitude() const { return m_altitude.load(std::memory_order_relaxed); }
    quint64 droppedPacketCount() const { return m_dropped.load(std::memory_order_relaxed); }

    // The row record for a completed frame's header: speed is the header's when a GPS
    // is in use, else the operator's, and never below 0.01 m/s so the track grows
    // (rowFromHeader() in RowFromHeader.h, which playback uses too).
    // Where live rows are placed: offsets and towfish (any thread).
    RowNavigation& navigation() { return m_navigation; }

    static ScanRow rowFromHeader(const ZkSideScanSDK::packageInfo& header, bool hasGps,
                                 double userSpeed);

signals:
    void sigsidescanPathOffLimits(double inpathOffBegin, double inpathOffEnd);
    void sig_packageInfo(ZkSideScanSDK::packageInfo a_curFrameInfo);

protected:
    void run() override;

private:
    const uint16_t m_packetLength;
    std::atomic<double> m_userSpeed;
    PacketRing* const m_ring;
    InformationCenter* const m_info;
    FrameAssembler m_assembler;
    RowNavigation m_navigation;
    std::atomic<DrawingEngine*> m_engine{nullptr};
    std::atomic<PingTap*> m_tap{nullptr};
    std::atomic<bool> m_headless{false};
    std::vector<uint8_t> m_frameData;
    std::atomic<quint64> m_frames{0};
    std::atomic<double> m_altitude{std::numeric_limits<double>::quiet_NaN()};
    Bottom::AltitudeSmoother m_altitudeSmoother;   // worker thread only
    std::atomic<quint64> m_dropped{0};
};
