// ctest-labels: tsan
// Sonar data receiver on the product's port 5008 (hence e2e: one at a time):
// port fallback, navigation and reception-time stamping (a fix, with its arrival
// and its own UTC time, only while it is valid and younger than 5 s), short and
// oversized datagrams.
#include "netClass/PacketRing.h"
#include "netClass/Socket.h"
#include "netClass/UdpReceiver.h"
#include "sdk/packageInfo.h"

#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using ZkSideScanSDK::packageInfo;

namespace {

// Used both for the ring's slots and for the packets sent, so a full packet fits exactly and one
// byte more is already oversized.
constexpr int kPacket = 1016;
// The quarter second matters: the fix's own time is compared exactly, so a record cut to whole
// seconds would fail.
constexpr int64_t kFixUtcUs = 1709251199250000;   // 2024-02-29 23:59:59.25

std::vector<uint8_t> sonarPacket()
{
    // What the sonar itself put in the navigation fields must not survive.
    packageInfo h{};
    h.frameSerialNum = 4242;
    h.numPerRow = 3;
    // None of these navigation values is expected by a row of the data table, so a field the
    // receiver failed to overwrite shows up as a mismatch.
    h.longitude = 99.9;
    h.latitude = -45.0;
    h.speed = 77.0f;
    h.direction = 12.0f;
    h.yaw = 5.5f;
    std::memset(h.reserve8, 0xA7, sizeof h.reserve8);   // whatever a sonar might leave there
    std::vector<uint8_t> p(kPacket, 0x5C);
    // The header overlays the start of the filler, so it must not be larger than kPacket.
    std::memcpy(p.data(), &h, sizeof h);
    return p;
}

// Wall-clock time, because it is compared with reception times in UTC; the fix's age uses the
// steady clock instead.
int64_t microsNow()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

packageInfo headerOf(const std::vector<uint8_t>& p)
{
    packageInfo h;
    // Copied rather than cast, as the bytes of a vector need not suit the struct's alignment. The
    // vector must hold a whole header, so callers check the slot's size first.
    std::memcpy(&h, p.data(), sizeof h);
    return h;
}

} // namespace

// Each test starts a real receiver on a fresh ring, sends it datagrams over loopback and takes the
// resulting slot from the ring's Processing side to inspect the stamped header and the remaining
// bytes. A fix or user speed has to be set before the packet is sent, since stamping happens on
// reception. Cleanup takes the receiver down before the ring, so that the port is free for the
// next test.
class TstUdpReceiver : public QObject
{
    Q_OBJECT

    std::unique_ptr<PacketRing> m_ring;
    // Holds a plain pointer to the ring; declared after it, so it is also destroyed first.
    std::unique_ptr<UdpReceiver> m_receiver;
    // Empty until the receiver has reported its port.
    QString m_reportedPort;

    // Starts a receiver on "0.0.0.0" and waits for its port report.
    bool startReceiver()
    {
        m_ring = std::make_unique<PacketRing>(200, kPacket);
        m_receiver = std::make_unique<UdpReceiver>(m_ring.get(), QStringLiteral("0.0.0.0"));
        m_reportedPort.clear();
        // Connected before the start so the report cannot be missed. With this object as context,
        // a report from another thread is delivered by the event loop that the wait below runs.
        connect(m_receiver.get(), &UdpReceiver::sig_rSonarDataPort, this,
                [this](const QString& port) { m_reportedPort = port; });
        m_receiver->start();
        return QTest::qWaitFor([this] { return !m_reportedPort.isEmpty(); }, 5000);
    }

    void send(const void* data, size_t len)
    {
        net::Socket tx(net::Socket::Type::Udp);
        // Sends to the port really bound, which need not be 5008.
        QCOMPARE(tx.sendTo(data, len, net::SocketAddress::loopback(m_receiver->boundPort())), long(len));
    }

