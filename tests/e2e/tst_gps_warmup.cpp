// ctest-labels: slow
// ctest-timeout: 240
// ctest-link: oq_sonar_sim
//
// A GPS that is still warming up (status V, empty fields, GGA and RMC bundled in
// one datagram) opened while the simulated sonar streams and a recording runs:
// frames before the first fix carry no position, and nothing reaches the track,
// the footprint or a point of interest at 0, 0. Once the fix comes, frames carry
// the simulated positions; every frame carries its reception time.

#include "SimFixture.h"
#include "WindowFixture.h"

#include "processClass/GpsTrackPipeline.h"
#include "sdk/packageInfo.h"
#include "showClass/POIImageProvider.h"
#include "showClass/PoiRecord.h"
#include "showClass/ScanDisplayManager.h"

#include <QDateTime>
#include <QFile>
#include <QQmlContext>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>

using namespace WindowFixture;

namespace {

// Items of one object name below `from` (delegates of a list, for instance).
QList<QQuickItem*> itemsNamed(QQuickItem* from, const char* name)
{
    // The result is in depth-first order with `from` itself first if its name matches. `from` must
    // not be null.
    QList<QQuickItem*> out;
    if (from->objectName() == QLatin1String(name))
        out << from;
    // childItems() is the visual tree. Delegates hang below their view there, whatever their
    // QObject parent is.
    for (QQuickItem* child : from->childItems())
        out << itemsNamed(child, name);
    return out;
}

} // namespace

// One window and one simulator go through a single slot whose steps build on each other: stream,
// GPS opened, recording, target marked, fix, recording stopped. The recording is then read back
// from m_dir.
class TstGpsWarmup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The simulated GPS is started at this position and nearSurvey() measures from it, so both
    // follow a change here.
    static constexpr double kLatitude = 45.25;
    static constexpr double kLongitude = 10.75;


    // Near the simulated survey (a line of 400 m from the origin).
    static bool nearSurvey(double lat, double lon)
    {
        // 0.01 degrees is about 1.1 km north and 0.8 km east at this latitude, so the 400 m line
        // fits and 0, 0 does not. NaN compares false, so a missing position is not near either.
        return std::abs(lat - kLatitude) < 0.01 && std::abs(lon - kLongitude) < 0.01;
    }

