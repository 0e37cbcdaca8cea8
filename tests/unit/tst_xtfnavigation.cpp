// ctest-link: oq_sidescan_cli
// XTF navigation both ways. Reading: the sensor's position and heading where the
// writer filled them, else the ship's; NavUnits 0 (metres on a projected grid)
// placed only through a given UTM zone, checked against PROJ; the real survey in
// shared data. Writing: the antenna and its course in the ship fields, the sonar in
// the sensor fields, with layback, cable, depth and altitude, read back by this
// test's own reader of the published offsets (not the program's decoder).
#include "DbFixture.h"
#include "GeoTiffCommand.h"
#include "geo/Geodesic.h"
#include "processClass/DbToXtfConverter.h"
#include "processClass/DrawingEngine.h"
#include "processClass/FileLoader.h"
#include "processClass/FrameReader.h"
#include "survey/GeoTiffLine.h"
#include "processClass/RowFromHeader.h"
#include "processClass/XtfEncoder.h"
#include "sdk/packageInfo.h"
#include "ProjGrid.h"
#include "TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <atomic>
#include <cstring>
#include <vector>

using ZkSideScanSDK::packageInfo;

namespace {

using Bytes = std::vector<uint8_t>;

template <typename T>
void put(Bytes& b, size_t offset, T v)
{
    std::memcpy(b.data() + offset, &v, sizeof v);
}

template <typename T>
T get(const Bytes& b, size_t offset)
{
    T v;
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

// The published layout, by offset: file header (1024 bytes, CHANINFO at 256 +
// 128 i) and one side-scan ping (256-byte header, two 64-byte channel headers each
// followed by 8-bit samples).
Bytes xtfFileHeader(uint16_t navUnits)
{
    Bytes b(1024, 0);
    b[0] = 123;
    put<uint16_t>(b, 164, navUnits);
    put<uint16_t>(b, 166, 2);                          // NumberOfSonarChannels
    for (int c = 0; c < 2; ++c) {
        b[256 + 128 * c] = uint8_t(c + 1);             // TypeOfChannel port, starboard
        put<uint16_t>(b, 256 + 128 * c + 6, 1);        // BytesPerSample
    }
    return b;
}

struct PingNav {
    double shipX = 0, shipY = 0;
    float gyro = 0;
    double sensorX = 0, sensorY = 0;
    float sensorHeading = 0;
};

// `later` hundredths of a second after the fixtures' ping (and fix) time.
Bytes xtfPing(const PingNav& n, uint32_t number, int later = 0)
{
    constexpr uint32_t kSamples = 50;
    Bytes b(256 + 2 * (64 + kSamples), 0);
    put<uint16_t>(b, 0, 0xFACE);
    put<uint16_t>(b, 4, 2);
    put<uint32_t>(b, 10, uint32_t(b.size()));
    put<uint16_t>(b, 14, 2013);                        // 2013-09-10 21:13:15.65
    b[16] = 9;
    b[17] = 10;
    const int pingHs = 65 + later, fixHs = 60 + later;   // past 21:13:15
    b[18] = 21;
    b[19] = 13;
    b[20] = uint8_t(15 + pingHs / 100);
    b[21] = uint8_t(pingHs % 100);
    put<uint32_t>(b, 28, number);
    put<float>(b, 124, n.gyro);
    put<double>(b, 128, n.shipY);
    put<double>(b, 136, n.shipX);
    b[148] = 21;                                       // FixTime 21:13:15.60
    b[149] = 13;
    b[150] = uint8_t(15 + fixHs / 100);
    b[151] = uint8_t(fixHs % 100);
    put<double>(b, 160, n.sensorY);
    put<double>(b, 168, n.sensorX);
    put<float>(b, 192, 15.5f);                         // SensorDepth
    put<float>(b, 196, 9.25f);                         // SensorPrimaryAltitude
    put<float>(b, 212, n.sensorHeading);
    for (int c = 0; c < 2; ++c) {
        const size_t at = 256 + size_t(c) * (64 + kSamples);
        put<uint16_t>(b, at, uint16_t(c));
        put<float>(b, at + 4, 30.0f);                  // SlantRange
        put<uint32_t>(b, at + 42, kSamples);
        std::memset(b.data() + at + 64, 100, kSamples);
    }
    return b;
}

bool writeFile(const QString& path, const Bytes& header, const std::vector<Bytes>& pings)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(reinterpret_cast<const char*>(header.data()), qint64(header.size()));
    for (const Bytes& p : pings)
        f.write(reinterpret_cast<const char*>(p.data()), qint64(p.size()));
    return true;
}

// 2013-09-10 21:13:15.60 UTC, the fixtures' fix time.
constexpr int64_t kFixUs = 1378847595600000;

} // namespace

