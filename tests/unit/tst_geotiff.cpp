// ctest-labels: tsan
// ctest-link: oq_sidescan_cli
// Georeferenced line images: a straight line of pings at a known heading, made in
// code, becomes a GeoTIFF that is read back with libtiff/libgeotiff. Its corners
// must match the swath's extent worked out here with PROJ's own EPSG transform,
// a bright echo must land where the ping saw it (on the right side), the water
// column must drop out with slant correction, pings without position are skipped
// and counted without leaving gaps, and damaged input gives a clear error.
#include "CliRun.h"
#include "DbFixture.h"
#include "GeoTiffRead.h"
#include "ProjGrid.h"
#include "TestSupport.h"
#include "survey/GeoTiffExporter.h"
#include "survey/GeoTiffImage.h"
#include "survey/GeoTiffLine.h"
#include "sdk/packageInfo.h"
#include "showClass/ColorTable.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QUrl>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <geotiff/geotiff.h>
#include <geotiff/geovalues.h>
#include <geotiff/xtiffio.h>
#include <geodesic.h>
#include <proj.h>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRows = 600;         // samples per channel
constexpr double kReso = 0.05;     // m per sample: 29.95 m of slant range
constexpr double kSpacing = 0.2;   // m between pings

// One straight line: where it starts, which way it runs, what the pings saw.
struct Line {
    double latitude = 30.5;
    double longitude = 114.3;
    double heading = 0.0;
    int pings = 200;
    double altitude = 0.0;      // > 0: dark water, then a bright first return at this slant range
    double climb = 0.0;         // m the altitude grows from one ping to the next
    int targetFrom = -1;        // pings [targetFrom, targetTo) see a bright echo at
    int targetTo = -1;          // ground range targetRange on the starboard side
    double targetRange = 0.0;
    QSet<int> withoutPosition;  // NaN, NaN
    QSet<int> zeroPosition;     // 0, 0 as old recordings hold it
};

int epsgOf(const Line& l)
{
    return (l.latitude < 0 ? 32700 : 32600) + int(std::floor((l.longitude + 180.0) / 6.0)) + 1;
}

// Ping i's position on the grid: the start moved i x spacing along the heading.
void gridPosition(const ProjGrid& utm, const Line& l, int i, double& e, double& n)
{
    utm.forward(l.latitude, l.longitude, e, n);
    const double h = l.heading * kPi / 180.0;
    e += std::sin(h) * i * kSpacing;
    n += std::cos(h) * i * kSpacing;
}

double altitudeOf(const Line& l, int ping)
{
    return l.altitude > 0.0 ? l.altitude + l.climb * ping : 0.0;
}

uint8_t sampleAt(const Line& l, int ping, int row, int channel)
{
    const double slant = row * kReso;
    const double altitude = altitudeOf(l, ping);
    if (altitude > 0.0) {
        if (slant < altitude)
            return 3;
        if (slant < altitude + 0.3)
            return 230;
    }
    if (channel == 1 && ping >= l.targetFrom && ping < l.targetTo) {
        const double ground = std::sqrt(std::max(0.0, slant * slant - altitude * altitude));
        if (std::abs(ground - l.targetRange) <= 0.5)
            return 250;
    }
    return 100;
}

bool writeLine(const QString& path, const Line& l)
{
    const ProjGrid utm(epsgOf(l));
    if (!utm.ok())
        return false;
    QByteArray bytes;
    DbFixture::Frame f;
    f.rows = kRows;
    f.distReso = float(kReso);
    f.maxDist = float(kRows * kReso);
    for (int i = 0; i < l.pings; ++i) {
        f.number = uint32_t(i + 1);
        double e, n, lat, lon;
        gridPosition(utm, l, i, e, n);
        utm.inverse(e, n, lat, lon);
        for (int p = 0; p < DbFixture::packetsOf(f); ++p) {
            ZkSideScanSDK::packageInfo h = DbFixture::headerOf(f, p);
            h.latitude = l.withoutPosition.contains(i) ? std::nan("") : l.zeroPosition.contains(i) ? 0.0 : lat;
            h.longitude = l.withoutPosition.contains(i) ? std::nan("") : l.zeroPosition.contains(i) ? 0.0 : lon;
            h.direction = float(l.heading);
            QByteArray packet(ZkSideScanSDK::packetSize, '\0');
            std::memcpy(packet.data(), &h, sizeof h);
            for (int r = p * f.rowsPerPacket; r < std::min(kRows, (p + 1) * f.rowsPerPacket); ++r)
                for (int c = 0; c < 3; ++c)
                    packet[256 + (r - p * f.rowsPerPacket) * 3 + c] = char(sampleAt(l, i, r, c));
            bytes += packet;
        }
    }
    return DbFixture::writeFile(path, bytes);
}

