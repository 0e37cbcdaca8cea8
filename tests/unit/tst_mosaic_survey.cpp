// ctest-link: oq_sonar_sim
// A survey of the simulator's world through the file feeder and the mosaic: two
// lines 40 m apart over a uniform seabed with the wreck between them, each
// recorded as a DB file of the simulator's own frames, stamped with the
// vessel's position and reception time as the receiver stamps them. The files
// become separate lines, the overlap is counted twice, the grid is the zone of
// the survey's centre (across zone edges and the antimeridian), and the wreck
// lies within 1 m of the simulator's truth in the mosaic of every line that
// passes it (the truth's latitude and longitude taken to the grid by PROJ, not
// by the code under test).
#include "ProjGrid.h"
#include "SimFrameStream.h"
#include "SimObject.h"
#include "SimVesselTrack.h"
#include "processClass/RowFromHeader.h"
#include "sdk/packageInfo.h"
#include "survey/MosaicEngine.h"
#include "survey/MosaicSource.h"
#include "survey/TurnSplitter.h"

#include <QFile>
#include <algorithm>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

constexpr double kPeriod = 0.1;    // s between pings
constexpr double kRange = 50.0;

sim::SimVesselTrack::Config track(double latitude = 30.5, double longitude = 114.3, double length = 140.0)
{
    sim::SimVesselTrack::Config c;
    c.originLatitude = latitude;
    c.originLongitude = longitude;
    c.lineLength = length;
    c.lineSpacing = 40.0;
    c.speed = 2.0;
    return c;
}

sim::FrameStreamOptions streamOptions(const sim::SimVesselTrack::Config& where)
{
    sim::FrameStreamOptions o;
    o.dataHeight = 1000;           // 0.05 m per sample
    o.track = where;
    o.epoch = std::chrono::system_clock::time_point(std::chrono::seconds(1798000000));
    o.seabed.kind = sim::SimSeabed::Kind::Uniform;
    o.seabed.wreck = false;
    o.seabed.objects = {sim::SimObject::defaultWreck()};
    return o;
}

// Writes the pings of line `line` (0 or 1; the turn between is left out) as a DB;
// line -1: both lines and the turn between them, as one recording.
bool writeLine(const QString& path, int line, const sim::SimVesselTrack::Config& where = track())
{
    sim::SimDeviceState state;
    const sim::FrameStreamOptions o = streamOptions(where);
    const sim::SimFrameStream stream(state, o);
    const sim::SimVesselTrack vessel(*o.track);
    sim::SonarSettings s;
    s.range = float(kRange);
    s.period = float(kPeriod);
    const double length = o.track->lineLength, turn = 3.14159265358979 * o.track->lineSpacing / 2.0;
    const double from = line == 1 ? length + turn : 0.0, to = line < 0 ? 2.0 * length + turn : from + length;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const size_t psize = size_t(ZkSideScanSDK::packetSize);
    for (uint32_t n = 1;; ++n) {
        const double t = n * kPeriod;
        const double along = t * o.track->speed;
        if (along > to)
            break;
        if (along < from)
            continue;
        const auto when = o.epoch + std::chrono::microseconds(int64_t(t * 1e6));
        std::vector<uint8_t> frame = stream.buildFrame(n, s, stream.poseAt(when, n, kRange));
        const sim::SimVesselTrack::State at = vessel.at(t);
        for (size_t k = 0; k + psize <= frame.size(); k += psize) {
            ZkSideScanSDK::packageInfo h;
            std::memcpy(&h, frame.data() + k, sizeof h);
            h.latitude = at.latitude;
            h.longitude = at.longitude;
            h.speed = float(at.speed);
            ZkSideScanSDK::setReceptionTimeUs(
                h, std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count());
            std::memcpy(frame.data() + k, &h, sizeof h);
        }
        if (f.write(reinterpret_cast<const char*>(frame.data()), qint64(frame.size())) != qint64(frame.size()))
            return false;
    }
    return true;
}

MosaicOptions mosaicOptions(int epsg)
{
    MosaicOptions m;
    m.resolution = 0.1;
    m.epsg = epsg;
    m.cacheTiles = 64;
    return m;
}

} // namespace

