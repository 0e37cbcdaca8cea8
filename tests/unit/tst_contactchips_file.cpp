// ctest-link: oq_sidescan_cli
// Image chips drawn from a recording: a DB line made in code with a bright bar on
// the seabed, positions worked out on the ellipsoid by PROJ's geodesic; the chip
// of a contact on the bar shows the bar at its centre, the seabed and the water
// column where the geometry puts them, through ContactChipFile and through
// `sidescan-cli chips`.
#include "CliRun.h"
#include "DbFixture.h"
#include "GeodesicReference.h"
#include "TestSupport.h"
#include "showClass/PoiFile.h"
#include "survey/ContactChipFile.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <cstring>

namespace {

constexpr int kRows = 600;
constexpr double kReso = 0.05;
constexpr double kSpacing = 0.1;
constexpr double kHeading = 60.0;
constexpr double kAltitude = 4.0;
constexpr double kBarRange = 10.0;
constexpr int kPings = 300;
constexpr int kBarFrom = 140, kBarTo = 160;   // pings that see the bar: 2 m along the track
constexpr int64_t kStartUs = 1767430000000000;
const GeodesicReference::LatLon kStart{30.5, 114.3};

GeodesicReference::LatLon pingAt(int i) { return GeodesicReference::destination(kStart, kHeading, i * kSpacing); }
int64_t timeOf(int i) { return kStartUs + int64_t(i) * 100000; }

// Ground `across` m to starboard of ping i.
GeodesicReference::LatLon besidePing(double i, double across)
{
    double arrival = kHeading;
    const GeodesicReference::LatLon p = GeodesicReference::destination(kStart, kHeading, i * kSpacing, &arrival);
    return GeodesicReference::destination(p, arrival + 90.0, across);
}

uint8_t sampleAt(int ping, int row, int channel)
{
    const double slant = row * kReso;
    if (slant < kAltitude)
        return 3;
    if (slant < kAltitude + 0.3)
        return 230;
    const double ground = std::sqrt(slant * slant - kAltitude * kAltitude);
    if (channel == 1 && ping >= kBarFrom && ping < kBarTo && std::abs(ground - kBarRange) <= 0.25)
        return 250;
    return channel == 0 ? 60 : 120;
}

bool writeLine(const QString& path)
{
    QByteArray bytes;
    DbFixture::Frame f;
    f.rows = kRows;
    f.distReso = float(kReso);
    f.maxDist = float(kRows * kReso);
    for (int i = 0; i < kPings; ++i) {
        f.number = uint32_t(i + 1);
        f.receptionUs = timeOf(i);
        const GeodesicReference::LatLon at = pingAt(i);
        for (int p = 0; p < DbFixture::packetsOf(f); ++p) {
            ZkSideScanSDK::packageInfo h = DbFixture::headerOf(f, p);
            h.latitude = at.lat;
            h.longitude = at.lon;
            h.direction = float(kHeading);
            QByteArray packet(ZkSideScanSDK::packetSize, '\0');
            std::memcpy(packet.data(), &h, sizeof h);
            for (int r = p * f.rowsPerPacket; r < std::min(kRows, (p + 1) * f.rowsPerPacket); ++r)
                for (int c = 0; c < 3; ++c)
                    packet[256 + (r - p * f.rowsPerPacket) * 3 + c] = char(sampleAt(i, r, c));
            bytes += packet;
        }
    }
    return DbFixture::writeFile(path, bytes);
}

int pixel(const ContactChip::Chip& chip, int x, int y) { return chip.pixels[size_t(y) * size_t(chip.width) + size_t(x)]; }

} // namespace

class TstContactChipsFile : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_line;