using GeoTiffRead::Image;
using GeoTiffRead::readImage;

GeoTiffLine::Report exportLine(const QString& db, const QString& tif, bool slant = false, double resolution = 0.1)
{
    GeoTiffLine::Options o;
    o.resolution = resolution;
    o.slantCorrect = slant;
    std::atomic<bool> go{true};
    return GeoTiffLine::run(db, tif, o, go);
}

} // namespace

class TstGeoTiff : public QObject
{
    Q_OBJECT

private slots:
    void placedAndBright_data();
    void placedAndBright();
    void readBackCorners_data();
    void readBackCorners();
    void slantCorrection();
    void pingsWithoutPosition();
    void badInput_data();
    void badInput();
    void commandLine();
    void windowExporter();
    void realXtf();

private:
    QTemporaryDir m_dir;
};

void TstGeoTiff::placedAndBright_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("heading");
    QTest::newRow("north") << 30.5 << 114.3 << 0.0;
    QTest::newRow("north-east") << 30.5 << 114.3 << 45.0;
    QTest::newRow("east, zone edge") << 59.9 << 11.99 << 90.0;
    QTest::newRow("south-south-west, southern") << -33.9 << 18.4 << 200.0;
}

// The image's corners lie within one pixel of the swath's extent, the key names
// the zone, and the bright starboard echo is bright where it was seen and not on
// the port side.
void TstGeoTiff::placedAndBright()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, heading);
    Line l;
    l.latitude = latitude;
    l.longitude = longitude;
    l.heading = heading;
    l.targetFrom = 90;
    l.targetTo = 110;
    l.targetRange = 20.0;
    const QString db = m_dir.filePath("line.DB"), tif = m_dir.filePath("line.tif");
    QVERIFY(writeLine(db, l));
    const GeoTiffLine::Report r = exportLine(db, tif);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.pingsUsed, qint64(l.pings));
    QCOMPARE(r.pingsWithoutPosition, qint64(0));

    Image img;
    QVERIFY(readImage(tif, img));
    QCOMPARE(img.epsg, epsgOf(l));
    QCOMPARE(img.scale[0], 0.1);
    QCOMPARE(img.scale[1], 0.1);
    QCOMPARE(img.channels, 2);

    // The swath: every ping's across-track line out to the last sample each side,
    // and one spacing beyond the last ping's, which is drawn one pixel long.
    const ProjGrid utm(img.epsg);
    QVERIFY(utm.ok());
    const double h = heading * kPi / 180.0;
    const double R = (kRows - 1) * kReso;
    double minE = 1e300, maxE = -1e300, minN = 1e300, maxN = -1e300;
    for (int i : {0, l.pings - 1}) {
        double e, n;
        gridPosition(utm, l, i, e, n);
        for (double side : {-1.0, 1.0}) {
            const double ce = e + side * R * std::cos(h), cn = n - side * R * std::sin(h);
            minE = std::min(minE, ce);
            maxE = std::max(maxE, ce);
            minN = std::min(minN, cn);
            maxN = std::max(maxN, cn);
        }
    }
    const double px = 0.1;
    const double east = img.west + img.width * px, south = img.north - img.height * px;
    QVERIFY2(std::abs(img.west - minE) <= px, qPrintable(QString::number(img.west - minE)));
    QVERIFY2(std::abs(east - maxE) <= px, qPrintable(QString::number(east - maxE)));
    QVERIFY2(std::abs(img.north - maxN) <= px, qPrintable(QString::number(img.north - maxN)));
    QVERIFY2(std::abs(south - minN) <= px, qPrintable(QString::number(south - minN)));

    // The echo 20 m to starboard of ping 100; the same spot to port is plain seabed.
    double e, n;
    gridPosition(utm, l, 100, e, n);
    const auto starboard = img.at(e + 20.0 * std::cos(h), n - 20.0 * std::sin(h));
    const auto port = img.at(e - 20.0 * std::cos(h), n + 20.0 * std::sin(h));
    QCOMPARE(starboard.second, 255);
    QVERIFY2(starboard.first >= 200, qPrintable(QString::number(starboard.first)));
    QCOMPARE(port.second, 255);
    QCOMPARE(port.first, 100);
    // Behind the first ping, outside the swath: transparent or outside the image.
    gridPosition(utm, l, 0, e, n);
    QVERIFY(img.at(e - 5.0 * std::sin(h), n - 5.0 * std::cos(h)).second <= 0);
}