class TestMosaicSurvey : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void filesBecomeLinesOfOneMosaic();
    void turnsCutLines_data();
    void turnsCutLines();
    void legsOfOneRecordingAreLines();
    void seamsOnTheUniformSeabed();
    void wreckWhereTheTruthIs_data();
    void wreckWhereTheTruthIs();
    void zoneOfTheSurveyCentre_data();
    void zoneOfTheSurveyCentre();

private:
    QTemporaryDir m_dir;
    QString m_lines[2];
};

void TestMosaicSurvey::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (int l = 0; l < 2; ++l) {
        m_lines[l] = m_dir.filePath(QStringLiteral("line%1.DB").arg(l + 1));
        QVERIFY(writeLine(m_lines[l], l));
    }
}

void TestMosaicSurvey::filesBecomeLinesOfOneMosaic()
{
    MosaicSource source({});
    MosaicEngine early(mosaicOptions(0));
    const std::atomic<bool> going{true};
    QVERIFY(!source.feed(early, going));   // nothing added yet: no grid
    QVERIFY(!source.error().isEmpty());
    QVERIFY(source.addFile(m_lines[0]));
    QVERIFY(source.addFile(m_lines[1]));
    QVERIFY(!source.addFile(m_dir.filePath(QStringLiteral("missing.DB"))));
    QCOMPARE(source.reports().size(), size_t(3));
    QVERIFY(!source.reports()[2].error.isEmpty());
    QCOMPARE(source.epsg(), 32650);   // 114.3 E
    MosaicEngine engine(mosaicOptions(source.epsg()));
    const std::atomic<bool> go{true};
    QVERIFY(source.feed(engine, go));
    QVERIFY(source.error().isEmpty());
    const auto& r = source.reports();
    QCOMPARE(r[0].firstLine, 0);
    QCOMPARE(r[1].firstLine, r[0].firstLine + r[0].lines);
    for (int l = 0; l < 2; ++l) {
        QVERIFY2(r[l].pingsUsed >= 690, qPrintable(QString::number(r[l].pingsUsed)));
        QCOMPARE(r[l].pingsWithoutPosition, qint64(0));
        QCOMPARE(r[l].bottomNotFound, qint64(0));
    }

    // The lines' swaths (some 49 m of ground each side) overlap between them:
    // counted twice there, once outside, nothing beyond.
    ProjGrid grid(32650);
    double e0, n0;
    grid.forward(track().originLatitude, track().originLongitude, e0, n0);
    const auto countAt = [&](double east, double north) {
        uint8_t c = 0;
        const double r = engine.resolution();
        engine.read(int64_t(std::floor((e0 + east) / r)), int64_t(std::floor(-(n0 + north) / r)), 1, 1, nullptr,
                    nullptr, &c);
        return int(c);
    };
    QCOMPARE(countAt(12.0, 100.0), 2);
    QCOMPARE(countAt(-30.0, 100.0), 1);
    QCOMPARE(countAt(70.0, 100.0), 1);
    QCOMPARE(countAt(-60.0, 100.0), 0);

    // Stopped before the first ping: told so.
    MosaicEngine stopped(mosaicOptions(source.epsg()));
    const std::atomic<bool> stop{false};
    QVERIFY(!source.feed(stopped, stop));
    QCOMPARE(source.error(), QStringLiteral("stopped"));
}

void TestMosaicSurvey::turnsCutLines_data()
{
    QTest::addColumn<QList<double>>("headings");
    QTest::addColumn<int>("cuts");
    QTest::newRow("compass jitter across north") << QList<double>{358, 3, 355, 6, 359, 1, 352, 8, 0} << 0;
    QTest::newRow("weaving 60 degrees either way") << QList<double>{0, 30, 60, 30, 0, 330, 300, 330, 0, 60} << 0;
    QTest::newRow("half circle to starboard") << QList<double>{30, 60, 90, 120, 150, 180, 210} << 1;
    QTest::newRow("half circle to port across north") << QList<double>{100, 60, 20, 340, 300, 280} << 1;
    QTest::newRow("half circle overshooting") << QList<double>{0, 40, 80, 120, 160, 200, 205, 200, 200} << 1;
    QTest::newRow("box corners") << QList<double>{0, 0, 45, 90, 90, 90, 135, 180, 180, 225, 270} << 3;
    QTest::newRow("circle going on") << QList<double>{0, 45, 90, 135, 180, 225, 270, 315, 0, 45} << 1;
    QTest::newRow("unknown headings") << QList<double>{0, qQNaN(), 90, qQNaN(), 180} << 1;
}