private slots:
    void initTestCase()
    {
        m_line = m_dir.filePath(QStringLiteral("line.DB"));
        QVERIFY(writeLine(m_line));
    }

    void chipFromTheRecording()
    {
        const GeodesicReference::LatLon bar = besidePing(149.5, kBarRange);
        ContactChip::Options options;
        options.width = options.height = 600;   // 30 m: the track and the port side in view
        options.orientation = ContactChip::Orientation::AlongTrack;
        const ContactChipFile::Result r = ContactChipFile::render(
            m_line, NavigationSettings{},
            {{bar.lat, bar.lon, timeOf(150)}, {bar.lat, bar.lon, timeOf(150) + 1200000000}}, options);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.chips.size(), size_t(2));
        const ContactChip::Chip& chip = r.chips[0];
        QVERIFY(!chip.empty());
        QVERIFY(r.pings[0] > 200);
        // Along-track: the track runs up the chip 10 m (200 pixels) left of the bar.
        for (int dy : {-16, 0, 16})   // within the bar's 2 m
            QCOMPARE(pixel(chip, 300, 300 + dy), 250);
        QCOMPARE(pixel(chip, 300, 300 - 30), 120);    // 1.5 m ahead: past its end
        QCOMPARE(pixel(chip, 300 - 20, 300), 120);    // 1 m towards the track
        QCOMPARE(pixel(chip, 300 - 200 - 40, 300), 60);   // 2 m to port of the track
        // The chip's up is the line's heading on the grid (its convergence is a degree or two here).
        QVERIFY2(std::abs(chip.heading - kHeading) < 3.0, qPrintable(QString::number(chip.heading)));
        // Twenty minutes after the line ran there: no ping of it is the contact's.
        QVERIFY(r.chips[1].empty());
        QCOMPARE(r.pings[1], 0);
    }

    // A real survey over a wreck from other software (16-bit XTF, positions and
    // heading in the sensor fields): the chip around the wreck is drawn from every
    // ping that passes it, the whole chip covered, the hull's echo and its shadow
    // in it, and along-track its up is the line's heading.
    void realXtf()
    {
        const QString xtf = TestSupport::sharedDataDir() + QStringLiteral("/xtf/scotsman-iver2.xtf");
        QVERIFY2(QFile::exists(xtf), qPrintable(xtf));
        ContactChip::Options options;
        options.orientation = ContactChip::Orientation::AlongTrack;
        // The wreck's middle, read off the line's GeoTIFF.
        const ContactChipFile::Result r = ContactChipFile::render(xtf, NavigationSettings{}, {{48.44573, -68.82807, 0}},
                                                                  options);
        QVERIFY2(r.ok, qPrintable(r.error));
        const ContactChip::Chip& chip = r.chips[0];
        QVERIFY2(r.pings[0] > 300, qPrintable(QString::number(r.pings[0])));
        QCOMPARE(chip.coveredPixels, 400 * 400);
        int shadow = 0, echo = 0;
        for (uint8_t v : chip.pixels) {
            shadow += v < 25;
            echo += v > 180;
        }
        QVERIFY2(shadow > 400 * 40 && echo > 400 * 8, qPrintable(QStringLiteral("%1 %2").arg(shadow).arg(echo)));
        // The line runs north-north-west (the sonar's own heading, less the convergence).
        QVERIFY2(std::abs(chip.heading + 14.4) < 3.0, qPrintable(QString::number(chip.heading)));
    }

    void commandLine()
    {
        const GeodesicReference::LatLon bar = besidePing(149.5, kBarRange);
        PoiRecord a;
        a.id = 1;
        a.latitude = bar.lat;
        a.longitude = bar.lon;
        a.markedMs = timeOf(150) / 1000;
        a.line = QStringLiteral("live LINE.db");   // the recording part, any case
        a.length = 2.0;
        PoiRecord b = a;
        b.id = 2;
        b.line = QStringLiteral("other.DB");   // none of the recordings given
        const QString in = m_dir.filePath(QStringLiteral("in.POI"));
        const QString out = m_dir.filePath(QStringLiteral("out.POI"));
        QVERIFY(PoiFile::write({a, b}, in));
        // Refused before anything is read: the output is an input.
        CliRun run = runCli({"chips", in, m_line, "--out", in});
        QCOMPARE(run.rc, 2);
        run = runCli({"chips", in, m_line, m_dir.filePath(QStringLiteral("second.DB")), "--out", out, "--along-track",
                      "--scale", "0.1", "--size", "128"});
        QVERIFY2(run.rc == 0, qPrintable(run.err + run.out));
        QVERIFY2(run.out.contains(QStringLiteral("point 2: its line other.DB is none of the recordings")),
                 qPrintable(run.out));
        QList<PoiRecord> back;
        QVERIFY(PoiFile::read(out, back));
        QCOMPARE(back.size(), 2);
        QVERIFY(back[0].hasChip());
        QCOMPARE(back[0].chipWidth, 128);
        QCOMPARE(back[0].chipScale, 0.1);
        QCOMPARE(back[0].chipOrientation, PoiRecord::AlongTrack);
        QCOMPARE(uint8_t(back[0].chip[64 * 128 + 64]), uint8_t(250));
        QCOMPARE(back[0].length, 2.0);   // the rest as it was
        QVERIFY(!back[1].hasChip());
        // A recording that is not one: the reason, and nothing written.
        QVERIFY(DbFixture::writeFile(m_dir.filePath(QStringLiteral("junk.DB")), QByteArray(5000, 'x')));
        run = runCli({"chips", in, m_dir.filePath(QStringLiteral("junk.DB")), "--out", m_dir.filePath("never.POI")});
        QCOMPARE(run.rc, 1);
        QVERIFY(!QFileInfo::exists(m_dir.filePath("never.POI")));
    }
};

QTEST_GUILESS_MAIN(TstContactChipsFile)
#include "tst_contactchips_file.moc"
