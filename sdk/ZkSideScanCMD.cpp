#include "sdk/ZkSideScanCMD.h"

#include "sdk/CmdMessage.h"

#include <cstring>
#include <utility>

namespace ZkSideScanSDK {

ZkSideScanCMD::ZkSideScanCMD(std::string ip, uint16_t port)
    : m_deviceIp(std::move(ip)), m_port(port)
{
}

ZkSideScanCMD::~ZkSideScanCMD()
{
    disconnectDevice();
}

ZkSideScanCMD::ZqCMDRet ZkSideScanCMD::connectDevice(const std::string& localIp)
{
    m_socket.close();
    if (!m_socket.open(net::Socket::Type::Tcp))
        return CmdConnectFailed;
    const auto local = net::SocketAddress::parse(localIp, 0);
    if (!local || !m_socket.bind(*local))
        return CmdConnectFailed;   // left open: the next connect or disconnect closes it
    return finishConnect(kReceiveTimeoutMs);
}

ZkSideScanCMD::ZqCMDRet ZkSideScanCMD::connectDevice()
{
    m_socket.close();
    if (!m_socket.open(net::Socket::Type::Tcp))
        return CmdConnectFailed;
    return finishConnect(kReceiveTimeoutNoLocalMs);
}

ZkSideScanCMD::ZqCMDRet ZkSideScanCMD::finishConnect(int receiveTimeoutMs)
{
    const auto remote = net::SocketAddress::parse(m_deviceIp, m_port);
    if (!remote || !m_socket.connect(*remote, kConnectTimeoutMs)) {
        m_socket.close();
        return CmdConnectFailed;
    }
    // A connect to a local port nobody listens on can be answered by the socket
    // itself when the system happens to pick that same port as our source port
    // (TCP simultaneous open). Nothing would ever reply on such a connection.
    const auto local = m_socket.localAddress();
    if (local && *local == *remote) {
        m_socket.close();
        return CmdConnectFailed;
    }
    setReceiveTimeout(receiveTimeoutMs);
    return CmdOk;
}

void ZkSideScanCMD::disconnectDevice()
{
    m_socket.close();
}

bool ZkSideScanCMD::setReceiveTimeout(int ms)
{
    if (!m_socket.setReceiveTimeout(ms))
        return false;
    m_receiveTimeoutMs = ms;
    return true;
}

ZkSideScanCMD::ZqCMDRet ZkSideScanCMD::precheck(bool accepted) const
{
    if (!m_socket.isOpen())
        return CmdNotConnected;
    if (!accepted)
        return CmdCodeRejected;
    return CmdOk;
}

ZkSideScanCMD::ZqCMDRet ZkSideScanCMD::sendAndRecvActive(const uint8_t* data, int len)
{
    if (m_socket.send(data, static_cast<size_t>(len)) < 1)
        return CmdSendFailed;
    uint8_t reply[256];
    std::memset(reply, 0, sizeof reply);
    const long n = m_socket.recv(reply, sizeof reply);
    if (n < 1)
        return CmdRecvFailed;
    return CmdMessage::isAck(reply, static_cast<size_t>(n)) ? CmdOk : CmdBadReply;
}

ZkSideScanCMD::ZqCMDRet ZkSideScanCMD::sendCMD(ZqCMDInfo code)
{
    const bool ok = code == CompassCalibration || code == AttitudeCalibration
                 || code == PressureZero || code == DeviceInfo;
    if (const ZqCMDRet r = precheck(ok); r != CmdOk)
        return r;
    const auto msg = CmdMessage::make(code);
    return sendAndRecvActive(msg.data(), static_cast<int>(msg.size()));
}

ZkSideScanCMD::ZqCMDRet ZkSideScanCMD::sendCMD(ZqCMDInfo code, uint8_t value)
{
    const bool ok = code == StartStop || code == TxPower || code == SignalMode || code == Brightness;
    if (const ZqCMDRet r = precheck(ok); r != CmdOk)
        return r;
    const auto msg = CmdMessage::make(code, &value, 1);
    return sendAndRecvActive(msg.data(), static_cast<int>(msg.size()));
}

ZkSideScanCMD::ZqCMDRet ZkSideScanCMD::sendCMD(ZqCMDInfo, uint16_t)
{
    // No command takes a bare 16-bit value; the form exists for symmetry only.
    return precheck(false);
}

ZkSideScanCMD::ZqCMDRet ZkSideScanCMD::sendCMD(ZqCMDInfo code, uint32_t value)
{
    if (const ZqCMDRet r = precheck(code == DefaultIp); r != CmdOk)
        return r;
    uint8_t payload[4];
    for (int i = 0; i < 4; ++i)
        payload[i] = static_cast<uint8_t>(value >> (8 * i));
    const auto msg = CmdMessage::make(code, payload, sizeof payload);
    return sendAndRecvActive(msg.data(), static_cast<int>(msg.size()));
}

ZkSideScanCMD::ZqCMDRet ZkSideScanCMD::sendCMD(ZqCMDInfo code, float value)
{
    const bool ok = code == WorkPeriod || code == MaxRange || code == SoundSpeed;
    if (const ZqCMDRet r = precheck(ok); r != CmdOk)
        return r;
    const auto msg = CmdMessage::make(code, &value, sizeof value);
    return sendAndRecvActive(msg.data(), static_cast<int>(msg.size()));
}

ZkSideScanCMD::ZqCMDRet ZkSideScanCMD::sendCMD(ZqCMDInfo code, float a, float b, float c)
{
    if (const ZqCMDRet r = precheck(code == Tvg); r != CmdOk)
        return r;
    const float v[3] = {a, b, c};
    const auto msg = CmdMessage::make(code, v, sizeof v);
    return sendAndRecvActive(msg.data(), static_cast<int>(msg.size()));
}

ZkSideScanCMD::ZqCMDRet ZkSideScanCMD::sendCMD(ZqCMDInfo code, void* dest, size_t destSize, size_t* received)
{
    if (received)
        *received = 0;
    if (const ZqCMDRet r = precheck(code == DeviceInfo); r != CmdOk)
        return r;
    const auto msg = CmdMessage::make(code);
    if (m_socket.send(msg.data(), msg.size()) < 1)
        return CmdSendFailed;
    uint8_t buf[kInfoBufferSize];
    std::memset(buf, 0, sizeof buf);
    const long n = m_socket.recv(buf, sizeof buf);
    if (n < 1)
        return CmdRecvFailed;
    const size_t copy = static_cast<size_t>(n) < destSize ? static_cast<size_t>(n) : destSize;
    if (dest && copy)
        std::memcpy(dest, buf, copy);
    if (received)
        *received = dest ? copy : 0;
    return CmdOk;
}

ZkSideScanCMD::ZqCMDRet ZkSideScanCMD::sendCMD(ZqCMDInfo code, const uint8_t* address4, uint16_t value)
{
    if (const ZqCMDRet r = precheck(code == DataDestination && address4 != nullptr); r != CmdOk)
        return r;
    const auto msg = CmdMessage::dataDestination(address4, value);
    return sendAndRecvActive(msg.data(), static_cast<int>(msg.size()));
}

} // namespace ZkSideScanSDK
