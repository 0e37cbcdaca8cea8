/*
 * Runs the sonar command exchange over one TCP socket. The connect forms open the socket and
 * finishConnect() resets the exchange state. Each sendCMD() form checks the code, builds the
 * message and passes it to request(), which clears old input, sends, then alternates readFor() and
 * matchReply() until the reply is complete, wrong or overdue. m_outOfStep links one exchange to
 * the next: an abandoned or overdue one sets it, and the next request waits for quiet through
 * resync() before sending. A read or send failure closes the socket through linkLost(), after
 * which a new connect is needed.
 */
#include "sdk/ZkSideScanCMD.h"

#include "sdk/CmdMessage.h"
#include "netClass/BlockingCalls.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace ZkSideScanSDK {

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds left until t, never negative. The cast cuts fractions off, so 0.4 ms left
// counts as 0 and a caller treats the time as used up.
int msUntil(Clock::time_point t)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool startsWith(const std::vector<uint8_t>& got, const char* text, size_t n)
{
    return got.size() >= n && std::memcmp(got.data(), text, n) == 0;
}

// True when got could still grow into text.
bool prefixOf(const std::vector<uint8_t>& got, const char* text, size_t n)
{
    // Strictly shorter only: "OK" can still grow into "OK\n", while "OK\n" itself gives false and
    // is left for startsWith() to accept.
    return got.size() < n && std::memcmp(got.data(), text, got.size()) == 0;
}

enum class Read { Data, Quiet, Lost };

} // namespace

ZkSideScanCMD::ZkSideScanCMD(std::string ip, uint16_t port)
    : m_deviceIp(std::move(ip)), m_port(port)
{
}

ZkSideScanCMD::~ZkSideScanCMD()
{
    disconnectDevice();
}

// An existing connection is dropped before anything is tried, so a failed reconnect leaves the
// client unconnected. Port 0 in the local address lets the system pick the source port.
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
    net::blocking::note("command connect");
    const auto remote = net::SocketAddress::parse(m_deviceIp, m_port);
    // The remote address is parsed only here, so a malformed device address also shows up as
    // CmdConnectFailed, not at construction.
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
    // A device that stops reading must not hold a request up for ever.
    m_socket.setSendTimeout(kSendTimeoutMs);
    // A new connection carries no bytes of earlier exchanges, so the first request need not wait
    // for quiet.
    m_outOfStep = false;
    m_lastTimedOut = false;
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
    // Stored only once the socket has accepted the value; request() builds its default deadline
    // from this copy.
    m_receiveTimeoutMs = ms;
    return true;
}

// The connection is tested before the code: a rejected code on a closed client gives
// CmdNotConnected, and CmdCodeRejected implies an open socket.
ZkSideScanCMD::ZqCMDRet ZkSideScanCMD::precheck(bool accepted) const
{
    if (!m_socket.isOpen())
        return CmdNotConnected;
    if (!accepted)
        return CmdCodeRejected;
    return CmdOk;
}

void ZkSideScanCMD::log(const std::string& line) const
{
    if (m_log)
        m_log(line);
}

void ZkSideScanCMD::linkLost(bool closedByPeer)
{
    // A peer that closed the link leaves no system error behind: its text would
    // read "Success". Say what happened instead, and a system reason only when
    // there is one.
    std::string line = "command link lost";
    if (closedByPeer)
        line += ": closed by the sonar";
    else if (m_socket.lastNativeError() != 0)
        line += ": " + m_socket.lastErrorString();
    log(line);
    m_socket.close();
}

ZkSideScanCMD::Match ZkSideScanCMD::matchReply(ReplyForm form, const std::vector<uint8_t>& got, size_t expected)
{
    // No bytes yet fits every form, so silence is ended by the deadline in request() and not by a
    // mismatch.
    if (got.empty())
        return Match::NeedMore;
    switch (form) {
    case ReplyForm::Ack:
        if (prefixOf(got, "OK\n", 3))
            return Match::NeedMore;
        // Three bytes are enough and more may follow. A closing NUL that arrives later stays
        // unread until the drain before the next request.
        return startsWith(got, "OK\n", 3) ? Match::Complete : Match::Wrong;
    case ReplyForm::FirmwareAck:
        if (prefixOf(got, "OK\n", 3))
            return Match::NeedMore;
        // The size must be exactly 3: "OK\n" completes, while "OK\n" with a NUL behind it, 4
        // bytes, is Wrong.
        return got.size() == 3 && startsWith(got, "OK\n", 3) ? Match::Complete : Match::Wrong;
    case ReplyForm::Registers:
        // Register bytes have no marker to check, so only the count decides. An expected count of
        // 0 is treated as 1.
        return got.size() >= (expected ? expected : 1) ? Match::Complete : Match::NeedMore;
    case ReplyForm::Info:
        if (prefixOf(got, "ERR", 3) || prefixOf(got, "OK", 2))
            return Match::NeedMore;
        // "ERR" is also a complete reply, so request() returns CmdOk for it and the caller must
        // look at the text.
        return startsWith(got, "ERR", 3) || startsWith(got, "OK", 2) ? Match::Complete : Match::Wrong;
    }
    return Match::Wrong;
}

