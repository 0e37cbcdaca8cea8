// ctest-link: oq_sidescan_cli
// The line image on navigation as the field gives it, checked against PROJ and
// PROJ's geodesic called here: lines along true headings at any latitude and
// across zone and antimeridian put their target bars where the targets are; a
// 1 Hz GPS under 15 pings/s draws every ping; bad fixes leave the image as it
// was; a long gap breaks the line; a ping the grid cannot take moves nobody else;
// the sonar's offsets saved beside a recording, changed after it was made, move
// the image without touching the recording.
#include "CliRun.h"
#include "DbFixture.h"
#include "GeoTiffRead.h"
#include "GeodesicReference.h"
#include "ProjGrid.h"
#include "survey/GeoTiffLine.h"
#include "geo/NavigationSettingsFile.h"
#include "sdk/packageInfo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <functional>

using GeoTiffRead::Image;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRows = 600;        // samples per channel
constexpr double kReso = 0.05;    // m per sample: 29.95 m of range
constexpr int64_t kStartUs = 1'780'000'000'000'000;

using GeodesicReference::LatLon;
using GeodesicReference::destination;

// One ping as recorded: the position stamped into it (the last fix; NaN for
// none), its reception time and what it saw at each ground range per side.
struct Ping {
    LatLon stamp;
    bool positioned = true;
    int64_t timeUs = 0;
    int64_t fixArrivalUs = 0;   // when the stamped fix arrived, as the receiver records it; 0: not recorded
};
using Echo = std::function<uint8_t(int ping, int side, double ground)>;

bool writeDb(const QString& path, const std::vector<Ping>& pings, const Echo& echo)
{
    QByteArray bytes;
    DbFixture::Frame f;
    f.rows = kRows;
    f.distReso = float(kReso);
    f.maxDist = float(kRows * kReso);
    for (size_t i = 0; i < pings.size(); ++i) {
        f.number = uint32_t(i + 1);
        for (int p = 0; p < DbFixture::packetsOf(f); ++p) {
            ZkSideScanSDK::packageInfo h = DbFixture::headerOf(f, p);
            h.latitude = pings[i].positioned ? pings[i].stamp.lat : std::nan("");
            h.longitude = pings[i].positioned ? pings[i].stamp.lon : std::nan("");
            h.direction = 0.0f;   // never the heading: the model takes the track's
            ZkSideScanSDK::setReceptionTimeUs(h, pings[i].timeUs);
            if (pings[i].fixArrivalUs != 0 && pings[i].positioned) {
                ZkSideScanSDK::FixRecord fix;
                fix.arrivalUs = pings[i].fixArrivalUs;
                ZkSideScanSDK::setFixRecord(h, fix);
            }
            QByteArray packet(ZkSideScanSDK::packetSize, '\0');
            std::memcpy(packet.data(), &h, sizeof h);
            for (int r = p * f.rowsPerPacket; r < std::min(kRows, (p + 1) * f.rowsPerPacket); ++r)
                for (int c = 0; c < 3; ++c)
                    packet[256 + (r - p * f.rowsPerPacket) * 3 + c] = char(c < 2 ? echo(int(i), c, r * kReso) : 0);
            bytes += packet;
        }
    }
    return DbFixture::writeFile(path, bytes);
}

// A boat at `speed` (m/s) along the geodesic from `start` at true `heading`,
// pinging at `pingRate`; each ping stamped with the latest fix of a GPS at `fixRate`
// and, with `arrivals`, the time that fix arrived (as today's receiver records it;
// older recordings have none).
std::vector<Ping> survey(LatLon start, double heading, int count, double pingRate, double fixRate,
                         const std::function<void(int, LatLon&)>& damage = {},
                         const std::function<bool(double)>& noFix = {}, double speed = 2.0, bool arrivals = true)
{
    std::vector<Ping> out;
    int fix = -1;
    LatLon last;
    double lastFixTime = -1e9;
    for (int i = 0; i < count; ++i) {
        const double t = i / pingRate;
        const int latest = int(std::floor(t * fixRate + 1e-9));
        if (latest != fix && !(noFix && noFix(latest / fixRate))) {
            fix = latest;
            last = destination(start, heading, speed * fix / fixRate);
            lastFixTime = fix / fixRate;
            if (damage)
                damage(fix, last);
        }
        Ping p;
        p.stamp = last;
        // As the receiver does: no position once the last fix is 5 s old.
        p.positioned = fix >= 0 && t - lastFixTime < 5.0;
        p.timeUs = kStartUs + int64_t(std::llround(t * 1e6));
        if (arrivals && fix >= 0)
            p.fixArrivalUs = kStartUs + int64_t(std::llround(lastFixTime * 1e6));
        out.push_back(p);
    }
    return out;
}

