#pragma once
// Worker that owns the sonar data socket: from start-up to shutdown it receives the
// sonar's UDP packets, stamps each with the host's latest navigation values and
// pushes it into the packet ring.

#include "netClass/GpsData.h"
#include "processClass/WhileThread.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>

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

    // Latest GPS fix; called on the main thread for every fix.
    void setGpsFix(const GpsData& fix);
    // Operator-entered speed while no GPS is available; never below 0.01 m/s.
    void setUserSpeed(double speed);

    // Port the socket is bound to, 0 until bound (or when binding failed).
    quint16 boundPort() const { return m_boundPort.load(); }
    // Datagrams pushed into the ring since start.
    quint64 receivedCount() const { return m_received.load(std::memory_order_relaxed); }
    // Datagrams longer than one packet, dropped.
    quint64 oversizedCount() const { return m_oversized.load(std::memory_order_relaxed); }

    double longitude() const { return m_longitude.load(); }
    double latitude() const { return m_latitude.load(); }
    double heading() const { return m_heading.load(); }
    double speed() const { return m_speed.load(); }

signals:
    void sig_rSonarDataPort(QString a_rSonarData);

protected:
    void run() override;

private:
    const quint16 m_packetLength;
    PacketRing* const m_ring;
    const QString m_bindAddress;

    std::atomic<double> m_longitude{0.0};
    std::atomic<double> m_latitude{0.0};
    std::atomic<double> m_heading{0.0};
    std::atomic<double> m_speed{1.0};

    std::atomic<quint16> m_boundPort{0};
    std::atomic<quint64> m_received{0};
    std::atomic<quint64> m_oversized{0};
};