void TestMosaicSurvey::turnsCutLines()
{
    QFETCH(QList<double>, headings);
    QFETCH(int, cuts);
    TurnSplitter turns;
    int n = 0;
    for (double h : headings)
        n += turns.turned(h) ? 1 : 0;
    QCOMPARE(n, cuts);
}

// A lawnmower recorded in one file: its two legs are two lines, so the ground
// both passed is covered twice, as when each leg is a file of its own.
void TestMosaicSurvey::legsOfOneRecordingAreLines()
{
    const QString path = m_dir.filePath(QStringLiteral("both.DB"));
    QVERIFY(writeLine(path, -1));
    MosaicSource source({});
    QVERIFY(source.addFile(path));
    MosaicEngine engine(mosaicOptions(source.epsg()));
    const std::atomic<bool> go{true};
    QVERIFY(source.feed(engine, go));
    QCOMPARE(source.reports()[0].lines, 2);
    ProjGrid grid(32650);
    double e0, n0;
    grid.forward(track().originLatitude, track().originLongitude, e0, n0);
    uint8_t c = 0;
    const double r = engine.resolution();
    engine.read(int64_t(std::floor((e0 + 12.0) / r)), int64_t(std::floor(-(n0 + 100.0) / r)), 1, 1, nullptr, nullptr, &c);
    QCOMPARE(int(c), 2);
}

// The simulator's two lines over its uniform seabed (level falling with range):
// normalised, the mean level of 1 m bins across both swaths stays within 1 dB of
// their median from 5 m off either nadir to the far range, the seam between the
// lines included; without normalisation the fall-off shows.
void TestMosaicSurvey::seamsOnTheUniformSeabed()
{
    double worst[2] = {0.0, 0.0};
    for (int normalise = 0; normalise < 2; ++normalise) {
        MosaicSource source({});
        QVERIFY(source.addFile(m_lines[0]));
        QVERIFY(source.addFile(m_lines[1]));
        MosaicOptions o = mosaicOptions(source.epsg());
        o.normalize = normalise == 1;
        MosaicEngine engine(o);
        const std::atomic<bool> go{true};
        QVERIFY(source.feed(engine, go));
        ProjGrid grid(32650);
        double e0, n0;
        grid.forward(track().originLatitude, track().originLongitude, e0, n0);
        const double r = engine.resolution();
        // Rows 100 to 130 m up the lines, well away from the wreck (57 m).
        const int64_t y0 = int64_t(std::floor(-(n0 + 130.0) / r)), rows = int64_t(30.0 / r);
        std::vector<double> means;
        for (int bin = -47; bin < 87; ++bin) {
            if (std::abs(bin + 0.5) < 5.0 || std::abs(bin + 0.5 - 40.0) < 5.0)
                continue;   // within 5 m of a nadir
            const int64_t x0 = int64_t(std::floor((e0 + bin) / r)), cols = int64_t(1.0 / r);
            std::vector<uint8_t> grey(size_t(cols * rows)), alpha(grey.size());
            QVERIFY(engine.read(x0, y0, int(cols), int(rows), grey.data(), alpha.data(), nullptr));
            double sum = 0.0;
            int n = 0;
            for (size_t k = 0; k < grey.size(); ++k)
                if (alpha[k]) {
                    sum += grey[k];
                    ++n;
                }
            QVERIFY2(n > int(grey.size()) / 2, qPrintable(QStringLiteral("bin %1 m east mostly empty").arg(bin)));
            means.push_back(sum / n);
        }
        std::vector<double> sorted = means;
        std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
        const double median = sorted[sorted.size() / 2];
        for (double m : means)
            worst[normalise] = std::max(worst[normalise], std::abs(20.0 * std::log10(m / median)));
    }
    qInfo("1 m bins across two simulated lines: %.2f dB from their median normalised, %.2f dB without",
          worst[1], worst[0]);
    QVERIFY2(worst[1] <= 1.0, qPrintable(QStringLiteral("normalised bins stray %1 dB").arg(worst[1])));
    QVERIFY2(worst[0] > 2.0, qPrintable(QStringLiteral("without normalisation only %1 dB").arg(worst[0])));
}

void TestMosaicSurvey::wreckWhereTheTruthIs_data()
{
    QTest::addColumn<int>("line");
    QTest::newRow("line 1 (wreck to starboard)") << 0;
    QTest::newRow("line 2 (wreck to starboard, running south)") << 1;
}