GeoTiffLine::Report exportLine(const QString& db, const QString& tif, double resolution)
{
    GeoTiffLine::Options o;
    o.resolution = resolution;
    std::atomic<bool> go{true};
    return GeoTiffLine::run(db, tif, o, go);
}

// Walks the image from grid point (e, n) along the unit direction (ue, un) from
// `from` to `to` metres and returns the middle of the stretch brighter than
// `threshold` (NaN when none).
double brightMiddle(const Image& img, double e, double n, double ue, double un, double from, double to,
                    int threshold = 175)
{
    double first = NAN, last = NAN;
    for (double s = from; s <= to; s += 0.002) {
        const auto px = img.at(e + ue * s, n + un * s);
        if (px.second == 255 && px.first >= threshold) {
            if (std::isnan(first))
                first = s;
            last = s;
        }
    }
    return (first + last) / 2.0;
}

} // namespace

class TstGeoTiffNavigation : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void oneHertzGps();
    void badFixes_data();
    void badFixes();
    void longGapBreaksTheLine_data();
    void longGapBreaksTheLine();
    void pingOffTheGrid();
    void offsetsChangedAfterRecording();

private:
    QTemporaryDir m_dir;
};

void TstGeoTiffNavigation::placement_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("heading");
    const struct {
        const char* name;
        double lat, lon;
    } places[] = {
        {"30.5N 114.3E", 30.5, 114.3},
        {"60N zone edge", 59.9, 11.99},
        {"34S", -33.9, 18.4},
        {"across 114E zone boundary", 30.5, 113.9998},
        {"across the antimeridian", -17.0, 179.9998},
    };
    for (const auto& p : places)
        for (double h : {0.0, 45.0, 90.0, 200.0})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2 deg").arg(QLatin1String(p.name)).arg(h)))
                << p.lat << p.lon << h;
}

// 200 pings 0.2 m apart on a geodesic at a true heading; pings 90 to 109 see a
// bar 20 m out on both sides. Where the bars are drawn is measured along and
// across the track through the true place of ping 100's targets, worked out on
// the ellipsoid and projected by PROJ: within one pixel (5 cm) both ways.
void TstGeoTiffNavigation::placement()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, heading);
    const LatLon start{latitude, longitude};
    std::vector<Ping> pings;
    for (int i = 0; i < 200; ++i) {
        Ping p;
        p.stamp = destination(start, heading, 0.2 * i);
        p.timeUs = kStartUs + int64_t(i) * 100'000;
        pings.push_back(p);
    }
    const Echo bars = [](int ping, int, double ground) -> uint8_t {
        return ping >= 90 && ping < 110 && std::abs(ground - 20.0) <= 0.25 ? 250 : 100;
    };
    const QString db = m_dir.filePath("place.DB"), tif = m_dir.filePath("place.tif");
    QVERIFY(writeDb(db, pings, bars));
    const GeoTiffLine::Report r = exportLine(db, tif, 0.05);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.pingsUsed, qint64(200));
    Image img;
    QVERIFY(GeoTiffRead::readImage(tif, img));
    const ProjGrid grid(img.epsg);
    QVERIFY(grid.ok());

    double azimuth = 0;
    const LatLon mid = destination(start, heading, 0.2 * 100, &azimuth);
    double pe, pn;
    grid.forward(mid.lat, mid.lon, pe, pn);
    double worst = 0.0;
    QString numbers;
    for (double side : {-1.0, 1.0}) {
        const LatLon target = destination(mid, azimuth + side * 90.0, 20.0);
        double te, tn;
        grid.forward(target.lat, target.lon, te, tn);
        // Across: on the grid line from the ping to its target.
        const double d = std::hypot(te - pe, tn - pn);
        const double ue = (te - pe) / d, un = (tn - pn) / d;
        const double across = brightMiddle(img, pe, pn, ue, un, d - 1.5, d + 1.5) - d;
        // Along: the bar runs from ping 90 to ping 110, 2 m either side of ping 100.
        const double ve = -un * side, vn = ue * side;   // ahead, on the grid
        const double along = brightMiddle(img, te, tn, ve, vn, -3.0, 3.0);
        const double error = std::hypot(across, along);
        numbers += QStringLiteral(" %1: across %2 along %3 m;")
                       .arg(side < 0 ? "port" : "starboard")
                       .arg(across, 0, 'f', 3)
                       .arg(along, 0, 'f', 3);
        worst = std::isfinite(error) ? std::max(worst, error) : 1e9;
    }
    qInfo("%s%s", QTest::currentDataTag(), qPrintable(numbers));
    QVERIFY2(worst <= 0.05, qPrintable(numbers));
}

