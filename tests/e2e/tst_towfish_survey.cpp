// ctest-labels: slow
// ctest-timeout: 240
// ctest-link: oq_sonar_sim oq_sidescan_cli
//
// A towed survey as the field records it: the simulated boat runs a short line
// and turns on a 15 m circle with a 1 Hz GPS, its towfish 12 m behind on the
// track already run; sidescan-cli record records it with the towfish's cable
// and depth. Exported to XTF, every ping's sensor position lies within 1 m of
// where the simulator really had the towfish, also through the first 90 degrees
// of the turn, where the heading line behind the boat would be metres off. The
// settings changed afterwards (a sonar at the antenna) move the export onto the
// boat's own track without recording again. The waterfall's rows of the
// recording played back (where targets marked on the image are placed) lie
// within 1 m of the towfish too; in the line image the dark water column is
// centred on the true towfish track through the turn, and each ping's echoes
// are found where the towfish was when it heard them, not where the boat was.

#include "GeoTiffRead.h"
#include "GeodesicReference.h"
#include "ProjGrid.h"
#include "SimFixture.h"
#include "TestSupport.h"
#include "XtfMiniReader.h"

#include "processClass/DbToXtfConverter.h"
#include "processClass/FrameReader.h"
#include "processClass/RowFromHeader.h"
#include "processClass/RowNavigation.h"
#include "survey/GeoTiffLine.h"
#include "geo/NavigationSettingsFile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

double metres(double lat1, double lon1, double lat2, double lon2)
{
    return GeodesicReference::metres({lat1, lon1}, {lat2, lon2});
}

} // namespace

class TstTowfishSurvey : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    static QString cli() { return TestSupport::binaryPath("tools/sidescan-cli/sidescan-cli"); }

    // The XTF export of `db` with its own settings file, read by the test's reader.
    static XtfMiniReader::File exportOf(const QString& db)
    {
        NavigationSettings s;
        NavigationSettingsFile::load(db, s);
        DbToXtfConverter::Tuning tuning;
        tuning.navigation = s;
        const QString out = DbToXtfConverter::outputPathFor(db);
        std::atomic<bool> go{true};
        const DbToXtfConverter::Report report = DbToXtfConverter::run(db, out, go, {}, tuning);
        if (!report.ok) {
            XtfMiniReader::File failed;
            failed.error = report.error.toStdString();
            return failed;
        }
        QFile f(out);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray all = f.readAll();
        return XtfMiniReader::read(reinterpret_cast<const uint8_t*>(all.constData()), size_t(all.size()));
    }

