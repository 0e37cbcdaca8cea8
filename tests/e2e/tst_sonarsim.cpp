// ctest-labels: tsan
// ctest-link: oq_sonar_sim
// The simulator's frame stream as the product receives it: UDP receiver, packet
// ring and frame assembler, with settings given over the command channel.

#include "SimFixture.h"
#include "netClass/PacketRing.h"
#include "netClass/UdpReceiver.h"
#include "processClass/FrameAssembler.h"
#include "netClass/UdpSerchDev.h"
#include "sdk/ZkSideScanCMD.h"
#include "sdk/packageInfo.h"

#include <QtTest>
#include <cstring>

using ZkSideScanSDK::ZkSideScanCMD;
using ZkSideScanSDK::packageInfo;

class TestSonarSim : public QObject
{
    Q_OBJECT

    struct Frame {
        // Kept apart from the samples because takeFrame delivers the two through separate
        // pointers.
        packageInfo header{};
        QByteArray data;
    };

    // Next complete frame out of the ring, within a few seconds.
    bool nextFrame(PacketRing& ring, FrameAssembler& assembler, Frame& out)
    {
        // Both buffers are sized before the loop and reused for every packet; the sample buffer
        // takes its size from the assembler, the largest a frame can need here.
        std::vector<uint8_t> packet(size_t(ZkSideScanSDK::packetSize));
        std::vector<uint8_t> data(assembler.frameBufferSize());
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            // An empty ring is no failure: qWait keeps the event loop running for 2 ms, then the
            // ring is tried again until the 5 seconds are up.
            if (!ring.take(PacketRing::Processing, packet.data(), packet.size())) {
                QTest::qWait(2);
                continue;
            }
            // Any other result just moves on to the next packet, so a partly received frame costs
            // time but does not end the wait.
            if (assembler.addPacket(packet.data(), packet.size()) == FrameAssembler::FrameComplete) {
                const size_t n = assembler.takeFrame(&out.header, data.data());
                // QByteArray copies the n bytes, so the frame outlives the local buffer.
                out.data = QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(n));
                return true;
            }
        }
        return false;
    }