class TstXtfNavigation : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { ZkSideScanSDK::packetSize = ZkSideScanSDK::kDefaultPacketSize; }

    void read_data()
    {
        QTest::addColumn<int>("navUnits");
        QTest::addColumn<int>("zone");             // 0: none given; negative: south
        QTest::addColumn<double>("latitude");      // the place the file means (NaN: none)
        QTest::addColumn<double>("longitude");
        QTest::addColumn<bool>("sensorFields");    // the place is written in the sensor fields
        QTest::addColumn<bool>("shipFields");      // ... in the ship fields
        QTest::addColumn<double>("otherShipLat");  // a different antenna place (NaN: none)
        QTest::addColumn<float>("sensorHeading");
        QTest::addColumn<float>("gyro");
        QTest::addColumn<double>("heading");       // what the model is given (NaN: none)
        QTest::addColumn<int>("source");

        const double none = std::nan("");
        using S = RawNavigation::Source;
        QTest::newRow("towfish: sensor fields only") << 3 << 0 << 48.445505 << -68.827988 << true << false << none
                                                     << 350.89f << 0.0f << 350.89 << int(S::Sensor);
        QTest::newRow("ship fields and gyro only") << 3 << 0 << 30.5 << 114.3 << false << true << none << 0.0f
                                                   << 200.5f << 200.5 << int(S::Antenna);
        QTest::newRow("both: the sensor's") << 3 << 0 << 30.4998 << 114.3 << true << false << 30.5 << 12.0f << 10.0f
                                            << 12.0 << int(S::Sensor);
        QTest::newRow("no heading at all") << 3 << 0 << 30.5 << 114.3 << false << true << none << 0.0f << 0.0f
                                           << none << int(S::Antenna);
        QTest::newRow("NavUnits 0 with zone 50N") << 0 << 50 << 30.5 << 114.3 << false << true << none << 0.0f
                                                  << 90.0f << 90.0 << int(S::Antenna);
        QTest::newRow("NavUnits 0 with zone 19S, sensor") << 0 << -19 << -33.4 << -70.6 << true << false << none
                                                          << 45.0f << 0.0f << 45.0 << int(S::Sensor);
        // Metres that would pass for degrees must not be taken as degrees.
        QTest::newRow("NavUnits 0 without zone") << 0 << 0 << none << none << false << true << none << 0.0f << 90.0f
                                                 << 90.0 << int(S::None);
        QTest::newRow("degrees out of range") << 3 << 0 << none << none << false << true << none << 0.0f << 0.0f
                                              << none << int(S::None);
    }
    void read()
    {
        QFETCH(int, navUnits);
        QFETCH(int, zone);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(bool, sensorFields);
        QFETCH(bool, shipFields);
        QFETCH(double, otherShipLat);
        QFETCH(float, sensorHeading);
        QFETCH(float, gyro);
        QFETCH(double, heading);
        QFETCH(int, source);

        // The coordinates as the file holds them: degrees, or the zone's grid metres.
        double x = longitude, y = latitude;
        if (navUnits == 0) {
            if (zone != 0) {
                ProjGrid grid((zone < 0 ? 32700 : 32600) + std::abs(zone));
                QVERIFY(grid.ok());
                grid.forward(latitude, longitude, x, y);
            } else {
                x = 12.5;   // small metres
                y = 45.0;
            }
        } else if (std::isnan(latitude)) {
            x = 500000.0;
            y = 3300000.0;
        }
        PingNav n;
        n.gyro = gyro;
        n.sensorHeading = sensorHeading;
        if (sensorFields) {
            n.sensorX = x;
            n.sensorY = y;
        }
        if (shipFields) {
            n.shipX = x;
            n.shipY = y;
        }
        if (!std::isnan(otherShipLat)) {
            n.shipX = x;
            n.shipY = otherShipLat;
        }
        const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".xtf");
        QVERIFY(writeFile(path, xtfFileHeader(uint16_t(navUnits)), {xtfPing(n, 1), xtfPing(n, 2)}));

        FrameReader reader;
        if (zone != 0)
            QVERIFY(reader.setGridZone(std::abs(zone), zone < 0));
        QVERIFY2(reader.open(path), qPrintable(reader.error()));
        // A projected file without its zone says so; it still plays back.
        QCOMPARE(reader.navigationError().isEmpty(), !(navUnits == 0 && zone == 0));
        FrameReader::Frame frame;
        int frames = 0;
        while (reader.next(frame)) {
            ++frames;
            const RawNavigation nav = rawNavigationOf(frame.header);
            QCOMPARE(int(nav.source), source);
            QCOMPARE(nav.hasPosition(), !std::isnan(latitude));
            if (nav.hasPosition()) {
                QVERIFY2(std::abs(nav.latitude - latitude) < 1e-8, qPrintable(QString::number(nav.latitude, 'f', 10)));
                QVERIFY2(std::abs(nav.longitude - longitude) < 1e-8,
                         qPrintable(QString::number(nav.longitude, 'f', 10)));
                QCOMPARE(int(nav.fixTime), int(RawNavigation::FixTime::Utc));
                QCOMPARE(qint64(nav.fixTimeUs), qint64(kFixUs));
            }
            QCOMPARE(std::isnan(nav.heading), std::isnan(heading));
            if (!std::isnan(heading))
                QVERIFY(std::abs(nav.heading - heading) < 1e-4);
            QCOMPARE(nav.sensorDepth, 15.5);
            QCOMPARE(nav.altitude, 9.25);
        }
        QCOMPARE(frames, 2);
    }

    void playbackSaysWhy()
    {
        // A projected file without its zone plays back, and the operator is told
        // why it has no positions.
        PingNav n;
        n.shipX = 432000.0;
        n.shipY = 3374000.0;
        const QString path = m_dir.filePath("projected-playback.xtf");
        QVERIFY(writeFile(path, xtfFileHeader(0), {xtfPing(n, 1), xtfPing(n, 2, 10)}));
        DrawingEngine engine{64u << 20};
        FileLoader loader{&engine};
        loader.setChunkPauseMs(0);
        QSignalSpy headers{&loader, &FileLoader::sigpackageInfo};
        QSignalSpy problems{&loader, &FileLoader::sigloadProblem};
        QVERIFY(loader.startLoad(path));
        loader.waitForFinished();
        QCOMPARE(headers.size(), 2);
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().first().toString().contains("NavUnits 0"), qPrintable(problems.first().first().toString()));
    }

    void exportSaysWhy()
    {
        // The line image (the window's export too) refuses a projected file
        // without its zone with the reason.
        if (!GeoTiffLine::available())
            QSKIP("this build writes no GeoTIFF");
        PingNav n;
        n.shipX = 432000.0;
        n.shipY = 3374000.0;
        const QString path = m_dir.filePath("projected-export.xtf");
        QVERIFY(writeFile(path, xtfFileHeader(0), {xtfPing(n, 1), xtfPing(n, 2, 10)}));
        std::atomic<bool> go{true};
        const GeoTiffLine::Report r = GeoTiffLine::run(path, m_dir.filePath("projected-export.tif"), {}, go);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains("NavUnits 0"), qPrintable(r.error));
    }

    void realSurvey()
    {
        // An AUV's survey written by other software: position and heading in the
        // sensor fields as well as the ship's, the fix time, depth and altitude.
        const QString path = TestSupport::sharedDataDir() + "/xtf/scotsman-iver2.xtf";
        if (!QFile::exists(path))
            QSKIP("shared XTF data not available");
        FrameReader reader;
        QVERIFY(reader.open(path));
        QVERIFY(reader.navigationError().isEmpty());
        FrameReader::Frame frame;
        int frames = 0, positioned = 0, withFixTime = 0;
        RawNavigation ping60;
        while (reader.next(frame)) {
            const RawNavigation nav = rawNavigationOf(frame.header);
            if (frames == 60)
                ping60 = nav;
            positioned += nav.hasPosition() ? 1 : 0;
            withFixTime += nav.fixTime == RawNavigation::FixTime::Utc ? 1 : 0;
            ++frames;
        }
        QCOMPARE(frames, 461);
        QCOMPARE(positioned, 460);   // ping 0 has zero coordinates
        QCOMPARE(withFixTime, 460);
        QCOMPARE(ping60.source, RawNavigation::Source::Sensor);
        QVERIFY(std::abs(ping60.latitude - 48.445505) < 1e-6);
        QVERIFY(std::abs(ping60.longitude - -68.8279883) < 1e-6);
        QVERIFY(std::abs(ping60.heading - 356.37) < 1e-3);
        QVERIFY(std::abs(ping60.sensorDepth - 15.9) < 1e-3);
        QVERIFY(std::abs(ping60.altitude - 9.43) < 1e-3);
        // 21:13:15.66 fix for a ping of 21:13:15.65.
        QCOMPARE(qint64(ping60.fixTimeUs - ping60.pingTimeUs), qint64(10000));
    }

    void written_data()
    {
        QTest::addColumn<float>("yaw");          // the sonar's own heading, 0: none
        QTest::addColumn<float>("press");        // the sonar's pressure reading (m x 100)
        QTest::addColumn<bool>("pose");          // a towfish pose given by the caller
        QTest::addColumn<float>("sensorHeading");
        QTest::addColumn<double>("sensorLat");
        QTest::addColumn<float>("depth");
        QTest::addColumn<float>("altitude");
        QTest::addColumn<float>("layback");
        QTest::addColumn<int>("cable");
        QTest::addColumn<int>("cableHundredths");
        // The southbound leg of the simulated survey: course 180, no sonar heading.
        QTest::newRow("course where the sonar has no heading")
            << 0.0f << 0.0f << false << 180.0f << 30.5 << 0.0f << 0.0f << 0.0f << 0 << 0;
        QTest::newRow("the sonar's own heading") << 175.5f << 1234.0f << false << 175.5f << 30.5 << 12.34f << 0.0f
                                                 << 0.0f << 0 << 0;
        QTest::newRow("towfish") << 0.0f << 0.0f << true << 178.0f << 30.5002 << 5.0f << 7.5f << 24.5f << 25 << 1;
    }
    void written()
    {
        QFETCH(float, yaw);
        QFETCH(float, press);
        QFETCH(bool, pose);
        QFETCH(float, sensorHeading);
        QFETCH(double, sensorLat);
        QFETCH(float, depth);
        QFETCH(float, altitude);
        QFETCH(float, layback);
        QFETCH(int, cable);
        QFETCH(int, cableHundredths);

        XtfConfig config;
        config.channels = 3;
        XtfEncoder enc;
        QVERIFY(enc.open(config));
        packageInfo h{};
        h.numPerRow = 3;
        h.maxDist = 30.0f;
        h.distReso = 0.05f;
        h.latitude = 30.5;
        h.longitude = 114.3;
        h.speed = 2.0f;
        h.direction = 180.0f;
        h.yaw = yaw;
        h.press = press;
        ZkSideScanSDK::setReceptionTimeUs(h, kFixUs + 300000);
        ZkSideScanSDK::FixRecord fix;
        fix.arrivalUs = kFixUs + 120000;
        fix.fixUtcUs = kFixUs;
        ZkSideScanSDK::setFixRecord(h, fix);
        XtfSensorPose towfish;
        towfish.latitude = 30.5002;
        towfish.longitude = 114.3;
        towfish.heading = 178.0;
        towfish.depth = 5.0;
        towfish.altitude = 7.5;
        towfish.layback = 24.5;
        towfish.cableOut = 25.01;
        const Bytes samples(3 * 600, 7);
        DbFrame frame{reinterpret_cast<const uint8_t*>(&h), samples.data(), int(samples.size())};
        if (pose)
            frame.sensor = &towfish;
        const XtfResult r = enc.encodeFrame(frame);
        QVERIFY2(r.ok, r.error.c_str());
        const Bytes& b = r.data;

        // Ship: the antenna and its course over ground.
        QCOMPARE(get<float>(b, 120), 2.0f);         // ShipSpeed
        QCOMPARE(get<float>(b, 124), 180.0f);       // ShipGyro
        QCOMPARE(get<double>(b, 128), 30.5);        // ShipYcoordinate
        QCOMPARE(get<double>(b, 136), 114.3);       // ShipXcoordinate
        // Sensor: the sonar.
        QCOMPARE(get<double>(b, 160), sensorLat);   // SensorYcoordinate
        QCOMPARE(get<double>(b, 168), 114.3);       // SensorXcoordinate
        QCOMPARE(get<float>(b, 212), sensorHeading);
        QCOMPARE(get<uint16_t>(b, 182), uint16_t(cable));      // CableOut
        QCOMPARE(int(b[249]), cableHundredths);                // CableOutHundredths
        QCOMPARE(get<float>(b, 184), layback);                  // Layback
        QVERIFY(std::abs(get<float>(b, 192) - depth) < 1e-4f);  // SensorDepth
        QCOMPARE(get<float>(b, 196), altitude);                 // SensorPrimaryAltitude
        // The fix's own time of day: 21:13:15.60.
        QCOMPARE(QList<int>({b[148], b[149], b[150], b[151]}), QList<int>({21, 13, 15, 60}));
        QCOMPARE(get<uint16_t>(b, 4), uint16_t(3));   // NumChansToFollow
    }

    void convertedRecording()
    {
        // A towed survey line northwards at 2 m/s: 10 pings/s, a 1 Hz GPS whose
        // last fix every packet carries. The XTF export places every ping.
        constexpr int64_t t0 = 1709251200000000;   // 2024-03-01 00:00 UTC
        const double lat0 = 30.5, lon0 = 114.3;
        QByteArray db;
        for (uint32_t j = 0; j < 100; ++j) {
            DbFixture::Frame f;
            f.number = j + 1;
            f.rows = 400;
            const int64_t ping = t0 + 50000 + int64_t(j) * 100000;
            const int64_t fix = (ping - t0) / 1000000;   // the last whole-second fix
            const Geodesic::Point at = Geodesic::offset(lat0, lon0, 0.0, 2.0 * double(fix));
            for (int i = 0; i < DbFixture::packetsOf(f); ++i) {
                QByteArray p = DbFixture::packet(f, i);
                packageInfo h;
                std::memcpy(&h, p.constData(), sizeof h);
                h.latitude = at.latitude;
                h.longitude = at.longitude;
                h.direction = 0.0f;
                h.yaw = 0.0f;
                ZkSideScanSDK::setReceptionTimeUs(h, ping);
                ZkSideScanSDK::FixRecord r;
                r.fixUtcUs = t0 + fix * 1000000;
                r.arrivalUs = r.fixUtcUs + 20000;
                ZkSideScanSDK::setFixRecord(h, r);
                std::memcpy(p.data(), &h, sizeof h);
                db += p;
            }
        }
        const QString in = m_dir.filePath("towed.DB"), out = m_dir.filePath("towed.xtf");
        QVERIFY(DbFixture::writeFile(in, db));
        DbToXtfConverter::Tuning tuning;
        tuning.navigation.towed = true;
        tuning.navigation.cableOut = 30.0;
        tuning.navigation.towfishDepth = 5.0;
        std::atomic<bool> go{true};
        const DbToXtfConverter::Report report = DbToXtfConverter::run(in, out, go, {}, tuning);
        QVERIFY2(report.ok, qPrintable(report.error));
        QCOMPARE(report.framesWritten, qint64(100));

        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        const Bytes b(all.begin(), all.end());
        const double layback = std::sqrt(30.0 * 30.0 - 5.0 * 5.0);
        size_t at = 1024;
        int j = 0;
        double lastShip = -1.0;
        for (; at + 256 <= b.size(); ++j) {
            const Bytes ping(b.begin() + long(at), b.begin() + long(at) + 256);
            at += get<uint32_t>(ping, 10);
            // The antenna at the ping's own time: 2 m/s x (0.05 s + j x 0.1 s).
            const double antennaNorth = 2.0 * (0.05 + 0.1 * j);
            const double ship = Geodesic::distance(lat0, lon0, get<double>(ping, 128), get<double>(ping, 136));
            QVERIFY2(std::abs(ship - antennaNorth) < 0.02, qPrintable(QString("%1: %2").arg(j).arg(ship)));
            QVERIFY(ship > lastShip);
            lastShip = ship;
            // The towfish the layback behind it on the line, with the cable and depth.
            const double sensorLat = get<double>(ping, 160), sensorLon = get<double>(ping, 168);
            const double behind = Geodesic::distance(get<double>(ping, 128), get<double>(ping, 136), sensorLat, sensorLon);
            QVERIFY2(std::abs(behind - layback) < 0.05, qPrintable(QString("%1: %2").arg(j).arg(behind)));
            QVERIFY(sensorLat < get<double>(ping, 128));
            const float heading = get<float>(ping, 212);
            QVERIFY2(std::min(heading, 360.0f - heading) < 0.5f, qPrintable(QString::number(heading)));
            QVERIFY(std::abs(get<float>(ping, 184) - float(layback)) < 1e-3f);
            QCOMPARE(get<uint16_t>(ping, 182), uint16_t(30));
            QCOMPARE(get<float>(ping, 192), 5.0f);
        }
        QCOMPARE(j, 100);
    }

    void convertedAltitude_data()
    {
        QTest::addColumn<int>("bottomRow");   // first bright row; -1: no seabed in view
        QTest::addColumn<float>("altitude");
        QTest::newRow("seabed at 8 m") << 160 << 8.0f;
        QTest::newRow("no seabed: not known") << -1 << 0.0f;
    }
    void convertedAltitude()
    {
        // The sonar's height above the seabed is written where the ping shows it.
        QFETCH(int, bottomRow);
        QFETCH(float, altitude);
        constexpr int kRows = 240;
        QByteArray db;
        for (uint32_t n = 1; n <= 3; ++n) {
            packageInfo h{};
            h.numPerRow = 3;
            h.rowNumPerPack = kRows;
            h.packNumPerFrame = 1;
            h.frameSerialNum = n;
            h.dataHeight = kRows;
            h.maxDist = 12.0f;
            h.distReso = 0.05f;
            h.workCycle = 0.1f;
            h.latitude = 30.5;
            h.longitude = 114.3;
            QByteArray p(ZkSideScanSDK::packetSize, '\0');
            std::memcpy(p.data(), &h, sizeof h);
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < 3; ++c)
                    p[256 + r * 3 + c] = char(bottomRow >= 0 && r >= bottomRow ? 200 : 5);
            db += p;
        }
        const QString in = m_dir.filePath(QStringLiteral("altitude%1.DB").arg(bottomRow + 1));
        const QString out = m_dir.filePath(QStringLiteral("altitude%1.xtf").arg(bottomRow + 1));
        QVERIFY(DbFixture::writeFile(in, db));
        std::atomic<bool> go{true};
        const DbToXtfConverter::Report report = DbToXtfConverter::run(in, out, go);
        QVERIFY2(report.ok, qPrintable(report.error));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        const Bytes b(all.begin(), all.end());
        int pings = 0;
        for (size_t at = 1024; at + 256 <= b.size(); at += get<uint32_t>(b, at + 10), ++pings) {
            const float written = get<float>(b, at + 196);   // SensorPrimaryAltitude
            QVERIFY2(std::abs(written - altitude) < 0.1f, qPrintable(QString::number(written)));
        }
        QVERIFY(pings >= 2);   // the last frame is written when the file ends
    }

    void commandLineZone_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::newRow("no zone: refused with the reason") << QStringList() << 1 << "--utm-zone";
        QTest::newRow("zone given") << QStringList({"--utm-zone", "50N"}) << 0 << "EPSG:32650";
        QTest::newRow("not a zone") << QStringList({"--utm-zone", "61N"}) << 2 << "--utm-zone must be";
    }
    void commandLineZone()
    {
        QFETCH(QStringList, extra);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        if (!GeoTiffLine::available())
            QSKIP("this build writes no GeoTIFF");
        // A short straight line on the grid of zone 50N, in metres.
        std::vector<Bytes> pings;
        for (uint32_t i = 0; i < 20; ++i) {
            PingNav n;
            n.shipX = 432000.0;
            n.shipY = 3374000.0 + 0.2 * i;
            n.gyro = 0.0f;
            pings.push_back(xtfPing(n, i, int(i) * 10));   // 10 pings/s at 2 m/s
        }
        const QString path = m_dir.filePath("projected.xtf");
        QVERIFY(writeFile(path, xtfFileHeader(0), pings));
        QString out, err;
        QTextStream o(&out), e(&err);
        const int rc = GeoTiffCommand::run(QStringList({path, "--out", m_dir.filePath("projected.tif")}) + extra, o, e);
        FrameReader::setDefaultGridZone(0, false);
        QVERIFY2(rc == exitCode, qPrintable(out + err));
        QVERIFY2((out + err).contains(says), qPrintable(out + err));
    }
};

QTEST_GUILESS_MAIN(TstXtfNavigation)
#include "tst_xtfnavigation.moc"
