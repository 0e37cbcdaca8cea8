/*
 * Plays the sonar's command channel over TCP. One thread serves one client at a time: run()
 * receives bytes, the parser splits them into requests, handle() applies each to the shared
 * SimDeviceState and builds the reply, and run() sends it. Fault settings such as delays, muting
 * and refused packets are read anew while the loop runs. listen() has to set the bind address
 * before the thread starts, since run() reopens the listener from it.
 */
#include "SimCommandServer.h"

#include "sdk/CmdMessage.h"

#include <cmath>
#include <cstdio>

namespace sim {

using ZkSideScanSDK::CmdMessage;
using Reply = CommandServerOptions::Reply;

namespace {
// Bounds each wait in accept and receive, so the loop looks at m_running and m_down again after at
// most about this long.
constexpr int kPollMs = 50;
constexpr uint16_t kMaxRegisterRead = 256;   // what the product's reply buffer holds

bool finite(float f) { return std::isfinite(f); }
} // namespace

SimCommandServer::SimCommandServer(SimDeviceState& state, const CommandServerOptions& options)
    : m_state(state), m_options(options),
      m_reply(static_cast<int>(options.reply)),
      m_failUpgradeAt(options.failUpgradeAtPacket),
      m_infoFails(options.infoFails),
      m_calibrationDelayMs(options.calibrationDelayMs),
      m_replyDelayMs(options.replyDelayMs),
      m_muteAfter(options.muteAfter)
{
}

SimCommandServer::~SimCommandServer()
{
    // The thread has to stop here, while the sockets and the parser that run() works with still
    // exist.
    stop();
}

bool SimCommandServer::listen(std::string* error)
{
    const auto addr = net::SocketAddress::parse(m_options.address, m_options.port);
    if (!addr) {
        if (error)
            *error = "invalid command address " + m_options.address;
        return false;
    }
    m_bindAddress = *addr;
    if (!openListener()) {
        if (error)
            *error = "cannot listen on " + m_bindAddress.toString() + ": " + m_listener.lastErrorString();
        return false;
    }
    // A re-open after going down takes the port first bound.
    m_bindAddress.port = m_port.load();
    return true;
}

// Used by listen() and again by run() after the device was down. On failure the socket is closed,
// so run() sees it as not open and tries again 100 ms later.
bool SimCommandServer::openListener()
{
    if (!m_listener.open(net::Socket::Type::Tcp))
        return false;
    // Has to precede bind(). It allows the port to be taken again while old connections on it are
    // still winding down.
    m_listener.setReuseAddress(true);
    if (!m_listener.bind(m_bindAddress) || !m_listener.listen(4)) {
        m_listener.close();
        return false;
    }
    // With port 0 the system chooses the port, so the real one is read back from the socket. The
    // requested port is the fallback.
    const auto local = m_listener.localAddress();
    m_port.store(local ? local->port : m_bindAddress.port);
    m_listening.store(true);
    return true;
}

// Resets everything that belongs to one connection, so the next client starts without leftover
// bytes, with a fresh answer count and without a half-received firmware image. While the device is
// down, run() calls it on every pass, also with no client.
void SimCommandServer::closeClient()
{
    m_client.close();
    m_parser.clear();
    m_hasClient.store(false);
    m_answeredHere = 0;
    m_fwTotal = 0;
    m_fwNextIndex = 0;
    m_fwImage.clear();
}

// Sleeps in steps of at most 10 ms so that stopping or going down cuts the wait short. For 25 ms
// the steps are 10, 10 and 5; zero or less returns at once.
void SimCommandServer::delay(int ms)
{
    for (int waited = 0; waited < ms && m_running.load() && !m_down.load(); waited += 10)
        WhileThread::msleep(ms - waited < 10 ? ms - waited : 10);
}

void SimCommandServer::run()
{
    // The listening socket stays open while a client is served: closing it left a
    // gap in which a client could connect to itself on the freed port.
    uint8_t buf[2048];
    while (m_running.load()) {
        // Closing the listener as well makes a device that is down refuse connections. Once m_down
        // is cleared, the next pass opens the listener again.
        if (m_down.load()) {
            closeClient();
            m_listening.store(false);
            m_listener.close();
            WhileThread::msleep(20);
            continue;
        }
        if (!m_listener.isOpen() && !openListener()) {
            WhileThread::msleep(100);
            continue;
        }
        if (!m_client.isOpen()) {
            net::Socket c = m_listener.accept(nullptr, kPollMs);
            if (!c.isOpen())
                continue;
            m_client = std::move(c);
            m_client.setReceiveTimeout(kPollMs);
            m_hasClient.store(true);
            m_accepted.fetch_add(1);
            continue;
        }
        const long n = m_client.recv(buf, sizeof buf);
        // These errors only mean that nothing arrived yet, so the client is kept. Below, 0 is the
        // peer closing the connection and any other negative result is a broken one; both free the
        // place for the next client.
        if (n < 0 && (m_client.lastError() == net::SocketError::TimedOut
                      || m_client.lastError() == net::SocketError::WouldBlock
                      || m_client.lastError() == net::SocketError::Interrupted))
            continue;
        if (n <= 0) {
            closeClient();
            continue;
        }
        m_parser.feed(buf, static_cast<size_t>(n));
        SimRequest request;
        // One receive may bring several requests or only part of one. An incomplete request stays
        // in the parser until more bytes arrive.
        while (m_client.isOpen() && m_parser.next(request)) {
            bool drop = false;
            const std::vector<uint8_t> reply = handle(request, &drop);
            if (drop) {
                closeClient();
                break;
            }
            // The request has already been carried out at this point, so muting hides only the
            // reply. With a value of 2 the first two replies on a connection are sent and later
            // ones are not; a negative value turns muting off.
            const int muteAfter = m_muteAfter.load();
            if (reply.empty() || (muteAfter >= 0 && m_answeredHere >= muteAfter))
                continue;   // a mute device keeps the connection and says nothing
            delay(m_replyDelayMs.load());
            if (m_down.load() || !m_running.load())
                break;
            m_client.sendAll(reply.data(), reply.size());
            ++m_answeredHere;
        }
    }
    closeClient();
    m_listening.store(false);
    m_listener.close();
}

// The reply to commands that return no data. An empty vector tells run() to send nothing.
std::vector<uint8_t> SimCommandServer::acknowledgement() const
{
    switch (static_cast<Reply>(m_reply.load())) {
    case Reply::Silent:
        return {};
    case Reply::CarriageReturn:
        return {'O', 'K', '\r'};
    default:
        return {CmdMessage::kAck, CmdMessage::kAck + 4};
    }
}

// Carries out one request and returns the reply, empty for none. The parser delivers a Known
// request only at its full length, so the fixed offsets below need no size check. Silent mode
// still applies settings. A value outside its range leaves the state unchanged but is acknowledged
// like a good one.
std::vector<uint8_t> SimCommandServer::handle(const SimRequest& request, bool* drop)
{
    // Logged before any decision, so requests that are dropped, unknown or malformed are recorded
    // too.
    m_state.logRequest(request.bytes);
    const Reply mode = static_cast<Reply>(m_reply.load());
    if (mode == Reply::DropConnection) {
        *drop = true;
        return {};
    }
    *drop = false;
    if (request.kind == SimRequest::UnknownCode)
        return mode == Reply::Silent ? std::vector<uint8_t>{} : std::vector<uint8_t>{'E', 'R', 'R', 0};
    // A bad firmware head also abandons the transfer in progress, and the sender has to begin
    // again with packet 0.
    if (request.kind == SimRequest::BadFirmwareHead) {
        m_fwTotal = 0;
        m_fwNextIndex = 0;
        m_fwImage.clear();
        return mode == Reply::Silent ? std::vector<uint8_t>{} : std::vector<uint8_t>{'E', 'R', '\n'};
    }

    const uint8_t* p = request.bytes.data();
    switch (request.code) {
    case 0: {
        // Address arrives last octet first.
        const uint32_t ip = (uint32_t{p[7]} << 24) | (uint32_t{p[6]} << 16) | (uint32_t{p[5]} << 8) | p[4];
        const uint16_t port = CmdMessage::readU16(p + 8);
        m_state.modify([&](SonarSettings& s) { s.destIp = ip; s.destPort = port; });
        break;
    }
    case 2: {
        const float v = CmdMessage::readF32(p + 4);
        // Zero is accepted for the period, while the range and the sound speed below must be above
        // zero.
        if (finite(v) && v >= 0.0f && v <= 60.0f)
            m_state.modify([&](SonarSettings& s) { s.period = v; });
        break;
    }
    case 6:
        m_state.modify([&](SonarSettings& s) { s.started = p[4] != 0; });
        break;
    case 9: {
        const float v = CmdMessage::readF32(p + 4);
        if (finite(v) && v > 0.0f && v <= 1000.0f)
            m_state.modify([&](SonarSettings& s) { s.range = v; });
        break;
    }
    case 16:
        m_state.modify([&](SonarSettings& s) { s.power = p[4]; });
        break;
    case 17:
        m_state.modify([&](SonarSettings& s) { s.sigMode = p[4]; });
        break;
    case 20: {
        const float v = CmdMessage::readF32(p + 4);
        // There is no upper limit here, so the finite check is what keeps infinity out.
        if (finite(v) && v > 0.0f)
            m_state.modify([&](SonarSettings& s) { s.soundSpeed = v; });
        break;
    }
    case 23: {
        const float a = CmdMessage::readF32(p + 4), b = CmdMessage::readF32(p + 8), c = CmdMessage::readF32(p + 12);
        // The three values are taken together or not at all, so one bad number cannot leave a
        // mixed set.
        if (finite(a) && finite(b) && finite(c))
            m_state.modify([&](SonarSettings& s) { s.tvgA = a; s.tvgB = b; s.tvgC = c; });
        break;
    }
    case 24:
        // Larger values are clamped rather than ignored: 20 is stored as 16.
        m_state.modify([&](SonarSettings& s) { s.brightness = p[4] > 16 ? 16 : p[4]; });
        break;
    case 25:
    case 30:
        // The wait holds up the whole server thread, so later requests are handled only after it,
        // and the acknowledgement follows when it ends.
        delay(m_calibrationDelayMs.load());
        break;
    case 29:
        m_state.modify([&](SonarSettings& s) { s.dynImprove = p[4] ? 1 : 0; });
        break;
    case 31:
        break;
    case 36:
        m_state.modify([&](SonarSettings& s) { s.defaultIp = CmdMessage::readU32(p + 4); });
        break;
    case 40:
        m_state.modify([&](SonarSettings& s) { s.chirpPulse = CmdMessage::readU16(p + 4); });
        break;
    case 78: {
        if (mode == Reply::Silent)
            return {};
        if (m_infoFails.load())
            return {'E', 'R', 'R'};
        std::vector<uint8_t> r{'O', 'K'};
        // The text follows "OK" directly, with no separator or terminator added.
        r.insert(r.end(), m_options.infoText.begin(), m_options.infoText.end());
        return r;
    }
    case 138: {
        const float lo = CmdMessage::readF32(p + 4), hi = CmdMessage::readF32(p + 8);
        m_state.modify([&](SonarSettings& s) { s.centreLoHz = lo; s.centreHiHz = hi; });
        break;
    }
    case 165:
        return mode == Reply::Silent ? std::vector<uint8_t>{} : firmwarePacket(request);
    case 254: {
        // The value has its most significant byte first: 12 34 56 78 in hex is stored as
        // 0x12345678.
        const uint32_t v = (uint32_t{p[6]} << 24) | (uint32_t{p[7]} << 16) | (uint32_t{p[8]} << 8) | p[9];
        m_state.writeRegister(CmdMessage::readU16(p + 4), v);
        break;
    }
    case 255: {
        if (mode == Reply::Silent)
            return {};
        const uint16_t address = CmdMessage::readU16(p + 4);
        uint16_t length = CmdMessage::readU16(p + 6);
        // A length of 0 reads one whole register, and longer requests are cut to the limit. The
        // length counts bytes, not registers.
        if (length == 0)
            length = 4;
        if (length > kMaxRegisterRead)
            length = kMaxRegisterRead;
        // Consecutive 32-bit registers, each most significant byte first, as written.
        std::vector<uint8_t> r;
        // A length of 6 gives four bytes of the first register and the upper two of the next. The
        // cast lets the address wrap from 65535 to 0.
        for (uint16_t i = 0; r.size() < length; ++i) {
            const uint32_t v = m_state.readRegister(static_cast<uint16_t>(address + i));
            for (int b = 3; b >= 0 && r.size() < length; --b)
                r.push_back(static_cast<uint8_t>(v >> (8 * b)));
        }
        return r;
    }
    // A code that has a length in the parser but no case here is only acknowledged.
    default:
        break;
    }
    return acknowledgement();
}

// Collects the image from packets that must arrive in order and with the same total. The parser
// has already checked the total and index and sized the packet, so the payload is everything after
// the head.
std::vector<uint8_t> SimCommandServer::firmwarePacket(const SimRequest& request)
{
    const uint8_t* p = request.bytes.data();
    const uint32_t total = CmdMessage::readU32(p + 4);
    const uint16_t index = CmdMessage::readU16(p + 8);
    const std::vector<uint8_t> refuse{'E', 'R', '\n'};
    // Packet 0 always starts over and discards a partial image. Reserving the total is bounded by
    // the parser's maximum image size.
    if (index == 0) {
        m_fwTotal = total;
        m_fwNextIndex = 0;
        m_fwImage.clear();
        m_fwImage.reserve(total);
    }
    // A refusal resets the transfer: with the failure set at packet 3, packets 0 to 2 are
    // accepted, 3 is refused, and 4 is refused as well because only packet 0 can follow. A
    // negative setting never matches an index.
    if (index != m_fwNextIndex || total != m_fwTotal || static_cast<int>(index) == m_failUpgradeAt.load()) {
        m_fwTotal = 0;
        m_fwNextIndex = 0;
        m_fwImage.clear();
        return refuse;
    }
    m_fwImage.insert(m_fwImage.end(), p + CmdMessage::kFirmwareHead, p + request.bytes.size());
    ++m_fwNextIndex;
    // For an image of 2.5 chunks this holds after packet 2. The clear after the move puts the
    // vector into a known empty state for the next transfer.
    if (m_fwImage.size() >= m_fwTotal) {
        m_state.firmwareCompleted(std::move(m_fwImage));
        m_fwImage.clear();
        m_fwTotal = 0;
        m_fwNextIndex = 0;
    }
    return {'O', 'K', '\n'};   // exactly three bytes for a firmware packet
}

} // namespace sim