private slots:
    void framesFollowTheSettings()
    {
        SimOptions o;
        o.rows = 600;
        SimFixture device(o);
        QVERIFY2(device.start(), device.error());

        PacketRing ring;
        UdpReceiver receiver(&ring, "127.0.0.1");
        receiver.start();
        QTRY_VERIFY(receiver.boundPort() != 0);

        ZkSideScanCMD client("127.0.0.1", device.commandPort());
        QCOMPARE(int(client.connectDevice("127.0.0.1")), 0);
        const uint8_t host[4] = {127, 0, 0, 1};
        QCOMPARE(int(client.sendCMD(ZkSideScanCMD::DataDestination, host, receiver.boundPort())), 0);
        QCOMPARE(int(client.sendCMD(ZkSideScanCMD::MaxRange, 40.0f)), 0);
        QCOMPARE(int(client.sendCMD(ZkSideScanCMD::TxPower, uint8_t{60})), 0);
        QCOMPARE(int(client.sendCMD(ZkSideScanCMD::SignalMode, uint8_t{3})), 0);
        QCOMPARE(int(client.sendCMD(ZkSideScanCMD::Brightness, uint8_t{10})), 0);
        QCOMPARE(int(client.sendCMD(ZkSideScanCMD::Tvg, 1.2f, 0.05f, 2.0f)), 0);
        QCOMPARE(int(client.sendCMD(ZkSideScanCMD::SoundSpeed, 1490.0f)), 0);
        QCOMPARE(int(client.sendCMD(ZkSideScanCMD::StartStop, uint8_t{1})), 0);

        FrameAssembler assembler;
        Frame f;
        QVERIFY(nextFrame(ring, assembler, f));
        const packageInfo& h = f.header;
        QCOMPARE(int(h.dataWidth), 0);
        QCOMPARE(int(h.numPerRow), 3);
        QCOMPARE(int(h.rowNumPerPack), (ZkSideScanSDK::packetSize - 256) / 3);
        QCOMPARE(int(h.packNumPerFrame), 3);   // 600 rows at 253 a packet
        QCOMPARE(h.dataHeight, 600u);
        QCOMPARE(float(h.maxDist), 40.0f);
        QCOMPARE(float(h.distReso), 40.0f / 600.0f);
        QCOMPARE(float(h.workCycle), 40.0f / 750.0f);   // automatic period
        QCOMPARE(int(h.tvgSet), 0);
        QCOMPARE(int(h.power), 60);
        QCOMPARE(int(h.sigModel), 3);
        QCOMPARE(int(h.brightness), 10);
        QCOMPARE(float(h.TVGA), 1.2f);
        QCOMPARE(float(h.TVGB), 0.05f);
        QCOMPARE(float(h.TVGC), 2.0f);
        QCOMPARE(float(h.acousticVelocity), 1490.0f);
        QCOMPARE(ZkSideScanSDK::deviceNameOf(h), QByteArray("OQ7105SIM000001"));
        QVERIFY(f.data.size() >= 600 * 3);
        // The samples are the seabed's picture for this ping.
        std::vector<uint8_t> expected(600 * 3);
        sim::SimSeabed().renderPing(h.frameSerialNum, device->state().settings(), 600, expected.data());
        QCOMPARE(f.data.left(600 * 3), QByteArray(reinterpret_cast<const char*>(expected.data()), 600 * 3));

        // A new range reaches the frames at once (a frame already on its way may
        // still carry the old one).
        QCOMPARE(int(client.sendCMD(ZkSideScanCMD::MaxRange, 75.0f)), 0);
        int oldFrames = 0;
        do {
            QVERIFY(nextFrame(ring, assembler, f));
        } while (f.header.maxDist != 75.0f && ++oldFrames < 3);
        QCOMPARE(float(f.header.maxDist), 75.0f);
        QCOMPARE(float(f.header.workCycle), 75.0f / 750.0f);
        QVERIFY(oldFrames <= 2);

        QCOMPARE(int(client.sendCMD(ZkSideScanCMD::StartStop, uint8_t{0})), 0);
        receiver.stop();
    }

    // The listening socket stays open for the simulator's whole life: every one of
    // many quick connections is served, none refused or left waiting.
    void manyConnectDisconnectCycles()
    {
        SimFixture device(options());
        QVERIFY2(device.start(), device.error());
        for (int i = 0; i < 200; ++i) {
            ZkSideScanCMD client("127.0.0.1", device.commandPort());
            QCOMPARE(int(client.connectDevice("0.0.0.0")), 0);
            QCOMPARE(int(client.sendCMD(ZkSideScanCMD::Brightness, uint8_t(i % 16))), 0);
        }
        QTRY_COMPARE(device->commandServer().connectionsAccepted(), 200);
    }

    // Answers N requests a connection, then keeps the connection and says nothing.
    void muteAfter()
    {
        SimOptions o = options();
        o.muteAfter = 2;
        SimFixture device(o);
        QVERIFY2(device.start(), device.error());
        ZkSideScanCMD client("127.0.0.1", device.commandPort());
        QCOMPARE(int(client.connectDevice("0.0.0.0")), 0);
        QVERIFY(client.setReceiveTimeout(300));
        QCOMPARE(int(client.sendCMD(ZkSideScanCMD::TxPower, uint8_t{1})), 0);
        QCOMPARE(int(client.sendCMD(ZkSideScanCMD::TxPower, uint8_t{2})), 0);
        QCOMPARE(int(client.sendCMD(ZkSideScanCMD::TxPower, uint8_t{3})), 6);
        QVERIFY(client.isConnected());
        QVERIFY(device->commandServer().hasClient());
        QCOMPARE(int(device->state().settings().power), 3);   // heard, not answered
    }

    // The frame stream ends for good while commands still answer.
    void streamStopsAfter()
    {
        SimOptions o = options();
        o.streamStopsAfterSeconds = 0.3;
        SimFixture device(o);
        QVERIFY2(device.start(), device.error());
        ZkSideScanCMD client("127.0.0.1", device.commandPort());
        QCOMPARE(int(client.connectDevice("0.0.0.0")), 0);
        const uint8_t host[4] = {127, 0, 0, 1};
        QCOMPARE(int(client.sendCMD(ZkSideScanCMD::DataDestination, host, sinkPort())), 0);
        QCOMPARE(int(client.sendCMD(ZkSideScanCMD::StartStop, uint8_t{1})), 0);
        QTRY_VERIFY(device->frames().framesSent() > 0);
        QTRY_VERIFY(device->frames().hasStopped());
        const uint64_t sent = device->frames().framesSent();
        QCOMPARE(int(client.sendCMD(ZkSideScanCMD::MaxRange, 30.0f)), 0);
        QTest::qWait(200);
        QCOMPARE(device->frames().framesSent(), sent);
    }

    // A restart drops the connection, silences discovery and forgets the settings;
    // after the pause the device answers both again.
    void restart()
    {
        SimFixture device(options());
        QVERIFY2(device.start(), device.error());
        ZkSideScanCMD client("127.0.0.1", device.commandPort());
        QCOMPARE(int(client.connectDevice("0.0.0.0")), 0);
        QCOMPARE(int(client.sendCMD(ZkSideScanCMD::TxPower, uint8_t{42})), 0);
        device->restart(400);
        QVERIFY(device->isDown());
        QTRY_VERIFY(!device->commandServer().hasClient());
        QVERIFY(client.sendCMD(ZkSideScanCMD::TxPower, uint8_t{1}) != ZkSideScanCMD::CmdOk);
        QVERIFY(!client.isConnected());   // the client noticed the link is gone
        const int answered = device->discovery().answered();
        net::Socket probe(net::Socket::Type::Udp);
        QVERIFY(probe.bind(net::SocketAddress::loopback(0)));
        const QByteArray p = UdpSerchDev::probeDatagram();
        probe.sendTo(p.constData(), size_t(p.size()), net::SocketAddress::loopback(device.discoveryPort()));
        QTRY_VERIFY_WITH_TIMEOUT(!device->isDown(), 5000);
        QCOMPARE(device->discovery().answered(), answered);   // the probe while down went unanswered
        QCOMPARE(int(device->state().settings().power), int(sim::SonarSettings{}.power));
        probe.sendTo(p.constData(), size_t(p.size()), net::SocketAddress::loopback(device.discoveryPort()));
        QTRY_COMPARE(device->discovery().answered(), answered + 1);
        QCOMPARE(int(client.connectDevice("0.0.0.0")), 0);
        QCOMPARE(int(client.sendCMD(ZkSideScanCMD::TxPower, uint8_t{43})), 0);
    }

private:
    static SimOptions options()
    {
        SimOptions o;
        o.rows = 300;
        return o;
    }
    // A UDP port nobody reads: frames sent there are simply lost.
    static uint16_t sinkPort()
    {
        static net::Socket sink = [] {
            net::Socket s(net::Socket::Type::Udp);
            s.bind(net::SocketAddress::loopback(0));
            return s;
        }();
        return sink.localAddress()->port;
    }
};

// Gives the test a QCoreApplication, enough for the event loop that qWait and the QTRY macros run,
// with no display needed.
QTEST_GUILESS_MAIN(TestSonarSim)
#include "tst_sonarsim.moc"
