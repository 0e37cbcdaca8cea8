// The plain C++ core where the platform shows: sockets on 127.0.0.1, the packed
// packet header, the waterfall pixels of an assembled frame (one checksum for every
// platform and kernel set), the XTF codec and the GPS sentence parsers.
// Built twice: natively against the application's libraries (ctest core_test_*),
// and cross-built for Windows without Qt (scripts/build.sh windows-core), run
// under Wine by scripts/test.sh. OQ_SIMD picks the kernel set in both.

#include "netClass/GpsParser.h"
#include "netClass/PacketRing.h"
#include "netClass/Socket.h"
#include "processClass/DrawingEngine.h"
#include "processClass/FrameAssembler.h"
#include "processClass/RenderParams.h"
#include "processClass/ScanRow.h"
#include "processClass/WhileThread.h"
#include "processClass/SimdLevel.h"
#include "geo/TransverseMercator.h"
#include "processClass/XtfDecoder.h"
#include "processClass/XtfEncoder.h"
#include "sdk/CmdMessage.h"
#include "sdk/ZkSideScanCMD.h"
#include "sdk/packageInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using ZkSideScanSDK::packageInfo;

namespace {

// ---------------------------------------------------------------- sockets

net::Socket boundUdp()
{
    // Port 0 lets the system pick a free port, so tests never collide on a fixed number; portOf()
    // reads the choice back. The check is an EXPECT because gtest's ASSERT macros only work in
    // functions that return void.
    net::Socket s(net::Socket::Type::Udp);
    EXPECT_TRUE(s.bind(net::SocketAddress::loopback(0))) << s.lastErrorString();
    return s;
}

uint16_t portOf(const net::Socket& s)
{
    // A socket without a local address gives 0, which is never a usable port, so callers can
    // assert against it.
    const auto a = s.localAddress();
    return a ? a->port : 0;
}

TEST(Socket, UdpRoundTripOnLoopback)
{
    net::Socket rx = boundUdp();
    net::Socket tx = boundUdp();
    ASSERT_NE(portOf(rx), 0);
    ASSERT_TRUE(rx.setReceiveTimeout(2000));

    const char msg[] = "ping 127.0.0.1";
    // sizeof counts the terminating zero, so 15 bytes travel for 14 characters and the string
    // comparison below finds its end in the received data itself.
    ASSERT_EQ(tx.sendTo(msg, sizeof msg, net::SocketAddress::loopback(portOf(rx))), long(sizeof msg))
        << tx.lastErrorString();
    char buf[64] = {};
    net::SocketAddress from;
    ASSERT_EQ(rx.recvFrom(buf, sizeof buf, &from), long(sizeof msg)) << rx.lastErrorString();
    EXPECT_STREQ(buf, msg);
    // Both sockets are bound to loopback, so the whole sender address can be compared, not just
    // its port.
    EXPECT_EQ(from, net::SocketAddress::loopback(portOf(tx)));
}

TEST(Socket, ReceiveTimeOutIsTimedOut)
{
    net::Socket rx = boundUdp();
    ASSERT_TRUE(rx.setReceiveTimeout(150));
    char buf[16];
    EXPECT_EQ(rx.recvFrom(buf, sizeof buf), -1);
    EXPECT_EQ(rx.lastError(), net::SocketError::TimedOut) << rx.lastErrorString();
    // Waiting for readability must report the same kind of error as a receive that ran out of
    // time, so callers need to handle only one.
    EXPECT_FALSE(rx.waitReadable(50));
    EXPECT_EQ(rx.lastError(), net::SocketError::TimedOut);
}

// A datagram longer than the buffer gives its first bytes and the rest is gone,
// on every platform (Windows reports it as an error, which the layer hides).
TEST(Socket, OversizeDatagramIsTruncated)
{
    net::Socket rx = boundUdp();
    net::Socket tx = boundUdp();
    ASSERT_TRUE(rx.setReceiveTimeout(2000));
    std::vector<char> big(1200);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 26);
    const auto to = net::SocketAddress::loopback(portOf(rx));
    ASSERT_EQ(tx.sendTo(big.data(), big.size(), to), long(big.size()));
    // The second datagram shows where the cut-off part went: of 1200 bytes the first receive
    // returns 100, and the next one must return "next", not byte 101 of the first datagram.
    ASSERT_EQ(tx.sendTo("next", 4, to), 4);

    char buf[100];
    net::SocketAddress from;
    ASSERT_EQ(rx.recvFrom(buf, sizeof buf, &from), long(sizeof buf)) << rx.lastErrorString();
    EXPECT_TRUE(std::equal(buf, buf + sizeof buf, big.begin()));
    EXPECT_EQ(from.port, portOf(tx));
    ASSERT_EQ(rx.recvFrom(buf, sizeof buf), 4);
    EXPECT_EQ(std::string(buf, 4), "next");
}

uint16_t closedTcpPort()
{
    net::Socket s(net::Socket::Type::Tcp);
    EXPECT_TRUE(s.bind(net::SocketAddress::loopback(0)));
    // The return value is computed before the local socket is destroyed, so the number is still
    // readable although the port is closed by the time the caller has it.
    return portOf(s);   // closed again when s goes
}