private slots:
    void initTestCase()
    {
        OQ_INIT_WINDOW_TEST(m_dir.path());
    }

    void warmUpGivesNoPositionThenFixes()
    {
        SimFixture sonar(SimOptions::forWindow());
        QVERIFY2(sonar.start(), sonar.error());

        Window w;
        QVERIFY(w.open());
        InformationCenter* info = w.mw->informationCenter();
        // The store is reached as QML reaches it, through the context property. The cast gives
        // null if the property is absent or of another type.
        auto* store = qobject_cast<POIImageProvider*>(
            w.engine->rootContext()->contextProperty(QStringLiteral("cPOIImageProvider")).value<QObject*>());
        QVERIFY(store);

        // Everything the map is handed is watched from here on.
        QStringList offSurvey;
        // Takes each of the pipeline's four signals in turn. The queued connection runs the check
        // in this object's thread, so offSurvey is filled only while the event loop runs.
        auto watchLevel = [&](auto signal) {
            connect(w.mw->trackPipeline(), signal, this, [&offSurvey](const QList<QGeoCoordinate>& path) {
                for (const QGeoCoordinate& c : path)
                    if (!nearSurvey(c.latitude(), c.longitude()))
                        offSurvey << QStringLiteral("track %1, %2").arg(c.latitude()).arg(c.longitude());
            }, Qt::QueuedConnection);
        };
        watchLevel(&GpsTrackPipeline::sigRawReady);
        watchLevel(&GpsTrackPipeline::sigL1Ready);
        watchLevel(&GpsTrackPipeline::sigL2Ready);
        watchLevel(&GpsTrackPipeline::sigL4Ready);
        ScanDisplayManager* m = w.mw->scanDisplayManager();
        int footprints = 0;
        connect(m, &ScanDisplayManager::sideVisibleAreaOnMapChanged, this, [&] {
            // A key absent from the map reads as 0, which is finite and so is reported as off the
            // survey.
            const QVariantMap area = m->sideVisibleAreaOnMap();
            const double top = area.value(QStringLiteral("topLat")).toDouble();
            const double bottom = area.value(QStringLiteral("bottomLat")).toDouble();
            // Both edges non-finite means no footprint and is let pass. With one finite edge, both
            // must be finite and within 0.01 degrees of 45.25: 45.255 passes, 0 is noted.
            if (std::isfinite(top) || std::isfinite(bottom)) {
                ++footprints;
                if (!std::isfinite(top) || !std::isfinite(bottom) || std::abs(top - kLatitude) > 0.01
                    || std::abs(bottom - kLatitude) > 0.01)
                    offSurvey << QStringLiteral("footprint %1 .. %2").arg(top).arg(bottom);
            }
        });

        QVERIFY(connectAndStart(w, sonar.discoveryPort(), sonar.commandPort(), 20));

        // The receiver switched on just now: several seconds without a fix.
        sim::SimGpsFeed::Config fc = SimFixture::gpsAt(kLatitude, kLongitude);
        // The steps down to the check of the marked target have to fit into these seconds, as a
        // row received after the fix would have a position.
        fc.warmUpSeconds = 6.0;
        fc.bundle = true;
        QVERIFY2(sonar.startGps(fc), sonar.error());
        const quint16 gpsPort = sonar.gpsPort();
        QVERIFY(gpsPort != 0);

        QVERIFY(QMetaObject::invokeMethod(w.gpsPopup(), "open"));
        QTRY_VERIFY(w.gpsPopup()->property("opened").toBool());
        w.gpsControl("udpIpBox")->setProperty("editText", QStringLiteral("127.0.0.1"));
        type(w.gpsControl("udpPortField"), QString::number(gpsPort));
        click(w.window, w.find("gpsUdpOpenButton"));
        QTRY_VERIFY(info->hasGps());
        QTRY_VERIFY(!w.gpsPopup()->property("visible").toBool());

        // Microseconds, the unit of receptionTimeUs(), taken before the recording starts as the
        // lower bound for its packets.
        const qint64 startUs = QDateTime::currentMSecsSinceEpoch() * 1000;
        const QString dbPath = m_dir.filePath(QStringLiteral("warmup.DB"));
        click(w.window, w.find("recordButton"));
        w.recordAnywayIfAsked();
        chooseInFileDialog(w.window, dbPath);
        QTRY_VERIFY(info->fileStatus() == InformationCenter::Saving);

        // A target marked now lies on a row without a position.
        click(w.window, w.find("cShowImageSidescan"));
        // The click on the sidescan view has to have selected a point before the add button is
        // pressed.
        QTRY_VERIFY(m->isSelectPoiPoint());
        click(w.window, w.find("poiAddButton"));
        QTRY_COMPARE(store->fGetPoiCount(), 1);
        const PoiRecord* poi = store->findPoi(store->poiIdAt(0));
        QVERIFY(poi);
        // Tested with isnan because NaN is unequal to everything, itself included. A latitude of 0
        // would fail here.
        QVERIFY2(std::isnan(poi->latitude) && std::isnan(poi->longitude),
                 qPrintable(QStringLiteral("%1, %2").arg(poi->latitude).arg(poi->longitude)));
        QQuickItem* list = w.find("poiList");
        QTRY_COMPARE(itemsNamed(list, "poiEntryLabel").size(), 1);
        // The list's label ends in "no position" instead of showing coordinates.
        QVERIFY(itemsNamed(list, "poiEntryLabel").first()->property("text").toString().endsWith(QStringLiteral("无位置")));
        // The reception time does not depend on the GPS, so it must be known already during the
        // warm-up.
        QVERIFY(w.mw->devInfo()->receptionTimeText() != QStringLiteral("未知"));

        // Then the fix: frames carry the survey's position.
        QTRY_VERIFY_WITH_TIMEOUT(nearSurvey(w.mw->devInfo()->latitude(), w.mw->devInfo()->longitude()), 20000);
        const uint fixedFrame = w.mw->devInfo()->frameSerialNum();
        // The recording is still running: ten more frame numbers put frames with a position into
        // the file before it is stopped.
        QTRY_VERIFY_WITH_TIMEOUT(w.mw->devInfo()->frameSerialNum() >= fixedFrame + 10, 20000);
        click(w.window, w.find("recordButton"));
        QTRY_VERIFY(info->fileStatus() == InformationCenter::None);
        QTRY_VERIFY(footprints > 0);
        // Taken after the recording has stopped, so no packet in the file may be later.
        const qint64 endUs = QDateTime::currentMSecsSinceEpoch() * 1000;

        QFile db(dbPath);
        QVERIFY(db.open(QIODevice::ReadOnly));
        const QByteArray bytes = db.readAll();
        int without = 0, with = 0;
        int64_t lastTime = 0;
        // Walks the file packet by packet and reads each header. A tail shorter than a packet is
        // left out.
        for (qsizetype off = 0; off + ZkSideScanSDK::packetSize <= bytes.size(); off += ZkSideScanSDK::packetSize) {
            ZkSideScanSDK::packageInfo h{};
            std::memcpy(&h, bytes.constData() + off, sizeof h);
            const int64_t t = ZkSideScanSDK::receptionTimeUs(h);
            // Times may start up to 2 s before startUs, must not pass endUs and must not run
            // backwards. Equal times in successive packets are accepted.
            QVERIFY2(t >= startUs - 2'000'000 && t <= endUs && t >= lastTime, qPrintable(QString::number(t)));
            lastTime = t;
            // Both coordinates have to be NaN to count as no position. A packet with only one NaN
            // goes to the other branch and fails nearSurvey().
            if (std::isnan(h.latitude) && std::isnan(h.longitude)) {
                // The file has to be one run without positions followed by one run with them, so
                // `with` is still 0 here.
                QVERIFY2(with == 0, "a packet without position after the fix");
                ++without;
            } else {
                QVERIFY2(nearSurvey(h.latitude, h.longitude),
                         qPrintable(QStringLiteral("%1, %2").arg(h.latitude).arg(h.longitude)));
                ++with;
            }
        }
        // Without packets of both kinds the loop would have proved nothing; an empty file gives 0
        // / 0.
        QVERIFY2(without > 0 && with > 0, qPrintable(QStringLiteral("%1 / %2").arg(without).arg(with)));

        // Delivers the track signals still queued, so that their points are in offSurvey before it
        // is judged.
        QCoreApplication::processEvents();
        QVERIFY2(offSurvey.isEmpty(), qPrintable(offSurvey.mid(0, 5).join(QStringLiteral("; "))));
        w.close();
        sonar.stop();
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstGpsWarmup t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_gps_warmup.moc"