// 450 pings at 15 a second under a GPS giving a fix a second, every ping stamped
// with the last fix (as older recordings hold it, without fix times): the pings
// alternate bright and dark, and the image along the track shows them all, one
// after the other, not 30 smeared bands.
void TstGeoTiffNavigation::oneHertzGps()
{
    const LatLon start{30.5, 114.3};
    const std::vector<Ping> pings = survey(start, 0.0, 450, 15.0, 1.0, {}, {}, 2.0, false);
    const Echo alternate = [](int ping, int, double) -> uint8_t { return ping % 2 ? 40 : 220; };
    const QString db = m_dir.filePath("1hz.DB"), tif = m_dir.filePath("1hz.tif");
    QVERIFY(writeDb(db, pings, alternate));
    const GeoTiffLine::Report r = exportLine(db, tif, 0.02);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.pingsUsed, qint64(450));
    Image img;
    QVERIFY(GeoTiffRead::readImage(tif, img));
    const ProjGrid grid(img.epsg);
    double e, n;
    grid.forward(start.lat, start.lon, e, n);
    // 10 m to starboard, northwards along the track, 1 cm at a time.
    int changes = 0, last = -1;
    double previousChange = 0.0, longest = 0.0;
    for (double s = 0.0; s < 2.0 * 29.0; s += 0.01) {
        const auto px = img.at(e + 10.0, n + s);
        if (px.second != 255)
            continue;
        const int bright = px.first > 130;
        if (last >= 0 && bright != last) {
            ++changes;
            longest = std::max(longest, s - previousChange);
            previousChange = s;
        }
        last = bright;
    }
    // 2 m/s over 15 pings: 0.133 m a ping, no band much longer than a ping.
    QVERIFY2(changes >= 420, qPrintable(QString::number(changes)));
    QVERIFY2(longest < 0.25, qPrintable(QString::number(longest)));
}

void TstGeoTiffNavigation::badFixes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("rejected");
    QTest::newRow("100 m spike") << 1 << 1;
    QTest::newRow("1 km jump for 2 s") << 2 << 2;
    QTest::newRow("longitude sign flipped") << 3 << 1;
}

// The same line with one bad fix (or two): the bad ones are rejected and counted,
// and the image is the clean line's, to the pixel in size.
void TstGeoTiffNavigation::badFixes()
{
    QFETCH(int, kind);
    QFETCH(int, rejected);
    const LatLon start{30.5, 114.3};
    const Echo flat = [](int, int, double) -> uint8_t { return 120; };
    auto damage = [kind](int fix, LatLon& p) {
        if (kind == 1 && fix == 10)
            p = destination(p, 90.0, 100.0);
        if (kind == 2 && (fix == 10 || fix == 11))
            p = destination(p, 270.0, 1000.0);
        if (kind == 3 && fix == 10)
            p.lon = -p.lon;
    };
    const QString clean = m_dir.filePath("clean.DB"), bad = m_dir.filePath("bad.DB");
    QVERIFY(writeDb(clean, survey(start, 45.0, 300, 15.0, 1.0), flat));
    QVERIFY(writeDb(bad, survey(start, 45.0, 300, 15.0, 1.0, damage), flat));
    const GeoTiffLine::Report a = exportLine(clean, m_dir.filePath("clean.tif"), 0.1);
    const GeoTiffLine::Report b = exportLine(bad, m_dir.filePath("bad.tif"), 0.1);
    QVERIFY2(a.ok && b.ok, qPrintable(a.error + b.error));
    QCOMPARE(a.fixesRejected, qint64(0));
    QCOMPARE(b.fixesRejected, qint64(rejected));
    QCOMPARE(b.width, a.width);
    QCOMPARE(b.height, a.height);
    QCOMPARE(b.west, a.west);
    QCOMPARE(b.north, a.north);
    QCOMPARE(b.pingsUsed, a.pingsUsed);
    QCOMPARE(b.lineBreaks, qint64(0));
}

