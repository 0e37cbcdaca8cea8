/*
 * Waits for UDP probes and returns one prebuilt device record to each sender. bind() opens the
 * socket and publishes the port, while run() receives, filters and replies on the thread. The
 * record is built in the constructor and stays constant, so the loop reads it without a lock.
 */
#include "SimDiscoveryResponder.h"

#include <cstring>

namespace sim {

SimDiscoveryResponder::SimDiscoveryResponder(const DiscoveryOptions& options)
    : m_options(options), m_record(makeRecord(options))
{
}

SimDiscoveryResponder::~SimDiscoveryResponder()
{
    stop();
}

deviceTotalInfo SimDiscoveryResponder::makeRecord(const DiscoveryOptions& o)
{
    deviceTotalInfo r;
    r.bytes[0] = deviceTotalInfo::kKindDevice;
    r.setDeviceName(QByteArray::fromStdString(o.deviceName));
    // Ranges beyond kModes are dropped. The three default ranges give a count of 3, flags set for
    // modes 0 to 2, and maxima 150, 100 and 50.
    const int modes = static_cast<int>(o.modeRanges.size()) < deviceTotalInfo::kModes
                          ? static_cast<int>(o.modeRanges.size()) : deviceTotalInfo::kModes;
    r.bytes[deviceTotalInfo::kModeCountOffset] = static_cast<uint8_t>(modes);
    r.bytes[deviceTotalInfo::kBaseBrightnessOffset] = o.baseBrightness;
    for (int i = 0; i < modes; ++i) {
        r.bytes[static_cast<size_t>(deviceTotalInfo::kModeFlagsOffset + i)] = 1;
        r.setMaxRange(i, o.modeRanges[static_cast<size_t>(i)]);
    }
    return r;
}

bool SimDiscoveryResponder::isProbe(const uint8_t* data, size_t len)
{
    // The length test comes first so memcmp stays inside the datagram; bytes after the prefix are
    // accepted.
    return len >= 11 && std::memcmp(data, "OQSearching", 11) == 0;
}

bool SimDiscoveryResponder::bind(std::string* error)
{
    const auto addr = net::SocketAddress::parse(m_options.address, m_options.port);
    if (!addr) {
        if (error)
            *error = "invalid discovery address " + m_options.address;
        return false;
    }
    if (!m_socket.open(net::Socket::Type::Udp) || !m_socket.setReuseAddress(true) || !m_socket.bind(*addr)) {
        if (error)
            *error = "cannot bind discovery " + addr->toString() + ": " + m_socket.lastErrorString();
        m_socket.close();
        return false;
    }
    m_socket.setReceiveTimeout(50);
    const auto local = m_socket.localAddress();
    // With port 0 the system picks the port, so the real one is read back from the socket.
    m_port.store(local ? local->port : addr->port);
    return true;
}

void SimDiscoveryResponder::run()
{
    uint8_t buf[1500];
    while (m_running.load()) {
        if (!m_socket.isOpen()) {
            WhileThread::msleep(50);
            continue;
        }
        net::SocketAddress from;
        const long n = m_socket.recvFrom(buf, sizeof buf, &from);
        // A negative n must be rejected before the cast, which would turn it into a huge length.
        // Silent mode still drains probes, so old ones are not answered later.
        if (n <= 0 || !isProbe(buf, static_cast<size_t>(n)) || m_silent.load())
            continue;
        m_socket.sendTo(m_record.bytes.data(), m_record.bytes.size(), from);
        m_answered.fetch_add(1);
    }
}

} // namespace sim