    std::vector<uint8_t> nextSlot()
    {
        // Prefilled with 0xEE, so bytes the ring did not write cannot pass for zeros. An empty
        // result means that nothing arrived within 5 s.
        std::vector<uint8_t> out(kPacket, 0xEE);
        if (QTest::qWaitFor([this] { return m_ring->hasPacket(PacketRing::Processing); }, 5000))
            m_ring->take(PacketRing::Processing, out.data(), out.size());
        else
            out.clear();
        return out;
    }

private slots:
    // Runs after every test and data row, also after a skip before any receiver existed, hence the
    // null check.
    void cleanup()
    {
        if (m_receiver)
            m_receiver->stop();
        m_receiver.reset();
        m_ring.reset();
    }

    void takenPortFallsBackToNext()
    {
        net::Socket squatter(net::Socket::Type::Udp);
        if (!squatter.bind(net::SocketAddress::any(5008)))
            QSKIP("port 5008 is in use by another process");
        {
            // Only tests that 5009 is free; the inner scope ends the probe before the receiver
            // needs that port, while the squatter keeps 5008.
            net::Socket probe(net::Socket::Type::Udp);
            if (!probe.bind(net::SocketAddress::any(5009)))
                QSKIP("port 5009 is in use by another process");
        }
        QVERIFY(startReceiver());
        QCOMPARE(m_reportedPort, QStringLiteral("5009"));
        QCOMPARE(m_receiver->boundPort(), quint16(5009));
    }

    void navigationIsStamped_data()
    {
        QTest::addColumn<QString>("source");     // "none", "user", "gps" or "closed" (gps, then closed)
        QTest::addColumn<int>("fixAgeMs");
        QTest::addColumn<double>("speedIn");
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("heading");
        QTest::addColumn<double>("longitude");   // NaN: no position
        QTest::addColumn<double>("latitude");

        const double none = std::nan("");
        QTest::newRow("defaults") << "none" << 0 << 0.0 << 1.0 << 0.0 << none << none;
        // A speed of zero or below is stamped as 0.01, whereas 1.0 is the value when no speed was
        // ever set.
        QTest::newRow("user speed 0") << "user" << 0 << 0.0 << 0.01 << 0.0 << none << none;
        QTest::newRow("user speed 2.5") << "user" << 0 << 2.5 << 2.5 << 0.0 << none << none;
        QTest::newRow("user speed negative") << "user" << 0 << -3.0 << 0.01 << 0.0 << none << none;
        QTest::newRow("gps fix") << "gps" << 0 << 3.25 << 3.25 << 271.5 << 18.6466 << 54.3520;
        QTest::newRow("gps fix standing still") << "gps" << 0 << 0.0 << 0.01 << 90.0 << -70.25 << -33.5;
        // Leaves a second for the packet to arrive before the fix expires.
        QTest::newRow("gps fix 4 s old") << "gps" << 4000 << 1.0 << 1.0 << 10.0 << 1.5 << 2.5;
        // The limit itself is too old: the position goes, but speed and heading stay, as they do
        // after closing.
        QTest::newRow("gps fix 5 s old") << "gps" << 5000 << 1.0 << 1.0 << 10.0 << none << none;
        QTest::newRow("gps closed") << "closed" << 0 << 1.0 << 1.0 << 10.0 << none << none;
    }