void TstGeoTiffNavigation::longGapBreaksTheLine_data()
{
    QTest::addColumn<double>("speed");
    QTest::newRow("2 m/s: 120 m without a fix") << 2.0;
    QTest::newRow("drifting at 0.1 m/s: 6 m") << 0.1;
}

// No fix for 60 s in a 100 s line: the line stops 2 s after the last fix and
// starts again at the next; nothing is drawn between, even where the boat has
// hardly moved.
void TstGeoTiffNavigation::longGapBreaksTheLine()
{
    QFETCH(double, speed);
    const LatLon start{30.5, 114.3};
    const auto noFix = [](double t) { return t > 20.5 && t < 80.5; };
    const Echo flat = [](int, int, double) -> uint8_t { return 120; };
    const QString db = m_dir.filePath("gap.DB"), tif = m_dir.filePath("gap.tif");
    QVERIFY(writeDb(db, survey(start, 0.0, 1500, 15.0, 1.0, {}, noFix, speed), flat));
    const GeoTiffLine::Report r = exportLine(db, tif, 0.05);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.lineBreaks, qint64(1));
    QVERIFY(r.pingsWithoutPosition > 0);
    Image img;
    QVERIFY(GeoTiffRead::readImage(tif, img));
    const ProjGrid grid(img.epsg);
    for (double t : {10.0, 21.5, 30.0, 50.0, 70.0, 82.0, 90.0}) {
        // 5 m to starboard of where the boat was.
        const LatLon at = destination(destination(start, 0.0, speed * t), 90.0, 5.0);
        double e, n;
        grid.forward(at.lat, at.lon, e, n);
        const bool drawn = img.at(e, n).second == 255;
        QVERIFY2(drawn == (t < 22.0 || t > 80.0), qPrintable(QString::number(t)));
    }
}

// A stretch of pings 10 days away at a longitude the line's UTM zone cannot
// project: those pings are left out and counted, and the pings after them are
// drawn where they are, not on their neighbours' places.
void TstGeoTiffNavigation::pingOffTheGrid()
{
    const LatLon start{0.5, 114.3};
    const int64_t tenDays = int64_t(10) * 86400 * 1'000'000;
    std::vector<Ping> pings;
    for (int i = 0; i < 300; ++i) {
        Ping p;
        int64_t offset = 0;
        if (i >= 100 && i < 105)
            offset = tenDays;         // far away: lon 19, 95 degrees from zone 50's meridian
        else if (i >= 105)
            offset = 2 * tenDays;     // back on the line
        p.timeUs = kStartUs + int64_t(i) * 100'000 + offset;
        p.stamp = i >= 100 && i < 105 ? destination({0.5, 19.0}, 0.0, 0.2 * i) : destination(start, 0.0, 0.2 * i);
        pings.push_back(p);
    }
    // Ping 200 and its neighbours see a bar 20 m to starboard.
    const Echo bar = [](int ping, int side, double ground) -> uint8_t {
        return side == 1 && ping >= 195 && ping < 205 && std::abs(ground - 20.0) <= 0.25 ? 250 : 100;
    };
    const QString db = m_dir.filePath("offgrid.DB"), tif = m_dir.filePath("offgrid.tif");
    QVERIFY(writeDb(db, pings, bar));
    const GeoTiffLine::Report r = exportLine(db, tif, 0.05);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.pingsUnusable, qint64(5));
    QCOMPARE(r.pingsUsed, qint64(295));
    Image img;
    QVERIFY(GeoTiffRead::readImage(tif, img));
    const ProjGrid grid(img.epsg);
    double azimuth = 0;
    const LatLon mid = destination(start, 0.0, 0.2 * 200, &azimuth);
    const LatLon target = destination(mid, azimuth + 90.0, 20.0);
    double e, n;
    grid.forward(target.lat, target.lon, e, n);
    const double along = brightMiddle(img, e, n, 0.0, 1.0, -2.0, 2.0);
    QVERIFY2(std::abs(along) <= 0.05, qPrintable(QString::number(along)));
}