// The first bottom return sits at slant range 6 m, deepening by 5 cm a ping
// (whole samples): drawn as it is, it lies 6 m and more out; with slant
// correction it moves to the track in every ping, the water column is gone.
void TstGeoTiff::readBackCorners_data()
{
    placedAndBright_data();
}

// The map layer's reader puts every corner of a written image where PROJ puts
// the grid corner the writer's keys name, to a centimetre.
void TstGeoTiff::readBackCorners()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, heading);
    Line l;
    l.latitude = latitude;
    l.longitude = longitude;
    l.heading = heading;
    l.pings = 50;
    const QString db = m_dir.filePath("corners.DB"), tif = m_dir.filePath("corners.tif");
    QVERIFY(writeLine(db, l));
    const GeoTiffLine::Report r = exportLine(db, tif, false, 0.5);
    QVERIFY2(r.ok, qPrintable(r.error));

    QString error;
    const GeoTiffImage img = GeoTiffImage::load(tif, &error);
    QVERIFY2(!img.isNull(), qPrintable(error));
    QCOMPARE(img.epsg, epsgOf(l));
    QCOMPARE(img.sourceWidth, r.width);
    QCOMPARE(img.sourceHeight, r.height);
    const ProjGrid utm(epsgOf(l));
    QVERIFY(utm.ok());
    geod_geodesic wgs84;
    geod_init(&wgs84, 6378137.0, 1.0 / 298.257223563);
    const double east = r.west + r.width * r.resolution, south = r.north - r.height * r.resolution;
    const double grid[4][2] = {{r.west, r.north}, {east, r.north}, {east, south}, {r.west, south}};
    for (int c = 0; c < 4; ++c) {
        double lat = 0, lon = 0;
        utm.inverse(grid[c][0], grid[c][1], lat, lon);
        double metres = 0, a1 = 0, a2 = 0;
        geod_inverse(&wgs84, lat, lon, img.corners[c].y(), img.corners[c].x(), &metres, &a1, &a2);
        QVERIFY2(metres < 0.01, qPrintable(QStringLiteral("corner %1: %2 m off").arg(c).arg(metres)));
    }
}

void TstGeoTiff::slantCorrection()
{
    Line l;
    l.altitude = 6.0;
    l.climb = kReso;
    l.heading = 30.0;
    const QString db = m_dir.filePath("water.DB"), plain = m_dir.filePath("plain.tif"),
                  corrected = m_dir.filePath("corrected.tif");
    QVERIFY(writeLine(db, l));
    const GeoTiffLine::Report r0 = exportLine(db, plain);
    QVERIFY2(r0.ok, qPrintable(r0.error));
    const GeoTiffLine::Report r1 = exportLine(db, corrected, true);
    QVERIFY2(r1.ok, qPrintable(r1.error));
    QCOMPARE(r1.bottomNotFound, qint64(0));

    Image a, b;
    QVERIFY(readImage(plain, a));
    QVERIFY(readImage(corrected, b));
    const ProjGrid utm(a.epsg);
    const double h = l.heading * kPi / 180.0;
    for (int ping : {20, 100, 180}) {
        double e, n;
        gridPosition(utm, l, ping, e, n);
        auto brightOut = [&](const Image& img, double side) {   // ground range of the first bright pixel
            for (int k = 0; k < 250; ++k) {
                const double g = k * 0.1;
                if (img.at(e + side * g * std::cos(h), n - side * g * std::sin(h)).first >= 150)
                    return g;
            }
            return -1.0;
        };
        for (double side : {-1.0, 1.0}) {
            const double g0 = brightOut(a, side);
            QVERIFY2(std::abs(g0 - altitudeOf(l, ping)) <= 0.2, qPrintable(QString("ping %1: %2").arg(ping).arg(g0)));
            const double g = brightOut(b, side);
            QVERIFY2(g >= 0.0 && g <= 0.2, qPrintable(QString("ping %1: %2").arg(ping).arg(g)));
        }
    }
}

