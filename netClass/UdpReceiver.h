#pragma once
// Worker that owns the sonar data socket: from start-up to shutdown it receives the
// sonar's UDP packets, stamps each with the host's latest navigation values and
// its time of reception, and pushes it into the packet ring.

#include "netClass/GpsData.h"
#include "processClass/WhileThread.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

class PacketRing;

class UdpReceiver : public QObject, public WhileThread
{
    Q_OBJECT
public:
    static constexpr quint16 kFirstPort = 5008;
    static constexpr int kReceiveBufferBytes = 0xA00000;   // 10 MiB of slack for bursts
    static constexpr int kReceiveTimeoutMs = 50;

    UdpReceiver(PacketRing* ring, const QString& bindAddress, QObject* parent = nullptr);
    ~UdpReceiver() override;

    // A fix older than this no longer gives packets a position.
    static constexpr std::chrono::milliseconds kFixMaxAge{5000};

    // Latest GPS fix; called on the main thread for every fix. The fix counts as
    // received now (its arrivalUs, when set, is kept as the time it arrived).
    void setGpsFix(const GpsData& fix);
    // The same with the time the fix was received (tests age a fix this way).
    void setGpsFix(const GpsData& fix, std::chrono::steady_clock::time_point receivedAt);
    // The GPS was closed: packets carry no position from now until the next fix.
    void clearGpsFix();
    // Operator-entered speed while no GPS is available; never below 0.01 m/s.
    void setUserSpeed(double speed);

    // Port the socket is bound to, 0 until bound (or when binding failed).
    quint16 boundPort() const { return m_boundPort.load(); }
    // Datagrams pushed into the ring since start.
    quint64 receivedCount() const { return m_received.load(std::memory_order_relaxed); }
    // Datagrams longer than one packet, dropped.
    quint64 oversizedCount() const { return m_oversized.load(std::memory_order_relaxed); }

    // The navigation values a packet arriving now would be stamped with
    // (longitude and latitude NaN while there is no valid fix).
    struct Stamp {
        double longitude;
        double latitude;
        float direction;
        float speed;
        // The fix behind the position (0, 0 while there is none): when it
        // arrived on the host's UTC clock and its own UTC time, microseconds.
        int64_t fixArrivalUs;
        int64_t fixUtcUs;
    };
    Stamp currentStamp() const;

signals:
    void sig_rSonarDataPort(QString a_rSonarData);

protected:
    void run() override;

private:
    const quint16 m_packetLength;
    PacketRing* const m_ring;
    const QString m_bindAddress;

    // One fix as a whole, so a packet never mixes the values of two fixes.
    mutable std::mutex m_navMutex;
    bool m_hasFix = false;
    GpsData m_fix;
    std::chrono::steady_clock::time_point m_fixTime;
    int64_t m_fixArrivalUs = 0;
    double m_heading = 0.0;
    double m_speed = 1.0;

    std::atomic<quint16> m_boundPort{0};
    std::atomic<quint64> m_received{0};
    std::atomic<quint64> m_oversized{0};
};
