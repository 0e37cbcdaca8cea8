#include "netClass/UdpReceiver.h"

#include "netClass/PacketRing.h"
#include "netClass/Socket.h"
#include "sdk/packageInfo.h"

#include <QLoggingCategory>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

Q_LOGGING_CATEGORY(lcReceiver, "oq.receiver")

namespace {

constexpr double kMinSpeed = 0.01;

// Offsets of the navigation fields in the packet header.
constexpr size_t kLongitudeOffset = offsetof(ZkSideScanSDK::packageInfo, longitude);
constexpr size_t kLatitudeOffset = offsetof(ZkSideScanSDK::packageInfo, latitude);
constexpr size_t kSpeedOffset = offsetof(ZkSideScanSDK::packageInfo, speed);
constexpr size_t kDirectionOffset = offsetof(ZkSideScanSDK::packageInfo, direction);
constexpr size_t kReceptionTimeOffset = offsetof(ZkSideScanSDK::packageInfo, reserve4);
constexpr size_t kFixRecordOffset = offsetof(ZkSideScanSDK::packageInfo, reserve8);

int64_t utcMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

UdpReceiver::UdpReceiver(PacketRing* ring, const QString& bindAddress, QObject* parent)
    : QObject(parent),
      m_packetLength(static_cast<quint16>(ZkSideScanSDK::packetSize)),
      m_ring(ring),
      m_bindAddress(bindAddress)
{
    // The socket layer initialises the platform's socket library itself.
}

UdpReceiver::~UdpReceiver()
{
    // The loop uses members of this class: join it before they go.
    stop();
}

void UdpReceiver::setGpsFix(const GpsData& fix)
{
    setGpsFix(fix, std::chrono::steady_clock::now());
}

void UdpReceiver::setGpsFix(const GpsData& fix, std::chrono::steady_clock::time_point receivedAt)
{
    const double speed = fix.speed >= kMinSpeed ? fix.speed : kMinSpeed;   // NaN too
    // The arrival on the UTC clock that stamps packets: the front end's when it
    // gave one, else now less the age the caller says the fix has.
    int64_t arrivalUs = fix.arrivalUs;
    if (arrivalUs <= 0)
        arrivalUs = utcMicroseconds()
            - std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - receivedAt).count();
    {
        std::lock_guard<std::mutex> lk(m_navMutex);
        m_fix = fix;
        m_fixTime = receivedAt;
        m_fixArrivalUs = arrivalUs;
        m_hasFix = std::isfinite(fix.latitude) && std::isfinite(fix.longitude);
        m_heading = std::isfinite(fix.heading) ? fix.heading : 0.0;
        m_speed = speed;
    }
    qCDebug(lcReceiver) << "设置gps：速度" << speed;
}

void UdpReceiver::clearGpsFix()
{
    std::lock_guard<std::mutex> lk(m_navMutex);
    m_hasFix = false;
}

void UdpReceiver::setUserSpeed(double speed)
{
    // Also catches NaN, which would otherwise reach every packet.
    std::lock_guard<std::mutex> lk(m_navMutex);
    m_speed = speed > kMinSpeed ? speed : kMinSpeed;
}

UdpReceiver::Stamp UdpReceiver::currentStamp() const
{
    const auto now = std::chrono::steady_clock::now();
    constexpr double kNoPosition = std::numeric_limits<double>::quiet_NaN();
    std::lock_guard<std::mutex> lk(m_navMutex);
    Stamp s{kNoPosition, kNoPosition, static_cast<float>(m_heading), static_cast<float>(m_speed), 0, 0};
    if (m_hasFix && now - m_fixTime < kFixMaxAge) {
        s.longitude = m_fix.longitude;
        s.latitude = m_fix.latitude;
        s.fixArrivalUs = m_fixArrivalUs;
        s.fixUtcUs = m_fix.utcTimeUs > 0 ? m_fix.utcTimeUs : 0;
    }
    return s;
}