bool ZkSideScanCMD::dropLeadingAck(std::vector<uint8_t>& got)
{
    // The four-byte acknowledgement is never the start of a register or text reply
    // the device sends: it is the late answer to an earlier request.
    if (!startsWith(got, reinterpret_cast<const char*>(CmdMessage::kAck), 4))
        return false;
    log("discarded a late acknowledgement of an earlier request");
    got.erase(got.begin(), got.begin() + 4);
    return true;
}

bool ZkSideScanCMD::readFor(int ms, std::vector<uint8_t>& got, size_t room)
{
    // Returns false only when the link is lost.
    if (got.size() >= room)
        return true;
    // Records the wait asked for, not the time actually spent, and does so before waiting.
    m_longestWaitMs = std::max(m_longestWaitMs, ms);
    if (!m_socket.waitReadable(ms)) {
        const net::SocketError e = m_socket.lastError();
        // Nothing arrived, but the link stands. Callers see this as true with got unchanged, and
        // compare sizes to detect quiet.
        if (e == net::SocketError::TimedOut || e == net::SocketError::Interrupted)
            return true;
        linkLost();
        return false;
    }
    uint8_t buf[kInfoBufferSize];
    // Capped by the space left, so got never grows past room.
    const size_t want = std::min(sizeof buf, room - got.size());
    const long n = m_socket.recv(buf, want);
    if (n <= 0) {
        linkLost(n == 0);
        return false;
    }
    got.insert(got.end(), buf, buf + n);
    return true;
}

size_t ZkSideScanCMD::drain()
{
    std::vector<uint8_t> stale;
    // Zero-wait reads take only what has already arrived. The 1 MiB bound keeps a device that
    // sends without pause from holding the loop for ever.
    while (m_socket.isOpen() && stale.size() < (1u << 20)) {
        const size_t before = stale.size();
        if (!readFor(0, stale, stale.size() + kInfoBufferSize) || stale.size() == before)
            break;
    }
    if (!stale.empty())
        log("discarded " + std::to_string(stale.size()) + " bytes left from an earlier request: "
            + CmdMessage::hex(stale.data(), std::min<size_t>(stale.size(), 32)));
    return stale.size();
}

bool ZkSideScanCMD::resync()
{
    const auto limit = Clock::now() + std::chrono::milliseconds(kResyncLimitMs);
    // The quiet period restarts with each arrival: bytes at 150 ms move its end from 200 to about
    // 350 ms. The separate limit of 1000 ms ends the wait on a line that keeps talking.
    auto quietUntil = Clock::now() + std::chrono::milliseconds(kResyncQuietMs);
    std::vector<uint8_t> late;
    while (Clock::now() < limit && Clock::now() < quietUntil) {
        if (stopRequested())
            return false;
        const size_t before = late.size();
        if (!readFor(std::min(kWaitSliceMs, msUntil(quietUntil)), late, late.size() + kInfoBufferSize))
            return false;
        if (late.size() != before)
            quietUntil = Clock::now() + std::chrono::milliseconds(kResyncQuietMs);
    }
    if (!late.empty())
        log("resynchronised: discarded " + std::to_string(late.size()) + " late bytes: "
            + CmdMessage::hex(late.data(), std::min<size_t>(late.size(), 32)));
    // Cleared even when the limit and not quiet ended the loop; request() drains once more
    // afterwards. A stop or lost link returns earlier and leaves the flag set.
    m_outOfStep = false;
    return true;
}