// Pings stamped NaN or 0,0 (no fix for a while, old recordings) are placed by
// their time between the fixes either side, so a strip along the track is drawn
// without a gap, and 0,0 is never taken for a place.
void TstGeoTiff::pingsWithoutPosition()
{
    Line l;
    l.heading = 120.0;
    for (int i = 50; i < 60; ++i)
        l.withoutPosition << i;
    l.zeroPosition << 0 << 140;
    const QString db = m_dir.filePath("gaps.DB"), tif = m_dir.filePath("gaps.tif");
    QVERIFY(writeLine(db, l));
    const GeoTiffLine::Report r = exportLine(db, tif);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.pingsWithoutPosition, qint64(0));
    QCOMPARE(r.pingsUsed, qint64(l.pings));
    Image img;
    QVERIFY(readImage(tif, img));
    const ProjGrid utm(img.epsg);
    const double h = l.heading * kPi / 180.0;
    double e, n;
    for (int i = 2; i < l.pings - 2; ++i) {
        for (double across : {-25.0, 2.0, 25.0}) {
            for (double along : {0.0, 0.1}) {
                gridPosition(utm, l, i, e, n);
                e += across * std::cos(h) + along * std::sin(h);
                n += -across * std::sin(h) + along * std::cos(h);
                QVERIFY2(img.at(e, n).second == 255, qPrintable(QString("ping %1 across %2").arg(i).arg(across)));
            }
        }
    }
    // The 0,0 pings were not placed at 0,0: the image is no larger than the line.
    QVERIFY(img.width * 0.1 < 80.0 && img.height * 0.1 < 80.0);
}

void TstGeoTiff::badInput_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing.DB" << QByteArray() << "cannot be read";
    QTest::newRow("not a recording") << "noise.DB" << QByteArray(50000, '\x5a') << "no sonar frames";
    QTest::newRow("not an XTF") << "bad.xtf" << QByteArray(2000, '\x01') << "not an XTF file";
    QTest::newRow("short XTF") << "short.xtf" << QByteArray(100, '\0') << "not an XTF file";
    QTest::newRow("wrong suffix") << "line.txt" << QByteArray(100, '\0') << "not a DB or XTF file";
    Line noFix;
    noFix.pings = 20;
    for (int i = 0; i < noFix.pings; ++i)
        noFix.withoutPosition << i;
    QTemporaryDir dir;
    writeLine(dir.filePath("x.DB"), noFix);
    QFile f(dir.filePath("x.DB"));
    f.open(QIODevice::ReadOnly);
    QTest::newRow("no position at all") << "nofix.DB" << f.readAll() << "no ping with a position (20 without";
}

// Nothing is written and the reason says what is wrong.
void TstGeoTiff::badInput()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString in = m_dir.filePath(name), out = m_dir.filePath("bad.tif");
    if (!bytes.isEmpty())
        QVERIFY(DbFixture::writeFile(in, bytes));
    const GeoTiffLine::Report r = exportLine(in, out);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(reason), qPrintable(r.error));
    QVERIFY(!QFile::exists(out));
    QVERIFY(!QFile::exists(out + ".part"));
}

// The subcommand: counts on standard output, usage errors with exit 2.
void TstGeoTiff::commandLine()
{
    Line l;
    l.withoutPosition << 5 << 6 << 7;
    const QString db = m_dir.filePath("cli.DB"), tif = m_dir.filePath("cli.tif");
    QVERIFY(writeLine(db, l));
    CliRun r = runCli({"geotiff", db, "--out", tif, "--resolution", "0.2", "--palette", "3"});
    QCOMPARE(r.rc, 0);
    QVERIFY2(r.out.contains("200 pings used, 0 skipped without position"), qPrintable(r.out));
    QVERIFY(r.out.contains("EPSG:32650"));
    Image img;
    QVERIFY(readImage(tif, img));
    QCOMPARE(img.channels, 4);
    QCOMPARE(img.scale[0], 0.2);

    r = runCli({"geotiff", db, "--out", tif, "--palette", "9"});
    QCOMPARE(r.rc, 2);
    QVERIFY(r.err.contains("--palette must be 0 to 7"));
    r = runCli({"geotiff", db});
    QCOMPARE(r.rc, 2);
    QVERIFY(r.err.contains("--out"));
}