private slots:
    void initTestCase()
    {
        if (!TestSupport::onlyLoopbackNetwork())
            QSKIP("record talks to the sonar over the network: run inside a private network namespace");
        QVERIFY(QFileInfo(cli()).isExecutable());
        QVERIFY(m_dir.isValid());
    }

    void towfishThroughATurn()
    {
        sim::SimGpsFeed::Config gps;
        gps.rateHz = 1.0;
        gps.latencySeconds = 0.05;
        gps.track.lineLength = 16.0;
        gps.track.lineSpacing = 30.0;   // the turn: a half circle of 15 m radius
        gps.track.speed = 2.0;
        SimOptions o;
        o.rows = 400;
        o.gps = gps;
        o.towfishCable = 13.0;
        o.towfishDepth = 5.0;           // layback sqrt(13^2 - 5^2) = 12 m
        o.keepTruth = 2000;
        SimFixture sim(o);
        QVERIFY2(sim.start(o), sim.error());

        const QString db = m_dir.filePath("towed.DB");
        QProcess p;
        p.start(cli(), QStringList{"record", "--out", db, "--sonar", "127.0.0.1"} + sim.portArguments()
                           + QStringList{"--gps-udp", QStringLiteral("127.0.0.1:%1").arg(sim.gpsPort()), "--duration",
                                         "30", "--cable-out", "13", "--towfish-depth", "5"});
        QVERIFY(p.waitForStarted());
        QVERIFY2(p.waitForFinished(90000) && p.exitCode() == 0, qPrintable(QString::fromUtf8(p.readAllStandardError())));
        QVERIFY(QFile::exists(m_dir.filePath("towed.nav.ini")));

        std::map<uint32_t, sim::SimFrameTruth> truth;
        for (const sim::SimFrameTruth& t : sim.sonar().frames().truthRecord())
            truth[t.frame] = t;
        QVERIFY(truth.size() > 100);

        const XtfMiniReader::File towed = exportOf(db);
        QVERIFY2(towed.ok, towed.error.c_str());
        // The boat sets off from rest as the simulator starts: pings before its
        // first fixes are placed on the line the next fixes continue backwards, as
        // a moving boat would have been. Compared from 2 s into the recording on.
        int64_t firstUs = INT64_MAX;
        for (const XtfMiniReader::Ping& ping : towed.pings) {
            const auto t = truth.find(ping.pingNumber);
            if (t != truth.end())
                firstUs = std::min(firstUs, t->second.sentUs);
        }
        double worst = 0.0, worstLine = 0.0;
        int inTurn = 0, compared = 0;
        for (const XtfMiniReader::Ping& ping : towed.pings) {
            const auto t = truth.find(ping.pingNumber);
            if (t == truth.end() || (ping.sensorX == 0.0 && ping.sensorY == 0.0) || t->second.sentUs < firstUs + 2000000)
                continue;
            const double off = metres(ping.sensorY, ping.sensorX, t->second.sonarLatitude, t->second.sonarLongitude);
            worst = std::max(worst, off);
            ++compared;

            // On the heading line behind the boat instead: what follow-the-dog avoids.
            const double h = t->second.vesselHeading * M_PI / 180.0;
            const double line = metres(t->second.vesselLatitude - 12.0 * std::cos(h) / 111000.0,
                                       t->second.vesselLongitude - 12.0 * std::sin(h) / 96000.0,
                                       t->second.sonarLatitude, t->second.sonarLongitude);
            const double sonarTurned = std::fmod(t->second.sonarHeading + 360.0, 360.0);
            if (sonarTurned > 10.0 && sonarTurned <= 90.0) {
                ++inTurn;
                worstLine = std::max(worstLine, line);
            }
        }
        QVERIFY2(compared > 200, qPrintable(QString::number(compared)));
        QVERIFY2(inTurn > 30, qPrintable(QString::number(inTurn)));
        qInfo("towfish: %d pings compared, %d in the first 90 degrees of the turn, worst %.3f m off the truth "
              "(on the heading line behind the boat: up to %.2f m)", compared, inTurn, worst, worstLine);
        QVERIFY2(worst < 1.0, qPrintable(QStringLiteral("%1 m off the true towfish").arg(worst)));
        QVERIFY2(worstLine > 3.0, qPrintable(QString::number(worstLine)));

        // Played back: each row placed as it arrives, as targets marked on it are.
        RowNavigation rows;
        NavigationSettings saved;
        QVERIFY(NavigationSettingsFile::load(db, saved));
        QVERIFY(saved.towed && saved.cableOut == 13.0);
        rows.setSettings(saved);
        FrameReader reader;
        QVERIFY(reader.open(db));
        FrameReader::Frame frame;
        double worstRow = 0.0;
        int rowsCompared = 0;
        while (reader.next(frame)) {
            ScanRow row = rowFromHeader(frame.header, 1.0);
            rows.place(row, frame.header);
            const auto t = truth.find(frame.header.frameSerialNum);
            if (t == truth.end() || !std::isfinite(row.latitude) || t->second.sentUs < firstUs + 2000000)
                continue;
            ++rowsCompared;
            worstRow = std::max(worstRow, metres(row.latitude, row.longitude, t->second.sonarLatitude, t->second.sonarLongitude));
        }
        qInfo("rows: %d compared, worst %.3f m", rowsCompared, worstRow);
        QVERIFY(rowsCompared > 200);
        QVERIFY2(worstRow < 1.0, qPrintable(QString::number(worstRow)));

        // The line image: across the true towfish track at a ping, the water column
        // (dark down to the first return on either side) is centred on it. An echo
        // in the water (the simulated seabed's wreck and rocks, a fish) can end the
        // dark band early on one side: three in four columns must be centred.
        GeoTiffLine::Options lineOptions;
        lineOptions.resolution = 0.05;
        lineOptions.navigation = saved;
        std::atomic<bool> go{true};
        const QString tif = m_dir.filePath("towed.tif");
        const GeoTiffLine::Report line = GeoTiffLine::run(db, tif, lineOptions, go);
        QVERIFY2(line.ok, qPrintable(line.error));
        GeoTiffRead::Image img;
        QVERIFY(GeoTiffRead::readImage(tif, img));
        const ProjGrid grid(img.epsg);
        std::vector<double> offCentre;
        for (const auto& [frame, t] : truth) {
            if (frame % 5 != 0 || t.sentUs < firstUs + 3000000)
                continue;
            const double turned = std::fmod(t.sonarHeading + 360.0, 360.0);
            if (!(turned > 10.0 && turned <= 90.0))
                continue;
            double e, n, se, sn;
            grid.forward(t.sonarLatitude, t.sonarLongitude, e, n);
            const GeodesicReference::LatLon side =
                GeodesicReference::destination({t.sonarLatitude, t.sonarLongitude}, t.sonarHeading + 90.0, 10.0);
            grid.forward(side.lat, side.lon, se, sn);
            const double ue = (se - e) / 10.0, un = (sn - n) / 10.0;
            // The first bright sample out from the track on each side.
            auto edge = [&](double sign) {
                for (double d = 0.0; d < 20.0; d += 0.02) {
                    const auto px = img.at(e + sign * ue * d, n + sign * un * d);
                    if (px.second == 255 && px.first >= 60)
                        return d;
                }
                return 1e9;
            };
            const double starboard = edge(1.0), port = edge(-1.0);
            if (starboard > 100.0 || port > 100.0)
                continue;
            offCentre.push_back(std::abs(starboard - port) / 2.0);
        }
        // Where along the track: half a metre of a ping's own starboard samples,
        // 8 to 20 m out, matches the image best across the true towfish at that
        // ping, not some metres ahead or behind (a sonar taken at the antenna would
        // match best 12 m on).
        struct Probe {
            double e, n, ue, un, own;
        };
        std::vector<Probe> probes;
        {
            FrameReader again;
            QVERIFY(again.open(db));
            FrameReader::Frame f;
            while (again.next(f)) {
                const auto t = truth.find(f.header.frameSerialNum);
                if (t == truth.end() || f.header.frameSerialNum % 3 != 0 || t->second.sentUs < firstUs + 3000000)
                    continue;
                const double reso = f.header.distReso;
                const size_t stride = f.header.numPerRow;
                double e, n, se, sn;
                grid.forward(t->second.sonarLatitude, t->second.sonarLongitude, e, n);
                const GeodesicReference::LatLon side = GeodesicReference::destination(
                    {t->second.sonarLatitude, t->second.sonarLongitude}, t->second.sonarHeading + 90.0, 10.0);
                grid.forward(side.lat, side.lon, se, sn);
                const double ue = (se - e) / 10.0, un = (sn - n) / 10.0;
                for (double d = 8.0; d <= 20.0; d += 1.0) {
                    double own = 0.0;
                    int count = 0;
                    for (size_t row = size_t(std::lround((d - 0.25) / reso)); row <= size_t(std::lround((d + 0.25) / reso))
                         && (row + 1) * stride <= f.size; ++row, ++count)
                        own += f.data[row * stride + 1];
                    if (count > 0)
                        probes.push_back({e + ue * d, n + un * d, ue, un, own / count});
                }
            }
        }
        QVERIFY(probes.size() > 500);
        double bestShift = 0.0, bestDifference = 1e9;
        for (double shift = -16.0; shift <= 16.0; shift += 0.5) {
            double sum = 0.0;
            int count = 0;
            for (const Probe& p : probes) {
                const double ae = -p.un * shift, an = p.ue * shift;   // ahead along the track
                double drawn = 0.0;
                int pixels = 0;
                for (double x = -0.25; x <= 0.25; x += 0.05) {
                    const auto px = img.at(p.e + ae + p.ue * x, p.n + an + p.un * x);
                    if (px.second == 255) {
                        drawn += px.first;
                        ++pixels;
                    }
                }
                if (pixels > 0) {
                    sum += std::abs(drawn / pixels - p.own);
                    ++count;
                }
            }
            if (count > int(probes.size()) / 2 && sum / count < bestDifference) {
                bestDifference = sum / count;
                bestShift = shift;
            }
        }
        qInfo("line image: %d probes match best %.1f m along the track from the true towfish (mean difference %.1f)",
              int(probes.size()), bestShift, bestDifference);
        QVERIFY2(std::abs(bestShift) <= 1.0, qPrintable(QString::number(bestShift)));
        std::sort(offCentre.begin(), offCentre.end());
        QVERIFY(offCentre.size() > 20);
        const double median = offCentre[offCentre.size() / 2];
        const double quarter = offCentre[offCentre.size() * 3 / 4];
        qInfo("line image: %d water columns in the turn: median %.3f m, three in four within %.3f m of the true towfish",
              int(offCentre.size()), median, quarter);
        QVERIFY2(quarter < 0.5 && median < 0.2, qPrintable(QStringLiteral("%1 %2").arg(median).arg(quarter)));

        // The same recording with the sonar at the antenna: the export moves onto
        // the boat's own track, the recording untouched.
        QVERIFY(NavigationSettingsFile::save(db, NavigationSettings{}));
        const XtfMiniReader::File atAntenna = exportOf(db);
        QVERIFY(atAntenna.ok);
        double moved = 1e9, onBoat = 0.0;
        for (const XtfMiniReader::Ping& ping : atAntenna.pings) {
            const auto t = truth.find(ping.pingNumber);
            if (t == truth.end() || (ping.sensorX == 0.0 && ping.sensorY == 0.0) || t->second.sentUs < firstUs + 2000000)
                continue;
            onBoat = std::max(onBoat, metres(ping.sensorY, ping.sensorX, t->second.vesselLatitude, t->second.vesselLongitude));
            moved = std::min(moved, metres(ping.sensorY, ping.sensorX, t->second.sonarLatitude, t->second.sonarLongitude));
        }
        QVERIFY2(onBoat < 1.0, qPrintable(QString::number(onBoat)));
        QVERIFY2(moved > 10.0, qPrintable(QString::number(moved)));
    }
};

QTEST_GUILESS_MAIN(TstTowfishSurvey)
#include "tst_towfish_survey.moc"
