#pragma once
// Client of the sonar's TCP command channel: owns the socket, opens the connection
// and performs the typed request/acknowledge exchanges. Plain C++, no locking: one
// thread at a time uses an object. Failures are reported only through ZqCMDRet.

#include "netClass/Socket.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace ZkSideScanSDK {

class ZkSideScanCMD
{
public:
    // Result of every connect and request; the numbers are part of the contract.
    enum ZqCMDRet {
        CmdOk = 0,             // sent and acknowledged (buffer read: sent and answered)
        CmdConnectFailed = 1,
        CmdNotConnected = 2,
        CmdCodeRejected = 3,   // code not accepted by this request form; nothing sent
        CmdSendFailed = 4,
        CmdBadReply = 5,       // a reply arrived but is not the acknowledgement
        CmdRecvFailed = 6      // includes the receive time-out
    };

    enum ZqCMDInfo : uint8_t {
        DataDestination = 0,
        WorkPeriod = 2,
        StartStop = 6,
        MaxRange = 9,
        TxPower = 16,
        SignalMode = 17,
        SoundSpeed = 20,
        Tvg = 23,
        Brightness = 24,
        CompassCalibration = 25,
        DynamicImprove = 29,
        AttitudeCalibration = 30,
        PressureZero = 31,
        DefaultIp = 36,
        ChirpPulse = 40,
        DeviceInfo = 78,
        CentreFrequency = 138,
        FirmwarePacket = 165,
        FpgaWrite = 254,
        FpgaRead = 255
    };

    static constexpr int kConnectTimeoutMs = 1000;
    static constexpr int kReceiveTimeoutMs = 2000;          // after connectDevice(localIp)
    static constexpr int kReceiveTimeoutNoLocalMs = 500;    // after connectDevice()
    static constexpr size_t kInfoBufferSize = 4096;

    ZkSideScanCMD(std::string ip, uint16_t port);
    ~ZkSideScanCMD();
    ZkSideScanCMD(const ZkSideScanCMD&) = delete;
    ZkSideScanCMD& operator=(const ZkSideScanCMD&) = delete;

    // Connects from localIp (port 0) to the device within one second.
    ZqCMDRet connectDevice(const std::string& localIp);
    // The same without binding a local address first.
    ZqCMDRet connectDevice();
    void disconnectDevice();

    std::string getVersion() const { return "3.4"; }
    // The command socket, for requests that have no typed form here.
    net::Socket& getCMDSocket() { return m_socket; }
    bool isConnected() const { return m_socket.isOpen(); }
    const std::string& deviceIp() const { return m_deviceIp; }
    uint16_t devicePort() const { return m_port; }

    // The socket keeps no readable copy of its receive time-out, so the client does.
    int receiveTimeout() const { return m_receiveTimeoutMs; }
    bool setReceiveTimeout(int ms);

    // Typed request forms. Each returns 2 without a connection, 3 for a code the
    // form does not accept (nothing sent), else the outcome of the exchange.
    ZqCMDRet sendCMD(ZqCMDInfo code);                            // 25, 30, 31, 78
    ZqCMDRet sendCMD(ZqCMDInfo code, uint8_t value);             // 6, 16, 17, 24
    ZqCMDRet sendCMD(ZqCMDInfo code, uint16_t value);            // no code: never sends
    ZqCMDRet sendCMD(ZqCMDInfo code, uint32_t value);            // 36
    ZqCMDRet sendCMD(ZqCMDInfo code, float value);               // 2, 9, 20
    ZqCMDRet sendCMD(ZqCMDInfo code, float a, float b, float c); // 23
    // Reads the reply of code 78 into dest without checking for the acknowledgement.
    // At most destSize bytes are copied; *received (if given) gets the copied count.
    ZqCMDRet sendCMD(ZqCMDInfo code, void* dest, size_t destSize, size_t* received = nullptr);
    // Code 0: the four dotted octets a, b, c, d (sent d, c, b, a) and a 16-bit value.
    ZqCMDRet sendCMD(ZqCMDInfo code, const uint8_t* address4, uint16_t value);

private:
    ZqCMDRet sendAndRecvActive(const uint8_t* data, int len);
    ZqCMDRet precheck(bool accepted) const;
    ZqCMDRet finishConnect(int receiveTimeoutMs);

    net::Socket m_socket;
    const std::string m_deviceIp;
    const uint16_t m_port;
    int m_receiveTimeoutMs = 0;
};

} // namespace ZkSideScanSDK