// A line north with a bar 20 m to starboard of the antenna's track. Saved with
// the recording afterwards, "the sonar is 3 m to starboard and 4 m astern of the
// antenna" moves the bar to 23 m and 4 m back; the command line's --starboard
// overrides the file; the recording's bytes never change.
void TstGeoTiffNavigation::offsetsChangedAfterRecording()
{
    const LatLon start{30.5, 114.3};
    const Echo bar = [](int ping, int side, double ground) -> uint8_t {
        return side == 1 && ping >= 90 && ping < 110 && std::abs(ground - 20.0) <= 0.25 ? 250 : 100;
    };
    QDir().mkpath(m_dir.filePath("offsets"));
    const QString db = m_dir.filePath("offsets/line.DB"), tif = m_dir.filePath("offsets/line.tif");
    QVERIFY(writeDb(db, survey(start, 0.0, 200, 10.0, 10.0), bar));
    auto digest = [&db] {
        QFile f(db);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
    };
    const QByteArray before = digest();
    // Where the bar is: across from the antenna's track at ping 100, and along.
    // `behind`: where the bar is expected along the track, m behind ping 100.
    auto measure = [&](const QStringList& options, double behind, double& across, double& along) {
        const CliRun r = runCli(QStringList{"geotiff", db, "--out", tif, "--resolution", "0.05"} + options);
        QVERIFY2(r.rc == 0, qPrintable(r.err));
        Image img;
        QVERIFY(GeoTiffRead::readImage(tif, img));
        const ProjGrid grid(img.epsg);
        double azimuth = 0;
        const LatLon mid = destination(start, 0.0, 2.0 * 10.0, &azimuth);
        double pe, pn, te, tn;
        grid.forward(mid.lat, mid.lon, pe, pn);
        const LatLon east = destination(mid, azimuth + 90.0, 20.0);
        grid.forward(east.lat, east.lon, te, tn);
        const double ue = (te - pe) / 20.0, un = (tn - pn) / 20.0;
        across = brightMiddle(img, pe + un * behind, pn - ue * behind, ue, un, 10.0, 29.0);
        const double ae = pe + ue * across, an = pn + un * across;
        along = brightMiddle(img, ae, an, -un, ue, -8.0, 8.0);
    };
    double across = 0, along = 0;
    measure({}, 0.0, across, along);
    QVERIFY2(std::abs(across - 20.0) <= 0.05 && std::abs(along) <= 0.05, qPrintable(QStringLiteral("%1 %2").arg(across).arg(along)));

    NavigationSettings s;
    s.starboard = 3.0;
    s.forward = -4.0;
    QVERIFY(NavigationSettingsFile::save(db, s));
    QVERIFY(QFile::exists(m_dir.filePath("offsets/line.nav.ini")));
    measure({}, 4.0, across, along);
    QVERIFY2(std::abs(across - 23.0) <= 0.05 && std::abs(along + 4.0) <= 0.05,
             qPrintable(QStringLiteral("%1 %2").arg(across).arg(along)));
    measure({"--starboard", "0"}, 4.0, across, along);
    QVERIFY2(std::abs(across - 20.0) <= 0.05 && std::abs(along + 4.0) <= 0.05,
             qPrintable(QStringLiteral("%1 %2").arg(across).arg(along)));
    QCOMPARE(digest(), before);

    const CliRun bad = runCli({"geotiff", db, "--out", tif, "--forward", "north"});
    QCOMPARE(bad.rc, 2);
    QVERIFY2(bad.err.contains("--forward must be a number"), qPrintable(bad.err));
}

QTEST_GUILESS_MAIN(TstGeoTiffNavigation)
#include "tst_geotiff_navigation.moc"