void TestMosaicSurvey::wreckWhereTheTruthIs()
{
    QFETCH(int, line);
    MosaicSource source({});
    QVERIFY(source.addFile(m_lines[line]));
    MosaicEngine engine(mosaicOptions(source.epsg()));
    const std::atomic<bool> go{true};
    QVERIFY(source.feed(engine, go));

    // The truth: the wreck's centre in degrees, as the simulator's truth file has it.
    const sim::SimObject wreck = sim::SimObject::defaultWreck();
    const QStringList truth = QString::fromStdString(wreck.truthLine(track().originLatitude, track().originLongitude))
                                  .trimmed()
                                  .split(QLatin1Char(','));
    ProjGrid grid(source.epsg());
    double te, tn;
    grid.forward(truth[1].toDouble(), truth[2].toDouble(), te, tn);

    // The wreck's echo: pixels much brighter than the seabed around it, within
    // 25 m of where it belongs; their centroid is its place in the mosaic.
    const double r = engine.resolution();
    const int half = int(25.0 / r);
    const int64_t cx = int64_t(std::floor(te / r)), cy = int64_t(std::floor(-tn / r));
    std::vector<uint8_t> grey(size_t(2 * half) * size_t(2 * half)), alpha(grey.size());
    QVERIFY(engine.read(cx - half, cy - half, 2 * half, 2 * half, grey.data(), alpha.data(), nullptr));
    std::vector<uint8_t> painted;
    for (size_t i = 0; i < grey.size(); ++i)
        if (alpha[i])
            painted.push_back(grey[i]);
    QVERIFY(painted.size() > grey.size() / 2);
    std::nth_element(painted.begin(), painted.begin() + painted.size() / 2, painted.end());
    const double seabed = painted[painted.size() / 2];
    // The echo is striped (the hull's planks), so each row counts from its first
    // bright pixel to its last: the outline, not the stripes, gives the place.
    double se = 0, sn = 0, w = 0;
    for (int y = 0; y < 2 * half; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < 2 * half; ++x) {
            const size_t i = size_t(y) * size_t(2 * half) + size_t(x);
            if (alpha[i] && grey[i] > 1.4 * seabed) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first < 0)
            continue;
        const double n = double(last - first + 1);
        se += n * (double(cx - half) + (first + last) / 2.0 + 0.5) * r;
        sn += n * -(double(cy - half + y) + 0.5) * r;
        w += n;
    }
    QVERIFY2(w > 1000, qPrintable(QStringLiteral("%1 bright pixels over a seabed of %2").arg(w).arg(seabed)));
    const double de = se / w - te, dn = sn / w - tn;
    qInfo("line %d: the wreck's echo lies %.2f m east, %.2f m north of the truth (%g pixels)", line + 1, de, dn, w);
    QVERIFY2(std::hypot(de, dn) < 1.0, qPrintable(QStringLiteral("%1 m east, %2 m north of the truth").arg(de).arg(dn)));
}

// Two short lines far apart: the grid is the zone of the centre of both, not
// the zone of either file, across the antimeridian too.
void TestMosaicSurvey::zoneOfTheSurveyCentre_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::addColumn<int>("epsg");
    QTest::newRow("first in zone 49, centre in 50") << 30.5 << 113.95 << 114.3 << 32650;
    QTest::newRow("second in zone 50, centre in 49") << 30.5 << 113.7 << 114.05 << 32649;
    QTest::newRow("across the antimeridian") << 10.0 << 179.95 << -179.9 << 32601;
    QTest::newRow("south") << -30.5 << 150.2 << 150.4 << 32756;
}

void TestMosaicSurvey::zoneOfTheSurveyCentre()
{
    QFETCH(double, latitude);
    QFETCH(double, first);
    QFETCH(double, second);
    QFETCH(int, epsg);
    MosaicSource source({});
    int n = 0;
    for (double longitude : {first, second}) {
        const QString path = m_dir.filePath(QStringLiteral("zone%1.DB").arg(++n));
        QVERIFY(writeLine(path, 0, track(latitude, longitude, 20.0)));
        QVERIFY(source.addFile(path));
    }
    QCOMPARE(source.epsg(), epsg);
}

QTEST_GUILESS_MAIN(TestMosaicSurvey)
#include "tst_mosaic_survey.moc"
