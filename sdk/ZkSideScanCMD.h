#pragma once
// Client of the sonar's TCP command channel: owns the socket, opens the connection
// and performs the request/reply exchanges. Plain C++, no locking: one thread at a
// time uses an object. Failures are reported only through ZqCMDRet.
//
// The protocol carries no request numbers, so the client keeps requests and replies
// in step itself: bytes left over from an earlier request are drained before each
// request, a reply is taken only in the form the request expects, and after a
// time-out or a foreign reply the line is left to fall quiet before the next request.

#include "netClass/Socket.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
        CmdRecvFailed = 6,     // includes the receive time-out
        CmdStopped = 7         // abandoned: the stop check asked for it
    };

    // What the reply to a request looks like; anything else is not its reply.
    enum class ReplyForm {
        Ack,           // "OK", line feed (NUL)
        FirmwareAck,   // exactly "OK", line feed
        Registers,     // `expected` register bytes
        Info           // "OK" and text, or "ERR"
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
    static constexpr int kSendTimeoutMs = 2000;
    static constexpr size_t kInfoBufferSize = 4096;
    static constexpr int kWaitSliceMs = 50;        // longest wait between stop checks
    static constexpr int kSettleMs = 30;           // quiet that ends an Info reply or a refusal
    static constexpr int kResyncQuietMs = 200;     // quiet that ends a resynchronisation
    static constexpr int kResyncLimitMs = 1000;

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

    // One exchange: drain (and resynchronise if needed), send, read the reply of
    // the given form within timeoutMs (< 0: receiveTimeout()). reply (if given) gets
    // the reply bytes. A lost link closes the socket (isConnected() turns false).
    ZqCMDRet request(const std::vector<uint8_t>& bytes, ReplyForm form, std::vector<uint8_t>* reply = nullptr,
                     int timeoutMs = -1, size_t expected = 0);
    // Polled at least every kWaitSliceMs while waiting; true abandons the exchange.
    void setStopCheck(std::function<bool()> check) { m_stopCheck = std::move(check); }
    // One line per discarded stale reply or foreign bytes.
    void setLog(std::function<void(const std::string&)> log) { m_log = std::move(log); }
    // True after a time-out or a reply of the wrong form, until the next request
    // has resynchronised the line.
    bool isOutOfStep() const { return m_outOfStep; }
    // True when the last exchange ended by a receive time-out.
    bool lastTimedOut() const { return m_lastTimedOut; }
    // The longest single wait for the device this client has made between two
    // stop checks (ms), for tests: a stop is noticed within that time.
    int longestWaitMs() const { return m_longestWaitMs; }
    // Drains what the device sent unasked; returns the byte count (the link may be
    // found lost meanwhile: isConnected() tells).
    size_t drain();
    // Classifies the bytes received so far for a request of the given form.
    enum class Match { NeedMore, Complete, Wrong };
    static Match matchReply(ReplyForm form, const std::vector<uint8_t>& got, size_t expected);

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
    bool stopRequested() const { return m_stopCheck && m_stopCheck(); }
    void log(const std::string& line) const;
    // closedByPeer: the sonar closed it (a read of no bytes), no system error.
    void linkLost(bool closedByPeer = false);
    // Reads for up to ms; false when the link was lost. *got gets what arrived.
    bool readFor(int ms, std::vector<uint8_t>& got, size_t room);
    // Waits until the line has been quiet for kResyncQuietMs (at most kResyncLimitMs).
    bool resync();
    // Removes an acknowledgement at the front that belongs to an earlier request.
    bool dropLeadingAck(std::vector<uint8_t>& got);

    net::Socket m_socket;
    const std::string m_deviceIp;
    const uint16_t m_port;
    int m_receiveTimeoutMs = 0;
    bool m_outOfStep = false;
    bool m_lastTimedOut = false;
    int m_longestWaitMs = 0;
    std::function<bool()> m_stopCheck;
    std::function<void(const std::string&)> m_log;
};

} // namespace ZkSideScanSDK
