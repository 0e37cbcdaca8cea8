// ctest-runs-gdal
// ctest-labels: slow
// ctest-timeout: 300
// ctest-link: oq_sonar_sim oq_sidescan_cli
// A survey run by the simulated vessel over a uniform seabed, lines 40 m apart
// with the middle line left out, recorded headless with `record --mosaic`; then
// `mosaic --area` on the recording: the gap of the missing line is reported as
// one holiday of the size and at the place the geometry gives, the covered
// percentages agree with a count made here from the written count band, and an
// area inside one line is covered 100 %.
#include "CliRun.h"
#include "CoverageTally.h"
#include "SimFixture.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <gdal_priv.h>

#include <chrono>
#include <cmath>

namespace {

constexpr double kOriginLat = 30.5, kOriginLon = 114.3;
constexpr double kSpacing = 40.0, kLength = 60.0, kSpeed = 5.0, kRange = 30.0;
constexpr double kLead = 5.0;   // s of line 1's run-in before the survey starts

// Metres east and north of the survey's origin to degrees (small offsets on the
// WGS84 ellipsoid: radii of curvature at the origin).
void offsetToDegrees(double east, double north, double& lat, double& lon)
{
    const double a = 6378137.0, e2 = 0.0066943799901413165;
    const double phi = kOriginLat * M_PI / 180.0, s = std::sin(phi);
    const double meridian = a * (1 - e2) / std::pow(1 - e2 * s * s, 1.5);
    const double normal = a / std::sqrt(1 - e2 * s * s);
    lat = kOriginLat + north / meridian * 180.0 / M_PI;
    lon = kOriginLon + east / (normal * std::cos(phi)) * 180.0 / M_PI;
}

QString writeArea(const QString& path, double east0, double north0, double east1, double north1)
{
    QJsonArray ring;
    for (const auto& c : {std::pair{east0, north0}, {east1, north0}, {east1, north1}, {east0, north1}, {east0, north0}}) {
        double lat = 0, lon = 0;
        offsetToDegrees(c.first, c.second, lat, lon);
        ring.append(QJsonArray{lon, lat});
    }
    const QJsonObject geometry{{"type", "Polygon"}, {"coordinates", QJsonArray{ring}}};
    const QJsonObject collection{
        {"type", "FeatureCollection"},
        {"features", QJsonArray{QJsonObject{{"type", "Feature"}, {"properties", QJsonObject()}, {"geometry", geometry}}}}};
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(QJsonDocument(collection).toJson());
    return path;
}

} // namespace

class TestSurveyMosaic : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_recording;