TEST(Socket, ConnectToClosedPortFails)
{
    const uint16_t port = closedTcpPort();
    ASSERT_NE(port, 0);
    // The two limits take different routes to the same failure: with 1000 ms either a refusal or a
    // time-out is accepted, with -1 only a refusal.
    for (const int timeoutMs : {1000, -1}) {
        SCOPED_TRACE(timeoutMs);
        net::Socket c(net::Socket::Type::Tcp);
        EXPECT_FALSE(c.connect(net::SocketAddress::loopback(port), timeoutMs));
        // Windows itself retries a refused loopback connect for about two seconds,
        // so with a one-second limit a time-out is the honest answer there.
        if (timeoutMs > 0)
            EXPECT_TRUE(c.lastError() == net::SocketError::ConnectionRefused
                        || c.lastError() == net::SocketError::TimedOut)
                << c.lastErrorString();
        else
            EXPECT_EQ(c.lastError(), net::SocketError::ConnectionRefused) << c.lastErrorString();
        EXPECT_FALSE(c.lastErrorString().empty());
    }
}

// The connect with a time-out goes through a non-blocking connect and a wait; the
// socket must come out blocking again, so a receive waits for its time-out.
TEST(Socket, ConnectWithTimeOutLeavesABlockingSocket)
{
    net::Socket server(net::Socket::Type::Tcp);
    ASSERT_TRUE(server.bind(net::SocketAddress::loopback(0)));
    ASSERT_TRUE(server.listen(1));
    net::Socket client(net::Socket::Type::Tcp);
    ASSERT_TRUE(client.connect(net::SocketAddress::loopback(portOf(server)), 2000)) << client.lastErrorString();
    net::SocketAddress peer;
    net::Socket accepted = server.accept(&peer, 2000);
    ASSERT_TRUE(accepted.isOpen()) << server.lastErrorString();
    // The address the server sees as its peer must be the client's own local address, which ties
    // the accepted socket to this client and not to some other connection.
    EXPECT_EQ(peer, *client.localAddress());

    // The short limit is set while nothing has been sent, so this receive can only end by
    // time-out; it is raised to 2000 ms before data is expected.
    ASSERT_TRUE(client.setReceiveTimeout(150));
    char buf[16];
    EXPECT_EQ(client.recv(buf, sizeof buf), -1);
    EXPECT_EQ(client.lastError(), net::SocketError::TimedOut) << client.lastErrorString();

    ASSERT_EQ(accepted.sendAll("hello", 5), 5);
    ASSERT_TRUE(client.setReceiveTimeout(2000));
    ASSERT_EQ(client.recv(buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    accepted.close();
    // An orderly close by the peer gives 0, which callers must keep apart from the -1 of an error
    // or time-out.
    EXPECT_EQ(client.recv(buf, sizeof buf), 0);   // the peer closed
}

// A listener that never accepts: once its queue is full, further connects get no
// answer and the wait runs out.
TEST(Socket, ConnectWaitRunsOut)
{
    net::Socket server(net::Socket::Type::Tcp);
    ASSERT_TRUE(server.bind(net::SocketAddress::loopback(0)));
    ASSERT_TRUE(server.listen(1));
    // The vector keeps the earlier clients open while later ones try, so their places in the
    // listener's queue stay taken. The loop ends at the first failed connect or after 16 clients.
    std::vector<net::Socket> clients;
    net::SocketError failure = net::SocketError::None;
    for (int i = 0; i < 16 && failure == net::SocketError::None; ++i) {
        clients.emplace_back(net::Socket::Type::Tcp);
        if (!clients.back().connect(net::SocketAddress::loopback(portOf(server)), 300))
            failure = clients.back().lastError();
    }
    // The failing client is in the vector too, so a size of 1 would mean that the very first
    // connect failed; 2 or more proves that at least one got through.
    EXPECT_GT(clients.size(), 1u);   // the first one fits in the queue
    EXPECT_TRUE(failure == net::SocketError::TimedOut || failure == net::SocketError::ConnectionRefused)
        << int(failure);
}

TEST(Socket, ErrorKinds)
{
    // A default-constructed socket owns no descriptor. Calls on it must fail with NotOpen and a
    // fixed text of the layer's own, so the text can be compared exactly on every platform.
    net::Socket closed;
    char buf[4];
    EXPECT_EQ(closed.recv(buf, sizeof buf), -1);
    EXPECT_EQ(closed.lastError(), net::SocketError::NotOpen);
    EXPECT_EQ(closed.lastErrorString(), "socket is not open");
    EXPECT_FALSE(closed.bind(net::SocketAddress::loopback(0)));
    EXPECT_EQ(closed.lastError(), net::SocketError::NotOpen);

    net::Socket first = boundUdp();
    net::Socket second(net::Socket::Type::Udp);
    // The first socket still holds the port here. The native error number differs between systems,
    // so it is only required to be non-zero, while the portable kind is compared exactly.
    EXPECT_FALSE(second.bind(net::SocketAddress::loopback(portOf(first))));
    EXPECT_EQ(second.lastError(), net::SocketError::AddressInUse) << second.lastNativeError();
    EXPECT_NE(second.lastNativeError(), 0);
    EXPECT_FALSE(second.lastErrorString().empty());

    net::Socket nb = boundUdp();
    ASSERT_TRUE(nb.setNonBlocking(true));
    EXPECT_EQ(nb.recvFrom(buf, sizeof buf), -1);
    EXPECT_EQ(nb.lastError(), net::SocketError::TimedOut);   // nothing there, reported like a time-out

    EXPECT_EQ(net::SocketAddress::parse("127.0.0.1", 5)->toString(), "127.0.0.1:5");
    // An octet above 255 makes the parse give no address at all instead of a wrapped or shortened
    // one.
    EXPECT_FALSE(net::SocketAddress::parse("127.0.0.256"));
}

// The receive path's threads: a worker thread takes datagrams off a socket into the
// packet ring, the main thread reads them out in order.
class UdpToRing : public WhileThread
{
public:
    // Only references are kept, so the socket and the ring must outlive this object.
    UdpToRing(net::Socket& socket, PacketRing& ring) : m_socket(socket), m_ring(ring) {}
    // The thread has to end here, before this class's members go: run() is an override that uses
    // them, and by the time a base destructor runs they are already destroyed.
    ~UdpToRing() override { stop(); }
    std::atomic<int> received{0};

protected:
    void run() override
    {
        // The buffer is exactly one slot long, so a received datagram can never be larger than
        // what a slot of the ring takes.
        std::vector<uint8_t> buf(size_t(m_ring.slotSize()));
        // A receive that times out returns -1, skips the push and comes back to this check. The
        // socket therefore needs a receive time-out, or a stop request would go unnoticed until
        // the next datagram.
        while (m_running.load()) {
            const long n = m_socket.recvFrom(buf.data(), buf.size());
            if (n > 0) {
                // The counter is raised after the push, so once it shows n, the main thread may
                // rely on n packets having been handed to the ring.
                m_ring.push(buf.data(), size_t(n));
                ++received;
            }
        }
    }

private:
    net::Socket& m_socket;
    PacketRing& m_ring;
};

TEST(Threads, DatagramsThroughTheRingInOrder)
{
    net::Socket rx = boundUdp();
    net::Socket tx = boundUdp();
    rx.setReceiveBufferSize(4 << 20);
    ASSERT_TRUE(rx.setReceiveTimeout(50));   // lets the worker see a stop request
    PacketRing ring(1024, 64);
    ring.setMaxWriterWait(PacketRing::Processing, 0);
    // Declared after the socket and the ring, so it is destroyed before them. If an ASSERT below
    // leaves the test early, the worker's destructor still stops the thread while both exist.
    UdpToRing worker(rx, ring);
    worker.start();
    ASSERT_TRUE(worker.isRunning());

    constexpr uint32_t kCount = 300;
    // Each packet carries its number in the first four bytes and a value derived from it in the
    // last one: packet 40 ends in 280 modulo 256, which is 24. Checking both ends reveals a packet
    // that was mixed with another or cut short.
    for (uint32_t i = 0; i < kCount; ++i) {
        uint8_t p[64] = {};
        std::memcpy(p, &i, sizeof i);
        p[63] = uint8_t(i * 7);
        ASSERT_EQ(tx.sendTo(p, sizeof p, net::SocketAddress::loopback(portOf(rx))), 64);
        // In batches, so the socket's receive buffer never decides the outcome.
        const auto batchDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // After packets 25, 50 and so on the sender waits until the worker has counted as many.
        // The deadline of 10 seconds per batch keeps a lost datagram from hanging the test; the
        // counts at the end then fail.
        while ((i + 1) % 25 == 0 && worker.received.load() < int(i + 1)
               && std::chrono::steady_clock::now() < batchDeadline)
            WhileThread::msleep(1);
    }
    // Reading starts only after all 300 packets are sent, so the ring must hold every one of them
    // at once. The overrun count of 0 at the end confirms that none was overwritten.
    uint32_t next = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // An empty ring is polled every millisecond up to this deadline. A packet missing in the
    // middle fails the sequence check; one missing at the end shows only as a short count after
    // the time is up.
    while (next < kCount && std::chrono::steady_clock::now() < giveUp) {
        uint8_t p[64];
        if (!ring.take(PacketRing::Processing, p, sizeof p)) {
            WhileThread::msleep(1);
            continue;
        }
        uint32_t seq = 0;
        std::memcpy(&seq, p, sizeof seq);
        ASSERT_EQ(seq, next);
        ASSERT_EQ(p[63], uint8_t(seq * 7));
        ++next;
    }
    worker.stop();
    EXPECT_FALSE(worker.isRunning());
    EXPECT_EQ(next, kCount);
    EXPECT_EQ(worker.received.load(), int(kCount));
    EXPECT_EQ(ring.overrunCount(PacketRing::Processing), 0u);
}

// The command client against a device on loopback that acknowledges the range,
// answers the information request with text, leaves start/stop unanswered and
// hangs up on the power request.
TEST(Command, ExchangesWithADeviceOnLoopback)
{
    using ZkSideScanSDK::CmdMessage;
    using Cmd = ZkSideScanSDK::ZkSideScanCMD;
    net::Socket listener(net::Socket::Type::Tcp);
    ASSERT_TRUE(listener.bind(net::SocketAddress::loopback(0)));
    ASSERT_TRUE(listener.listen());
    // Filled by the device thread without a lock; the main thread may read it only after the join
    // below.
    std::vector<std::vector<uint8_t>> requests;
    std::thread device([&] {
        // The accepted connection is local to the thread function, so leaving the loop closes it.
        // That is how the break on the power request becomes a hang-up for the client.
        net::Socket line = listener.accept(nullptr, 5000);
        while (line.isOpen() && line.waitReadable(5000)) {
            uint8_t buf[64];
            const long n = line.recv(buf, sizeof buf);
            if (n <= 0)
                break;
            requests.emplace_back(buf, buf + n);
            // The command code is byte 3 of a request. A shorter read yields 0xFF, so a byte that
            // never arrived is not taken for a code.
            const uint8_t code = n >= 4 ? buf[3] : 0xFF;
            if (code == Cmd::MaxRange)
                line.sendAll(CmdMessage::kAck, sizeof CmdMessage::kAck);
            else if (code == Cmd::DeviceInfo)
                line.sendAll("OK\nSSS-TEST 1.0\n", 16);
            else if (code == Cmd::TxPower)
                break;   // hangs up
        }
    });

    Cmd client("127.0.0.1", portOf(listener));
    ASSERT_EQ(client.connectDevice(), Cmd::CmdOk);
    EXPECT_EQ(client.sendCMD(Cmd::MaxRange, 30.0f), Cmd::CmdOk);
    char info[64] = {};
    size_t got = 0;
    EXPECT_EQ(client.sendCMD(Cmd::DeviceInfo, info, sizeof info, &got), Cmd::CmdOk);
    // The reply is 16 bytes without a terminating zero, so the received length has to bound the
    // string.
    EXPECT_EQ(std::string(info, got), "OK\nSSS-TEST 1.0\n");
    // No reply at all counts as a failed receive marked as timed out, and the connection stays up.
    // This is what tells a silent device from one that hung up.
    EXPECT_EQ(client.sendCMD(Cmd::StartStop, uint8_t(1)), Cmd::CmdRecvFailed);
    EXPECT_TRUE(client.lastTimedOut());
    EXPECT_TRUE(client.isConnected());
    // Only success is ruled out, since the hang-up may surface as one of several errors. Whether
    // the client has noticed the lost link by now is also left open, which is why one more
    // exchange may follow after the join.
    EXPECT_NE(client.sendCMD(Cmd::TxPower, uint8_t(3)), Cmd::CmdOk);
    device.join();
    // The hang-up is seen at the latest by the next exchange.
    if (client.isConnected()) {
        EXPECT_NE(client.sendCMD(Cmd::MaxRange, 10.0f), Cmd::CmdOk);
    }
    EXPECT_FALSE(client.isConnected());

    // Range, information, start/stop and power make four requests. The device stops recording at
    // the power request, so the later range command never appears here.
    ASSERT_GE(requests.size(), 4u);
    float range = 30.0f;
    EXPECT_EQ(requests[0], CmdMessage::make(Cmd::MaxRange, &range, sizeof range));
    EXPECT_EQ(requests[1], CmdMessage::deviceInfo());
}

// ---------------------------------------------------------------- packet header

template <typename T>
void put(std::vector<uint8_t>& b, size_t at, T v)
{
    // Copying bytes works at any offset, while writing through a typed pointer would be a
    // misaligned access at places such as offset 109.
    std::memcpy(b.data() + at, &v, sizeof v);
}

// The header as bytes on the wire, read through the record: catches a compiler
// that packs or aligns the record differently.
TEST(PacketLayout, WireBytesReadThroughTheRecord)
{
    ASSERT_EQ(sizeof(packageInfo), 256u);
    std::vector<uint8_t> wire(256, 0);
    wire[1] = 16;
    // These multi-byte fields are spelled out byte by byte, lowest first: 78 56 34 12 must read as
    // 0x12345678. The fields written with put() use the host's own byte order.
    const uint8_t numPerRow[] = {0x03, 0x00}, frame[] = {0x78, 0x56, 0x34, 0x12};
    std::memcpy(&wire[8], numPerRow, 2);
    std::memcpy(&wire[20], frame, 4);
    // The name takes bytes 32 to 46. Byte 47 stays zero from the fill and ends the text before the
    // next field at 48.
    std::memcpy(&wire[32], "DEVICE-NAME-15C", 15);
    put(wire, 48, 1500.5f);
    put(wire, 52, uint32_t(600));
    put(wire, 72, 120.25);
    put(wire, 80, -30.5);
    put(wire, 104, 271.5f);
    put(wire, 109, 0.125f);   // odd offset
    put(wire, 136, 3.5f);
    put(wire, 172, uint32_t(0xA1B2C3D4));

    packageInfo h;
    std::memcpy(&h, wire.data(), sizeof h);
    EXPECT_EQ(h.dataWidth, 16);
    EXPECT_EQ(h.numPerRow, 3);
    EXPECT_EQ(h.frameSerialNum, 0x12345678u);
    EXPECT_EQ(ZkSideScanSDK::deviceNameString(h), "DEVICE-NAME-15C");
    EXPECT_EQ(h.acousticVelocity, 1500.5f);
    EXPECT_EQ(h.dataHeight, 600u);
    EXPECT_EQ(h.longitude, 120.25);
    EXPECT_EQ(h.latitude, -30.5);
    EXPECT_EQ(h.direction, 271.5f);
    // The cast copies the field into a temporary. gtest takes its arguments by reference, and a
    // reference must not bind to a packed field at an odd address.
    EXPECT_EQ(float(h.workCycle), 0.125f);
    EXPECT_EQ(float(h.press), 3.5f);
    EXPECT_EQ(uint32_t(h.chirpPulstT), 0xA1B2C3D4u);
    // The offsets are checked as well as the values: workCycle starts right at 109 without
    // padding, and the four bytes at 172 end exactly where reserve9 begins at 176.
    EXPECT_EQ(offsetof(packageInfo, workCycle), 109u);
    EXPECT_EQ(offsetof(packageInfo, reserve9), 176u);
}

// ---------------------------------------------------------------- frames and pixels

constexpr int kChannels = 3;
constexpr int kRows = 600;
// Must divide kRows without a remainder, as the number of packets per frame is the plain quotient:
// 600 / 200 = 3.
constexpr int kRowsPerPacket = 200;

// Computes a repeatable sample from its position alone, so any test can work out the expected
// value again without storing it. The unsigned arithmetic wraps the same way on every platform.
// Row 0 gives 128 to 255, row 300 gives 64 to 191 and row 599 gives 0 to 127. The render checksums
// depend on this formula, so changing it changes them too.
uint8_t sampleOf(uint32_t frame, int row, int channel)
{
    uint32_t x = frame * 2654435761u ^ uint32_t(row) * 40503u ^ uint32_t(channel) * 9973u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    // A slow fall-off with range under the noise, as a real return has.
    return uint8_t(std::min(255, int(x & 0x7F) + 128 * (kRows - row) / kRows));
}

// Builds one packet of a frame: the header at the start, then from byte 256 the rows, each with
// its channels side by side. For index 2 the last row is 2 * 200 + 199 = 599, and its channel 2
// lies at 256 + 199 * 3 + 2 = 855.
std::vector<uint8_t> packetOf(uint32_t frame, int index)
{
    std::vector<uint8_t> p(size_t(ZkSideScanSDK::packetSize), 0);
    packageInfo h;
    // Clears the fields not set below, so that equal arguments give equal bytes.
    std::memset(&h, 0, sizeof h);
    h.numPerRow = kChannels;
    h.rowNumPerPack = kRowsPerPacket;
    h.packSerialNum = uint16_t(index);
    h.packNumPerFrame = kRows / kRowsPerPacket;
    h.frameSerialNum = frame;
    h.dataHeight = kRows;
    h.maxDist = 30.0f;
    h.distReso = 0.05f;
    h.longitude = 120.0 + frame * 1e-5;
    h.latitude = 30.0;
    h.speed = 2.0f;
    h.direction = 90.0f;
    h.yaw = 88.0f;
    h.workCycle = 0.1f;
    std::memcpy(p.data(), &h, sizeof h);
    for (int r = 0; r < kRowsPerPacket; ++r)
        for (int c = 0; c < kChannels; ++c)
            p[256 + size_t(r * kChannels + c)] = sampleOf(frame, index * kRowsPerPacket + r, c);
    return p;
}

// FNV-1a: each byte is XORed in before the multiplication. The running value comes in and goes
// out, so passing one call's result to the next gives a single checksum over several images in
// order.
uint64_t fnv1a(uint64_t h, const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

// Both images of a waterfall view and of a panned, zoomed view over 40 frames,
// checksummed. The sidescan pixels are the plain formula's on every kernel set;
// the downscan pixels are within one step of it, by a curve table that the scalar
// and the vector kernels read differently, so the downscan has one constant per
// kind of kernel. Every platform gives the same bits for the same kernel set.
constexpr uint64_t kSidescanChecksum = 0x847532746c0c55edull;
// Used only when the active kernel set is Scalar; each of the other sets must produce the vector
// constant below, whatever its vector width.
constexpr uint64_t kDownscanChecksumScalar = 0xd04314b46c68030full;
constexpr uint64_t kDownscanChecksumVector = 0x32d471b59b475a85ull;

TEST(Render, AssembledFramesGiveTheSamePixelsEverywhere)
{
    const char* wanted = std::getenv("OQ_SIMD");
    // The test is skipped only when OQ_SIMD names a known level above what the CPU offers. With
    // the variable unset or not recognised it runs, and the kernel set actually in use picks the
    // expected checksum.
    SimdLevel::Level level = SimdLevel::Scalar;
    if (wanted && SimdLevel::parse(wanted, level) && level > SimdLevel::cpuBest())
        GTEST_SKIP() << "this CPU lacks " << wanted;

    FrameAssembler assembler;
    DrawingEngine engine(8u << 20);
    std::vector<uint8_t> data(assembler.frameBufferSize());
    int frames = 0;
    for (uint32_t n = 1; n <= 40; ++n) {
        for (int i = 0; i < kRows / kRowsPerPacket; ++i) {
            const auto p = packetOf(n, i);
            const int r = assembler.addPacket(p.data(), p.size());
            // Packets 0 and 1 are merely stored; the one with index 2 completes the frame, and
            // only then is it taken out.
            ASSERT_EQ(r, i + 1 < kRows / kRowsPerPacket ? FrameAssembler::Stored : FrameAssembler::FrameComplete);
        }
        packageInfo h;
        const size_t bytes = assembler.takeFrame(&h, data.data());
        ASSERT_EQ(bytes, size_t(kRows * kChannels));
        ASSERT_EQ(h.frameSerialNum, n);
        // Index 599 * 3 + 2 = 1799 is the very last sample of the frame. It comes from the end of
        // the third packet, so it shows that the packets were placed one behind the other.
        ASSERT_EQ(data[size_t(599 * kChannels + 2)], sampleOf(n, 599, 2));

        ScanRow row;
        row.frameNumber = h.frameSerialNum;
        // Samples are one byte each, so the stride from one row to the next equals the number of
        // channels, 3. The sample count is per channel, 600, which matches a range of 30 at a
        // resolution of 0.05.
        row.rowStride = h.numPerRow;
        row.sampleCount = int32_t(h.dataHeight);
        row.range = h.maxDist;
        row.rangeResolution = h.distReso;
        row.speed = h.speed;
        row.longitude = h.longitude;
        row.latitude = h.latitude;
        row.heading = h.direction;
        row.yaw = h.yaw;
        row.pingPeriod = h.workCycle;
        engine.addRow(row, data.data(), bytes);
        ++frames;
    }
    ASSERT_EQ(engine.rowCount(), frames);

    // One byte per pixel. The parameters hold bare pointers into these vectors, so they must
    // neither be resized nor go away before the last render call. Neither 331 nor 157 is a
    // multiple of 16, so image rows leave a remainder after whole 16-byte steps.
    std::vector<uint8_t> side(size_t(331 * 203)), down(size_t(157 * 121));
    RenderParams params;
    params.sidescanWidth = 331;
    params.sidescanHeight = 203;
    params.sidescanBuffer = side.data();
    params.sidescanGamma = 0.8f;
    params.sidescanBrightnessStep = 1;
    params.downscanWidth = 157;
    params.downscanHeight = 121;
    params.downscanBuffer = down.data();
    params.downscanGamma = 1.3f;
    params.downscanDisplayDistance = 25.0f;

    // Both sums start from the standard FNV offset basis.
    uint64_t sideSum = 0xcbf29ce484222325ull;
    uint64_t downSum = sideSum;
    engine.renderWaterfall(params);
    const auto lit = [](const std::vector<uint8_t>& image) {
        return std::count_if(image.begin(), image.end(), [](uint8_t v) { return v != 0; });
    };
    // More than an eighth of the pixels must be non-zero, 8399 for the sidescan and 2374 for the
    // downscan, so that a blank image is reported as such and not just as a differing checksum.
    EXPECT_GT(lit(side), long(side.size() / 8));
    EXPECT_GT(lit(down), long(down.size() / 8));
    sideSum = fnv1a(sideSum, side.data(), side.size());
    downSum = fnv1a(downSum, down.data(), down.size());

    const auto limits = engine.pathOffLimits();
    // Draws into the same two buffers, which is why the first view's pixels are added to the sums
    // before this call.
    engine.renderAt(params, limits.second - 0.3, 1.7, 0.6, 0.021);
    EXPECT_GT(lit(side), long(side.size() / 8));
    sideSum = fnv1a(sideSum, side.data(), side.size());
    downSum = fnv1a(downSum, down.data(), down.size());

    const char* kernels = SimdLevel::name(SimdLevel::active());
    // Printed on success too, so the sums of different platforms and kernel sets can be compared
    // from the test logs.
    std::printf("checksums with the %s kernels: sidescan %016llx, downscan %016llx\n", kernels,
                static_cast<unsigned long long>(sideSum), static_cast<unsigned long long>(downSum));
    EXPECT_EQ(sideSum, kSidescanChecksum) << "kernels: " << kernels;
    EXPECT_EQ(downSum, SimdLevel::active() == SimdLevel::Scalar ? kDownscanChecksumScalar : kDownscanChecksumVector)
        << "kernels: " << kernels;
}

// Positions on the map: the projection goes through the platform's maths library,
// which must not move a point by more than a micrometre between platforms.
TEST(Geo, TransverseMercatorAgreesAcrossPlatforms)
{
    const struct {
        double lat, lon, meridian, northing, easting;
    } cases[] = {{30.5, 114.3, 114.0, 3375580.0003484855, 528799.74247843714},
                 {-45.25, 170.9, 171.0, -5012732.7985639209, 492149.67985069996}};
    for (const auto& c : cases) {
        const auto g = TransverseMercator::forward(c.lat, c.lon, c.meridian);
        EXPECT_NEAR(g.northing, c.northing, 1e-6);
        EXPECT_NEAR(g.easting, c.easting, 1e-6);
        const auto back = TransverseMercator::inverse(g, c.meridian);
        EXPECT_NEAR(back.latitude, c.lat, 1e-8);   // the series' own error, under a millimetre
        EXPECT_NEAR(back.longitude, c.lon, 1e-8);
    }
    const auto moved = TransverseMercator::moveAcross(30.5, 114.3, 90.0, 100.0);
    // 100 m to starboard heading east is 100 m south (PROJ's geod_direct agrees to
    // 0.1 mm: 30.499097968748163, 114.3).
    EXPECT_NEAR(moved.latitude, 30.499097968748270, 1e-11);
    // A tolerance of 1e-11 degrees is about a micrometre on the ground, the same bound as for the
    // projected coordinates above.
    EXPECT_NEAR(moved.longitude, 114.300000000036988, 1e-11);
}

// ---------------------------------------------------------------- XTF

TEST(Xtf, EncodeDecodeRoundTrip)
{
    for (const int channels : {2, 3}) {
        SCOPED_TRACE(channels);
        XtfConfig config;
        config.channels = channels;
        // Has to agree with the frame encoded below: 700 samples for each channel, and 700 * 0.05
        // gives the range of 35 in its header.
        config.samplesPerChannel = 700;
        XtfEncoder encoder;
        ASSERT_TRUE(encoder.open(config));

        packageInfo h;
        std::memset(&h, 0, sizeof h);
        h.numPerRow = uint16_t(channels);
        h.frameSerialNum = 4242;
        h.maxDist = 35.0f;
        h.distReso = 0.05f;
        // A negative longitude with nine decimals shows a lost sign or a detour through single
        // precision, since the decoded value is compared exactly.
        h.longitude = -71.123456789;
        h.latitude = 42.987654321;
        h.speed = 1.75f;
        h.direction = 181.5f;
        h.workCycle = 0.08f;
        std::vector<uint8_t> d(size_t(700 * channels));
        // Splits the flat index into row and channel: with 3 channels, index 5 is row 1, channel
        // 2.
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = sampleOf(7, int(i / size_t(channels)), int(i % size_t(channels)));

        const XtfResult ping = encoder.encodeFrame({reinterpret_cast<const uint8_t*>(&h), d.data(), int(d.size())});
        ASSERT_TRUE(ping.ok) << ping.error;
        const XtfResult header = encoder.fileHeader();
        ASSERT_EQ(header.data.size(), 1024u);

        XtfDecoder decoder;
        ASSERT_TRUE(decoder.open(header.data.data(), header.data.size()));
        // Decode from an exactly sized copy: nothing may be read past its end.
        const std::vector<uint8_t> exact(ping.data);
        const XtfResult back = decoder.decodePing(exact.data(), exact.size());
        ASSERT_TRUE(back.ok) << back.error;
        // Decoding gives back the device's own form, a 256-byte packet header followed by the
        // interleaved samples, so with 3 channels the size is 256 + 2100 = 2356 bytes.
        ASSERT_EQ(back.data.size(), 256 + d.size());
        packageInfo o;
        std::memcpy(&o, back.data.data(), sizeof o);
        EXPECT_EQ(o.frameSerialNum, h.frameSerialNum);
        EXPECT_EQ(int(o.numPerRow), channels);
        EXPECT_EQ(o.dataHeight, 700u);
        EXPECT_EQ(o.maxDist, h.maxDist);
        EXPECT_EQ(o.longitude, h.longitude);
        EXPECT_EQ(o.latitude, h.latitude);
        EXPECT_EQ(o.speed, h.speed);
        EXPECT_EQ(o.direction, h.direction);
        EXPECT_TRUE(std::equal(d.begin(), d.end(), back.data.begin() + 256));

        // A record cut off after 100 bytes must be refused and not decoded in part.
        EXPECT_FALSE(decoder.decodePing(exact.data(), 100).ok);
    }
}

// The XTF file is named after the DB file, whichever separators its path uses.
TEST(Xtf, FileNameFromADbPath)
{
    // The first packet of a frame is enough, since its header already states the channel count
    // that the configuration takes over.
    const auto packet = packetOf(1, 0);
    const struct {
        const char* path;
        const char* name;
    } cases[] = {{"C:\\Users\\op\\survey 7\\line 3.db", "line 3.db"},
                 {"D:/data/line 4.db", "line 4.db"},
                 {"/home/op/line 5.db", "line 5.db"},
                 {"line 6.db", "line 6.db"}};
    // Backslash paths must be split on Linux too, because a DB file path may come from the other
    // system; the platform's own path rules would not do that. The .db ending stays in the name.
    for (const auto& c : cases) {
        XtfConfig config;
        ASSERT_TRUE(XtfEncoder::configFromDbPacket(config, packet.data(), packet.size(), c.path)) << c.path;
        EXPECT_EQ(config.fileName, c.name);
        EXPECT_EQ(config.channels, kChannels);
    }
}

// ---------------------------------------------------------------- GPS sentences

std::string sumOf(const std::string& covered)
{
    // The checksum of a GPS sentence is the XOR of its characters, written as two upper-case hex
    // digits: "AB" gives 0x41 ^ 0x42 = 0x03, so "03". The buffer holds those two digits and the
    // terminating zero.
    unsigned x = 0;
    for (const char c : covered)
        x ^= static_cast<unsigned char>(c);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", x);
    return hex;
}

// Takes the text without a leading "$", since the sum does not cover that sign. The RMC cases add
// it in front afterwards; the SGPFPS cases go without it.
std::string withSum(const std::string& covered)
{
    return covered + "*" + sumOf(covered);
}

// One sentence with its expected outcome. The position, speed and heading count only when the
// result is Parsed, and a negative speed leaves both speed and heading unchecked.
struct GpsCase {
    const char* name;
    std::string line;
    bool sgpfps;
    int result;
    double lat, lon, speed, heading;
};

TEST(GpsParser, Sentences)
{
    const std::string good = "GPRMC,123519.00,A,3000.0000,N,11400.0000,E,10.0,84.4,230394,003.1,W";
    // Has 18 fields including the name. The case with 17 fields cuts this text at its last comma
    // and computes a new checksum, so the field count alone makes it fail.
    const std::string sgp =
        "SGPFPS,2200,345600.00,123.45,0.5,-0.3,30.123456,114.654321,12.3,0,0,3.0,4.0,0.1,1,2,3,4";
    // Positions are written as degrees followed by minutes: 3030.0000 S is 30 + 30 / 60 degrees,
    // so -30.5, and 07730.0000 W is -77.5. Speeds arrive in knots, so 10.0 becomes 5.14444 m/s. A
    // decimal comma splits the latitude in two, which puts "5" where N or S belongs and therefore
    // gives a hemisphere error, not a format error.
    const GpsCase cases[] = {
        {"GP talker", "$" + withSum(good), false, GpsParser::Parsed, 30.0, 114.0, 10.0 * 0.514444, 84.4},
        {"south and west, CR LF", "$" + withSum("GNRMC,010203,A,3030.0000,S,07730.0000,W,0.0,270.0,010124,,,A") + "\r\n",
         false, GpsParser::Parsed, -30.5, -77.5, 0.0, 270.0},
        {"exponent in speed", "$" + withSum("GPRMC,1,A,3000.0000,N,11400.0000,E,1.0e1,8.44E1,230394,,"), false,
         GpsParser::Parsed, 30.0, 114.0, 10.0 * 0.514444, 84.4},
        {"wrong sum", "$" + good + "*" + sumOf(good + "x"), false, GpsParser::ChecksumError, 0, 0, 0, 0},
        {"status V", "$" + withSum("GPRMC,123519,V,3000.0000,N,11400.0000,E,10.0,84.4,230394,003.1,W"), false,
         GpsParser::NoFix, 0, 0, 0, 0},
        {"other sentence", "$" + withSum("GPGGA,123519,3000.0000,N,11400.0000,E,1,08,0.9,545.4,M,46.9,M,,"), false,
         GpsParser::OtherSentence, 0, 0, 0, 0},
        {"bad hemisphere", "$" + withSum("GPRMC,1,A,3000.0000,X,11400.0000,E,,,230394,,"), false,
         GpsParser::HemisphereError, 0, 0, 0, 0},
        {"minutes 60", "$" + withSum("GPRMC,1,A,3060.0000,N,11400.0000,E,,,230394,,"), false, GpsParser::MinutesError,
         0, 0, 0, 0},
        {"comma as decimal mark", "$" + withSum("GPRMC,1,A,3000,5,N,11400.0000,E,10.0,84.4,230394,,"), false,
         GpsParser::HemisphereError, 0, 0, 0, 0},
        {"garbage in longitude", "$" + withSum("GPRMC,1,A,3000.0000,N,11x00.0,E,10.0,84.4,230394,,"), false,
         GpsParser::FormatError, 0, 0, 0, 0},
        {"not a sentence", "garbage", false, GpsParser::NotThisSentence, 0, 0, 0, 0},
        {"SGPFPS", withSum(sgp), true, GpsParser::Parsed, 30.123456, 114.654321, -1, -1},
        {"SGPFPS with 17 fields", withSum(sgp.substr(0, sgp.rfind(','))), true, GpsParser::FormatError, 0, 0, 0, 0},
        {"SGPFPS bad sum", sgp + "*00", true, GpsParser::ChecksumError, 0, 0, 0, 0},
    };
    for (const GpsCase& c : cases) {
        SCOPED_TRACE(c.name);
        GpsData fix;
        // The flag picks the parser, because each one accepts only its own kind of sentence.
        const int r = c.sgpfps ? GpsParser::parseSgpfps(c.line, fix) : GpsParser::parseRmc(c.line, fix);
        ASSERT_EQ(r, c.result) << c.line;
        // After a rejected sentence only the result code is compared; the contents of the fix are
        // not looked at.
        if (r != GpsParser::Parsed)
            continue;
        EXPECT_NEAR(fix.latitude, c.lat, 1e-9);
        EXPECT_NEAR(fix.longitude, c.lon, 1e-9);
        if (c.speed >= 0) {
            EXPECT_NEAR(fix.speed, c.speed, 1e-4);
            EXPECT_NEAR(fix.heading, c.heading, 1e-9);
        }
    }
}

} // namespace