ZkSideScanCMD::ZqCMDRet ZkSideScanCMD::request(const std::vector<uint8_t>& bytes, ReplyForm form,
                                               std::vector<uint8_t>* reply, int timeoutMs, size_t expected)
{
    if (reply)
        reply->clear();
    if (!m_socket.isOpen())
        return CmdNotConnected;
    net::blocking::note("command request");
    m_lastTimedOut = false;
    // resync() fails for two reasons, told apart by the socket: still open means the stop check
    // fired, closed means the link was lost.
    if (m_outOfStep && !resync())
        return m_socket.isOpen() ? CmdStopped : CmdRecvFailed;
    drain();
    if (!m_socket.isOpen())
        return CmdRecvFailed;
    // Last chance to stop without consequences: nothing has been sent, so the line need not be
    // marked out of step.
    if (stopRequested())
        return CmdStopped;
    // A partly sent request would leave the device waiting for its rest and taking the next
    // request as that rest, so the connection is given up.
    if (m_socket.sendAll(bytes.data(), bytes.size()) != static_cast<long>(bytes.size())) {
        linkLost();
        return CmdSendFailed;
    }

    // Fixed once after sending; arriving bytes do not extend it. A timeoutMs of 0 expires before
    // the first read.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? m_receiveTimeoutMs : timeoutMs);
    // The 4 extra bytes make space for a late acknowledgement ahead of the registers: with 4
    // expected, room is 8, and dropping the acknowledgement leaves the 4 wanted.
    const size_t room = form == ReplyForm::Registers ? std::max<size_t>(expected, 1) + 4 : kInfoBufferSize;
    std::vector<uint8_t> got;
    Match m = Match::NeedMore;
    for (;;) {
        // Must come before matching, which goes by count alone and would take the 4
        // acknowledgement bytes for register data.
        if (form == ReplyForm::Registers && got.size() >= 4)
            dropLeadingAck(got);
        m = matchReply(form, got, expected);
        if (m == Match::Complete && form != ReplyForm::Info)
            break;
        if (m != Match::NeedMore) {
            // A text reply or a refusal has no length: it ends when the line falls quiet.
            size_t before;
            do {
                before = got.size();
                if (!readFor(kSettleMs, got, room))
                    return CmdRecvFailed;
            } while (got.size() != before && got.size() < room);
            if (form == ReplyForm::Info && m == Match::Complete) {
                // At most 4 bytes starting "OK\n" hold no text, so they answer an earlier request.
                // The outer loop goes on waiting for the real reply under the same deadline.
                const bool ackOnly = got.size() <= 4 && startsWith(got, "OK\n", 3);
                if (ackOnly) {
                    log("discarded a late acknowledgement of an earlier request");
                    got.clear();
                    continue;
                }
                if (got.size() > 4)
                    dropLeadingAck(got);
            }
            break;
        }
        if (stopRequested()) {
            // The request is already out and its answer may still come; the flag makes the next
            // request wait it out.
            m_outOfStep = true;
            return CmdStopped;
        }
        const int left = msUntil(deadline);
        if (left <= 0) {
            m_outOfStep = true;
            m_lastTimedOut = true;
            // After a time-out the caller still gets the partial bytes; after a stop, reply stays
            // empty.
            if (reply)
                *reply = got;
            return CmdRecvFailed;
        }
        if (!readFor(std::min(left, kWaitSliceMs), got, room))
            return CmdRecvFailed;
    }
    if (reply)
        *reply = got;
    if (m == Match::Wrong) {
        log("reply of the wrong form: " + CmdMessage::hex(got.data(), std::min<size_t>(got.size(), 32)));
        m_outOfStep = true;
        return CmdBadReply;
    }
    return CmdOk;
}

ZkSideScanCMD::ZqCMDRet ZkSideScanCMD::sendAndRecvActive(const uint8_t* data, int len)
{
    return request(std::vector<uint8_t>(data, data + len), ReplyForm::Ack);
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

// The argument's type selects the form, so callers need an exact uint8_t, uint16_t, uint32_t or
// float; a plain int literal is ambiguous and does not compile.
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
    // Least significant byte first, whatever the host order: 0x0A0B0C0D is sent as 0D 0C 0B 0A.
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
    std::vector<uint8_t> reply;
    const ZqCMDRet r = request(CmdMessage::make(code), ReplyForm::Info, &reply);
    if (r != CmdOk)
        return r;
    // A reply longer than dest is cut without an error: the result is still CmdOk, and a received
    // count equal to destSize may mean a shortened text.
    const size_t copy = std::min(reply.size(), destSize);
    if (dest && copy)
        std::memcpy(dest, reply.data(), copy);
    if (received)
        *received = dest ? copy : 0;
    return CmdOk;
}

ZkSideScanCMD::ZqCMDRet ZkSideScanCMD::sendCMD(ZqCMDInfo code, const uint8_t* address4, uint16_t value)
{
    // A null address is reported like a wrong code, as CmdCodeRejected, before dataDestination()
    // could read the octets.
    if (const ZqCMDRet r = precheck(code == DataDestination && address4 != nullptr); r != CmdOk)
        return r;
    const auto msg = CmdMessage::dataDestination(address4, value);
    return sendAndRecvActive(msg.data(), static_cast<int>(msg.size()));
}

} // namespace ZkSideScanSDK