private slots:
    // The survey, recorded once for the checks below.
    void initTestCase()
    {
        GDALAllRegister();
        SimOptions o;
        o.seabed.kind = sim::SimSeabed::Kind::Uniform;
        o.seabed.wreck = false;
        sim::SimGpsFeed::Config gps;
        gps.track.originLatitude = kOriginLat;
        gps.track.originLongitude = kOriginLon;
        gps.track.lineLength = kLength;
        gps.track.lineSpacing = kSpacing;
        gps.track.speed = kSpeed;
        gps.track.lines = 3;
        gps.track.skipLine = 2;
        gps.rateHz = 5;
        gps.epoch = std::chrono::system_clock::now()
            + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(kLead));
        o.gps = gps;
        static SimFixture sonar(o);
        QVERIFY2(sonar.start(), sonar.error());
        const double surveySeconds = sim::SimVesselTrack(gps.track).surveySeconds();

        m_recording = m_dir.filePath("survey.DB");
        const QString live = m_dir.filePath("live.tif");
        QProcess p;
        p.start(TestSupport::binaryPath("tools/sidescan-cli/sidescan-cli"),
                QStringList{"record", "--out", m_recording, "--sonar", "127.0.0.1"} + sonar.portArguments()
                    + QStringList{"--range", QString::number(kRange), "--gps-udp",
                                  QStringLiteral("127.0.0.1:%1").arg(sonar.gpsPort()), "--duration",
                                  QString::number(kLead + surveySeconds + 2.0, 'f', 1), "--mosaic", live});
        QVERIFY(p.waitForStarted());
        QVERIFY2(p.waitForFinished(int((kLead + surveySeconds + 90) * 1000)), "record did not end");
        const QString log = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitCode() == 0, qPrintable(log));
        // The mosaic of the closed part was made by the recording itself.
        QVERIFY2(log.contains(QRegularExpression("mosaic .*live.tif updated: 1 parts")), qPrintable(log));
        std::unique_ptr<GDALDataset, CoverageTally::Closer> ds(
            static_cast<GDALDataset*>(GDALOpen(QFile::encodeName(live).constData(), GA_ReadOnly)));
        QVERIFY(ds);
        QCOMPARE(QString(ds->GetMetadataItem("LAYOUT", "IMAGE_STRUCTURE")), QString("COG"));
    }

    void coverageOfTheSurvey_data()
    {
        QTest::addColumn<QRectF>("area");          // metres east (x) and north (y) of the origin
        QTest::addColumn<bool>("holiday");
        // The swath reaches the ground range of the slant range over 8 m of water.
        const double reach = std::sqrt(kRange * kRange - 8.0 * 8.0);
        QTest::newRow("across the missing line") << QRectF(QPointF(-20, 10), QPointF(100, 50)) << true;
        QTest::newRow("inside line 1") << QRectF(QPointF(-reach + 4, 10), QPointF(reach - 4, 50)) << false;
    }
    void coverageOfTheSurvey()
    {
        QFETCH(QRectF, area);
        QFETCH(bool, holiday);
        const QString areaPath = writeArea(m_dir.filePath("area.geojson"), area.left(), area.top(), area.right(),
                                           area.bottom());
        const QString tif = m_dir.filePath("survey.tif");
        const CliRun r = runCli({"mosaic", m_recording, "--out", tif, "--resolution", "0.1", "--area", areaPath,
                                 "--coverage", m_dir.filePath("cover.geojson")});
        QVERIFY2(r.rc == 0, qPrintable(r.err + r.out));
        // One recording without a break in its navigation, lines 1 and 3 joined by
        // a wide turn: each leg is a line of its own.
        QVERIFY2(r.out.contains(", 2 lines, "), qPrintable(r.out));

        const QRegularExpressionMatch figures =
            QRegularExpression("covered 1x ([0-9.]+) %, 2x ([0-9.]+) %, (\\d+) holiday").match(r.out);
        QVERIFY2(figures.hasMatch(), qPrintable(r.out));
        const double percent1 = figures.captured(1).toDouble();
        const CoverageTally::Tally t = CoverageTally::tallyFromGeoTiff(tif, areaPath);
        QVERIFY(t.inside > 0);
        const double counted1 = 100.0 * double(t.covered1) / double(t.inside);
        QVERIFY2(std::fabs(percent1 - counted1) < 1.0, qPrintable(QStringLiteral("%1 %, counted %2 %").arg(percent1).arg(counted1)));

        const double reach = std::sqrt(kRange * kRange - 8.0 * 8.0);
        if (!holiday) {
            QCOMPARE(percent1, 100.0);
            QCOMPARE(figures.captured(3).toInt(), 0);
            return;
        }
        // One holiday: between line 1's far edge and line 3's, the area's length.
        QCOMPARE(figures.captured(3).toInt(), 1);
        const QRegularExpressionMatch h =
            QRegularExpression("holiday ([-0-9.]+),([-0-9.]+) ([0-9.]+) m\\^2").match(r.out);
        QVERIFY2(h.hasMatch(), qPrintable(r.out));
        const double width = 2 * kSpacing - 2 * reach;
        const double expectedM2 = width * area.height();
        QVERIFY2(std::fabs(h.captured(3).toDouble() / expectedM2 - 1) < 0.05,
                 qPrintable(QStringLiteral("%1 m^2, expected %2").arg(h.captured(3)).arg(expectedM2)));
        double lat = 0, lon = 0;
        offsetToDegrees(kSpacing, area.center().y(), lat, lon);
        const double offEast = (h.captured(2).toDouble() - lon) * M_PI / 180 * 6378137.0 * std::cos(lat * M_PI / 180);
        const double offNorth = (h.captured(1).toDouble() - lat) * M_PI / 180 * 6378137.0;
        QVERIFY2(std::hypot(offEast, offNorth) < 2.0,
                 qPrintable(QStringLiteral("%1 m east, %2 m north of the gap's middle").arg(offEast).arg(offNorth)));
        const double expectedPercent = 100.0 * (area.width() - width) / area.width();
        QVERIFY2(std::fabs(percent1 - expectedPercent) < 2.0, qPrintable(QString::number(percent1)));
    }
};

QTEST_GUILESS_MAIN(TestSurveyMosaic)
#include "tst_survey_mosaic.moc"
