// What a recording keeps for the navigation model: the fix record in the packet
// header (its bytes, and values no writer of ours makes read as unknown), and the
// raw navigation of a frame header as old recordings, new ones and XTF pings give it.
#include "processClass/RowFromHeader.h"
#include "sdk/packageInfo.h"

#include <QtTest>
#include <cmath>
#include <cstdint>
#include <cstring>

using ZkSideScanSDK::packageInfo;

namespace {

// Microseconds since 1970. The tests write their other times as distances from it, so kPing -
// 300000 is 0.3 s before the ping.
constexpr int64_t kPing = 1709251199500000;   // 2024-02-29 23:59:59.5 UTC

// Copies the bytes out instead of casting the pointer, because a field need not be aligned for its
// type: 140 is no multiple of 8, yet an int64_t is read there. The caller keeps offset + sizeof(T)
// within the header.
template <typename T>
T at(const packageInfo& h, size_t offset)
{
    T v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&h) + offset, sizeof v);
    return v;
}

// Everything but position and reception time stays zero, which sourceHeadingAndDepth relies on for
// its first checks: yaw, press and the fix record start out empty.
packageInfo positioned()
{
    packageInfo h{};
    h.latitude = 30.5;
    h.longitude = 114.3;
    ZkSideScanSDK::setReceptionTimeUs(h, kPing);
    return h;
}

} // namespace

class TstRecordedNav : public QObject
{
    Q_OBJECT
private slots:
    void fixRecordBytes()
    {
        packageInfo h{};
        ZkSideScanSDK::FixRecord f;
        // Each field gets a different value, so two fields swapped in the layout would fail the
        // comparisons below.
        f.arrivalUs = kPing - 300000;
        f.fixUtcUs = kPing - 420000;
        f.flags = ZkSideScanSDK::kFixSensorPosition;
        f.layback = 12.5f;
        f.cableOut = 20.25f;
        f.altitude = 6.75f;
        ZkSideScanSDK::setFixRecord(h, f);
        // Offsets 140-171 (the reserved block after `press`), nothing outside it.
        QCOMPARE(at<int64_t>(h, 140), f.arrivalUs);
        QCOMPARE(at<int64_t>(h, 148), f.fixUtcUs);
        QCOMPARE(at<uint8_t>(h, 156), uint8_t(1));
        QCOMPARE(at<float>(h, 160), 12.5f);
        QCOMPARE(at<float>(h, 164), 20.25f);
        QCOMPARE(at<float>(h, 168), 6.75f);
        // A zeroed header that takes over only reserve8 must equal h byte for byte. A write by
        // setFixRecord outside that block would leave a difference.
        packageInfo zero{};
        std::memcpy(zero.reserve8, h.reserve8, sizeof h.reserve8);
        QVERIFY(std::memcmp(&zero, &h, sizeof h) == 0);
    }