// The window's exporter: file URLs in, ".tif" added to a bare name, the view's
// palette, progress up to exactly 1, one result text; a failure says why.
void TstGeoTiff::windowExporter()
{
    Line l;
    l.withoutPosition << 3;
    const QString db = m_dir.filePath("window.DB");
    QVERIFY(writeLine(db, l));
    GeoTiffExporter exporter;
    QCOMPARE(exporter.fsuggestedName(QUrl::fromLocalFile(db).toString()), QString("window.tif"));
    QSignalSpy finished(&exporter, &GeoTiffExporter::sigexportFinished);
    QSignalSpy progress(&exporter, &GeoTiffExporter::sigexportProgress);
    QVERIFY(exporter.fexport(QUrl::fromLocalFile(db).toString(), QUrl::fromLocalFile(m_dir.filePath("window")).toString(), 5));
    exporter.waitForFinished();
    QCOMPARE(finished.count(), 1);
    QVERIFY(finished[0][0].toBool());
    const QString text = finished[0][1].toString();
    QVERIFY2(text.contains(m_dir.filePath("window.tif")) && text.contains("199") && text.contains("EPSG:32650"),
             qPrintable(text));
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last()[0].toDouble(), 1.0);
    Image img;
    QVERIFY(readImage(m_dir.filePath("window.tif"), img));
    QCOMPARE(img.channels, 4);
    // Plain seabed (100) to port of ping 100, in the view's colours.
    const ProjGrid utm(img.epsg);
    double e, n;
    gridPosition(utm, l, 100, e, n);
    QCOMPARE(img.rgb(e - 20.0, n), ColorTable::table(5)[100] | 0xff000000u);

    QVERIFY(exporter.fexport(m_dir.filePath("absent.DB"), m_dir.filePath("absent.tif"), -1));
    exporter.waitForFinished();
    QCOMPARE(finished.count(), 2);
    QVERIFY(!finished[1][0].toBool());
    QVERIFY2(finished[1][1].toString().contains("cannot be read"), qPrintable(finished[1][1].toString()));
}

// A real XTF line (16-bit samples, one ping without position) off the coast of
// Quebec: read as a stream of XTF records and placed in zone 19N around its own
// first position.
void TstGeoTiff::realXtf()
{
    const QString in = TestSupport::sharedDataDir() + "/xtf/scotsman-iver2.xtf", out = m_dir.filePath("iver.tif");
    QVERIFY(QFileInfo::exists(in));
    const GeoTiffLine::Report r = exportLine(in, out, false, 0.2);
    QVERIFY2(r.ok, qPrintable(r.error));
    // The one ping without a position of its own lies between two that have one.
    QCOMPARE(r.pingsUsed, qint64(461));
    QCOMPARE(r.pingsWithoutPosition, qint64(0));
    Image img;
    QVERIFY(readImage(out, img));
    QCOMPARE(img.epsg, 32619);
    const ProjGrid utm(img.epsg);
    double e, n;
    utm.forward(48.4454500, -68.8279350, e, n);   // the first position
    QVERIFY(e > img.west && e < img.west + img.width * 0.2 && n < img.north && n > img.north - img.height * 0.2);
    int drawn = 0;   // within half a metre of it
    for (double de = -0.5; de <= 0.5; de += 0.2)
        for (double dn = -0.5; dn <= 0.5; dn += 0.2)
            drawn += img.at(e + de, n + dn).second == 255;
    QVERIFY(drawn > 0);

    // Cut off in the middle of a record: what came before is drawn, and the export
    // says where the file ends.
    QFile f(in);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString cut = m_dir.filePath("cut.xtf");
    QVERIFY(DbFixture::writeFile(cut, f.read(f.size() / 2 + 77)));
    const GeoTiffLine::Report c = exportLine(cut, m_dir.filePath("cut.tif"), false, 0.2);
    QVERIFY2(c.ok, qPrintable(c.error));
    QVERIFY2(c.warning.contains("cut short"), qPrintable(c.warning));
    QVERIFY(c.pingsUsed > 100 && c.pingsUsed < 460);
}

QTEST_GUILESS_MAIN(TstGeoTiff)
#include "tst_geotiff.moc"