    void navigationIsStamped()
    {
        QFETCH(QString, source);
        QFETCH(int, fixAgeMs);
        QFETCH(double, speedIn);
        QFETCH(double, speed);
        QFETCH(double, heading);
        QFETCH(double, longitude);
        QFETCH(double, latitude);

        QVERIFY(startReceiver());
        if (source == "user") {
            m_receiver->setUserSpeed(speedIn);
        } else if (source != "none") {
            GpsData fix;
            // The fix has a valid position even where none is expected, so a NaN in the header
            // must come from its age or the closing.
            fix.latitude = std::isnan(latitude) ? 7.0 : latitude;
            fix.longitude = std::isnan(longitude) ? 8.0 : longitude;
            fix.speed = speedIn;
            fix.heading = heading;
            fix.utcTimeUs = kFixUtcUs;
            // Backdating the arrival tests the age limit without waiting.
            m_receiver->setGpsFix(fix, std::chrono::steady_clock::now() - std::chrono::milliseconds(fixAgeMs));
            if (source == "closed")
                m_receiver->clearGpsFix();
        }
        const auto sent = sonarPacket();
        const int64_t before = microsNow();
        send(sent.data(), sent.size());
        const auto got = nextSlot();
        const int64_t after = microsNow();
        QCOMPARE(int(got.size()), kPacket);

        const packageInfo h = headerOf(got);
        QCOMPARE(h.speed, float(speed));
        QCOMPARE(h.direction, float(heading));
        // Both halves of one fix, or neither.
        QCOMPARE(std::isnan(h.longitude), std::isnan(longitude));
        QCOMPARE(std::isnan(h.latitude), std::isnan(latitude));
        // NaN never equals itself, so presence is compared first and values only where there are
        // any.
        if (!std::isnan(longitude)) {
            QCOMPARE(h.longitude, longitude);
            QCOMPARE(h.latitude, latitude);
        }
        // The time of reception, in UTC microseconds.
        const int64_t received = ZkSideScanSDK::receptionTimeUs(h);
        QVERIFY2(received >= before && received <= after, qPrintable(QString::number(received)));
        // The fix record goes with the position: when the fix arrived (its age
        // before the packet) and its own time; zeros without a position.
        const ZkSideScanSDK::FixRecord record = ZkSideScanSDK::fixRecordOf(h);
        if (std::isnan(longitude)) {
            QVERIFY(std::all_of(h.reserve8, h.reserve8 + sizeof h.reserve8, [](uint8_t b) { return b == 0; }));
        } else {
            QCOMPARE(qint64(record.fixUtcUs), qint64(kFixUtcUs));
            // Both times are on the same clock, so for the 4 s row the difference must lie between
            // 4000000 and 6000000 microseconds.
            const int64_t age = received - record.arrivalUs;
            QVERIFY2(age >= fixAgeMs * 1000 && age <= fixAgeMs * 1000 + 2000000, qPrintable(QString::number(age)));
            QCOMPARE(record.flags, uint8_t(0));
        }
        // Everything else is what the sonar sent.
        QCOMPARE(h.frameSerialNum, 4242u);
        QCOMPARE(h.yaw, 5.5f);
        QVERIFY(std::equal(got.begin() + 256, got.end(), sent.begin() + 256));
        QCOMPARE(m_receiver->receivedCount(), quint64(1));
    }

    void shortAndOversizedDatagrams()
    {
        QVERIFY(startReceiver());
        const std::vector<uint8_t> tooLong(kPacket + 1, 0x77);
        // Sent first: had it been kept, the first slot would hold 0x77 instead of 0xAB.
        send(tooLong.data(), tooLong.size());
        const std::vector<uint8_t> shortOne(100, 0xAB);
        send(shortOne.data(), shortOne.size());

        // The oversized datagram never reaches the ring; the short one arrives as a
        // whole slot: its bytes, the stamped navigation, and zeros after.
        const auto got = nextSlot();
        QCOMPARE(int(got.size()), kPacket);
        for (int i = 0; i < 64; ++i)
            QCOMPARE(got[i], uint8_t(0xAB));
        const packageInfo h = headerOf(got);
        QVERIFY(ZkSideScanSDK::receptionTimeUs(h) > 0);
        QVERIFY(std::isnan(h.longitude) && std::isnan(h.latitude));
        QCOMPARE(h.speed, 1.0f);
        QCOMPARE(h.direction, 0.0f);
        for (int i = 88; i < 100; ++i)
            QCOMPARE(got[i], uint8_t(0xAB));
        // Zeros here also show that neither the 0xEE prefill nor older data fills the tail.
        for (int i = 108; i < kPacket; ++i)
            QCOMPARE(got[i], uint8_t(0));
        QVERIFY(!m_ring->hasPacket(PacketRing::Processing));
        // An oversized datagram has its own counter and does not add to the received ones.
        QCOMPARE(m_receiver->oversizedCount(), quint64(1));
        QCOMPARE(m_receiver->receivedCount(), quint64(1));
    }
};

QTEST_GUILESS_MAIN(TstUdpReceiver)
#include "tst_udpreceiver.moc"