    void rawNavigation_data()
    {
        QTest::addColumn<qint64>("arrival");     // fix record as written
        QTest::addColumn<qint64>("fixUtc");
        QTest::addColumn<bool>("position");
        QTest::addColumn<int>("kind");            // RawNavigation::FixTime
        QTest::addColumn<qint64>("fixTime");
        using K = RawNavigation::FixTime;
        // One millisecond in the microseconds of the header, so 300 * ms is 0.3 s.
        const qint64 ms = 1000;
        QTest::newRow("older recording: zeros") << qint64(0) << qint64(0) << true << int(K::Unknown) << qint64(0);
        // Fix and arrival lie 0.12 s apart, close enough for the fix's own time to be taken.
        QTest::newRow("clocks agree: the fix's own time")
            << kPing - 300 * ms << kPing - 420 * ms << true << int(K::Utc) << kPing - 420 * ms;
        // Here the gap is 30.12 s, so the two clocks disagree and the arrival, which is 0.3 s
        // before the ping, is used.
        QTest::newRow("host clock 30 s off: the arrival")
            << kPing - 300 * ms << kPing - 30420 * ms << true << int(K::Arrival) << kPing - 300 * ms;
        QTest::newRow("sentence without a time: the arrival")
            << kPing - 300 * ms << qint64(0) << true << int(K::Arrival) << kPing - 300 * ms;
        // With no arrival to compare against, the fix time is judged by the ping time: 10 s before
        // it is accepted, an hour before it in the next row is not.
        QTest::newRow("XTF: fix time only") << qint64(0) << kPing - 10 * ms << true << int(K::Utc) << kPing - 10 * ms;
        QTest::newRow("XTF: fix time an hour off") << qint64(0) << kPing - 3600000 * ms << true << int(K::Unknown)
                                                   << qint64(0);
        QTest::newRow("arrival after the packet: not ours") << kPing + 5 * ms << qint64(0) << true << int(K::Unknown)
                                                           << qint64(0);
        QTest::newRow("arrival 2 min before: not ours") << kPing - 120000 * ms << qint64(0) << true
                                                        << int(K::Unknown) << qint64(0);
        // The same times as in the row where the clocks agree; only the missing position makes the
        // fix unknown.
        QTest::newRow("no position, no fix") << kPing - 300 * ms << kPing - 420 * ms << false << int(K::Unknown)
                                             << qint64(0);
    }
    void rawNavigation()
    {
        QFETCH(qint64, arrival);
        QFETCH(qint64, fixUtc);
        QFETCH(bool, position);
        QFETCH(int, kind);
        QFETCH(qint64, fixTime);
        packageInfo h = positioned();
        if (!position)
            h.latitude = h.longitude = std::nan("");
        // The flags are left at their default, so a header with a position must report the antenna
        // as its source.
        ZkSideScanSDK::FixRecord f;
        f.arrivalUs = arrival;
        f.fixUtcUs = fixUtc;
        ZkSideScanSDK::setFixRecord(h, f);
        const RawNavigation n = rawNavigationOf(h);
        QCOMPARE(n.pingTimeUs, kPing);
        QCOMPARE(int(n.fixTime), kind);
        QCOMPARE(qint64(n.fixTimeUs), fixTime);
        QCOMPARE(n.hasPosition(), position);
        QCOMPARE(n.source, position ? RawNavigation::Source::Antenna : RawNavigation::Source::None);
    }

    void garbageTimes()
    {
        // Bytes of some other writer at the ends of the range: unknown, and no
        // arithmetic that overflows on the way (the sanitized build checks).
        packageInfo h = positioned();
        // Adding even one microsecond to this reception time would overflow, so range checks
        // against it have to avoid that. A record time of 1 lies far too long before it and reads
        // as 0.
        ZkSideScanSDK::setReceptionTimeUs(h, INT64_MAX);
        ZkSideScanSDK::FixRecord f;
        f.arrivalUs = 1;
        f.fixUtcUs = 1;
        ZkSideScanSDK::setFixRecord(h, f);
        QCOMPARE(ZkSideScanSDK::fixUtcUs(h), int64_t(0));
        QCOMPARE(ZkSideScanSDK::fixArrivalUs(h), int64_t(0));
        // One microsecond before the packet is plausible again, even at the end of the range, so
        // the fix time comes back unchanged.
        f.arrivalUs = f.fixUtcUs = INT64_MAX - 1;
        ZkSideScanSDK::setFixRecord(h, f);
        const RawNavigation n = rawNavigationOf(h);
        QCOMPARE(n.fixTime, RawNavigation::FixTime::Utc);
        QCOMPARE(qint64(n.fixTimeUs), qint64(INT64_MAX - 1));
    }

    void sourceHeadingAndDepth()
    {
        packageInfo h = positioned();
        RawNavigation n = rawNavigationOf(h);
        // A sonar that reports no heading (yaw 0) leaves the heading to the track.
        QVERIFY(std::isnan(n.heading));
        QVERIFY(std::isnan(n.sensorDepth));
        QVERIFY(std::isnan(n.altitude));
        QCOMPARE(n.latitude, 30.5);
        h.yaw = 181.5f;
        h.press = 1250.0f;   // 12.5 m
        // The sensor flag alone moves the source from antenna to sensor, and a nonzero altitude
        // replaces the NaN seen above.
        ZkSideScanSDK::FixRecord f;
        f.flags = ZkSideScanSDK::kFixSensorPosition;
        f.altitude = 6.5f;
        ZkSideScanSDK::setFixRecord(h, f);
        n = rawNavigationOf(h);
        QCOMPARE(n.source, RawNavigation::Source::Sensor);
        QCOMPARE(n.heading, 181.5);
        QCOMPARE(n.sensorDepth, 12.5);
        QCOMPARE(n.altitude, 6.5);
    }
};

// Runs without a GUI application, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstRecordedNav)
#include "tst_recordednav.moc"