void UdpReceiver::run()
{
    const auto address = net::SocketAddress::parse(m_bindAddress.toStdString());
    if (!address) {
        qCWarning(lcReceiver) << "绑定地址无效，不接收声纳数据：" << m_bindAddress;
        return;
    }

    // Bind to the first free port from 5008 up; the port actually used is reported,
    // and that is where the sonar is told to send.
    net::Socket socket;
    quint32 port = kFirstPort;
    for (; port <= 0xFFFF && m_running.load(); ++port) {
        socket = net::Socket(net::Socket::Type::Udp);
        if (!socket.isOpen()) {
            qCWarning(lcReceiver) << "创建UDP套接字失败：" << QString::fromStdString(socket.lastErrorString());
            return;
        }
        socket.setReceiveBufferSize(kReceiveBufferBytes);
        socket.setReceiveTimeout(kReceiveTimeoutMs);
        net::SocketAddress local = *address;
        local.port = static_cast<uint16_t>(port);
        if (socket.bind(local))
            break;
    }
    if (port > 0xFFFF || !m_running.load()) {
        if (port > 0xFFFF)
            qCWarning(lcReceiver) << "没有可用的端口接收声纳数据";
        return;
    }
    m_boundPort.store(static_cast<quint16>(port));
    qCDebug(lcReceiver) << "接收声纳udp 数据的端口：" << port << "ip:" << m_bindAddress;
    emit sig_rSonarDataPort(QString::number(port));

    // One byte more than a packet, so a longer datagram shows itself and is dropped
    // instead of being cut to a plausible-looking packet.
    const size_t packetLength = m_packetLength;
    if (packetLength < sizeof(ZkSideScanSDK::packageInfo)) {
        qCWarning(lcReceiver) << "数据包长度小于包头，不接收声纳数据：" << packetLength;
        return;
    }
    std::vector<uint8_t> buffer(packetLength + 1, 0);
    ZkSideScanSDK::packageInfo scratch{};   // lays out the fix record

    while (m_running.load()) {
        const long n = socket.recvFrom(buffer.data(), buffer.size());
        if (n < 0)
            continue;   // time-out or error: try again, a silent network just sends nothing
        if (static_cast<size_t>(n) > packetLength) {
            const quint64 dropped = m_oversized.fetch_add(1, std::memory_order_relaxed) + 1;
            if (dropped == 1 || dropped % 1000 == 0)
                qCWarning(lcReceiver) << "丢弃超长的声纳数据报，已丢弃：" << dropped;
            continue;
        }
        // A short datagram becomes a full packet padded with zeros.
        std::memset(buffer.data() + n, 0, packetLength - static_cast<size_t>(n));

        const int64_t receivedUs = utcMicroseconds();
        const Stamp nav = currentStamp();
        std::memcpy(buffer.data() + kReceptionTimeOffset, &receivedUs, sizeof receivedUs);
        std::memcpy(buffer.data() + kLongitudeOffset, &nav.longitude, sizeof nav.longitude);
        std::memcpy(buffer.data() + kLatitudeOffset, &nav.latitude, sizeof nav.latitude);
        std::memcpy(buffer.data() + kDirectionOffset, &nav.direction, sizeof nav.direction);
        std::memcpy(buffer.data() + kSpeedOffset, &nav.speed, sizeof nav.speed);
        // The fix record goes with the position: zeros while there is none, so a
        // reserved area the sonar may have filled never passes for a fix.
        ZkSideScanSDK::FixRecord fixRecord;
        fixRecord.arrivalUs = nav.fixArrivalUs;
        fixRecord.fixUtcUs = nav.fixUtcUs;
        ZkSideScanSDK::setFixRecord(scratch, fixRecord);
        std::memcpy(buffer.data() + kFixRecordOffset, scratch.reserve8, sizeof scratch.reserve8);

        if (m_ring)
            m_ring->push(buffer.data(), packetLength);
        m_received.fetch_add(1, std::memory_order_relaxed);
    }
}
