// ctest-labels: tsan
// ctest-link: oq_sonar_sim
// ctest-fixed-ports
//
// The acquisition session as the window builds it (the documents' objects handed
// in, a drawing engine) and as the headless recorder builds it (objects of its
// own, no engine), each against the simulated sonar on 127.0.0.1: frames reach
// the ring, the processor and the recorder; the counters sample them; the device
// I/O keeps going while the main thread is blocked; GPS fixes are stamped only
// while a GPS is in use; teardown deletes the command back end, never the other
// objects it was given.

#include "SimFixture.h"

#include "acquisition/SonarSession.h"
#include "netClass/GpsData.h"
#include "netClass/GpsDeviceBase.h"
#include "netClass/PacketRing.h"
#include "netClass/UdpReceiver.h"
#include "processClass/DrawingEngine.h"
#include "processClass/FileSave.h"
#include "processClass/Processing.h"
#include "processClass/SearchDev.h"
#include "sdk/packageInfo.h"
#include "showClass/CmdDialog.h"
#include "showClass/InformationCenter.h"
#include "showClass/StatusMonitor.h"

#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <memory>
#include <thread>

class TstSonarSession : public QObject
{
    Q_OBJECT

private slots:
    void sameChainForWindowAndHeadless_data()
    {
        QTest::addColumn<bool>("window");
        QTest::newRow("headless") << false;
        QTest::newRow("window") << true;
    }

    void sameChainForWindowAndHeadless()
    {
        QFETCH(bool, window);

        SimOptions o;
        o.rows = 400;
        SimFixture sonar(o);
        QVERIFY2(sonar.start(), sonar.error());

        // What the window's documents make, and keep.
        InformationCenter docInfo;
        GpsDeviceBase docGps;
        StatusMonitor docMonitor;
        QPointer<CmdDialog> docCmd;
        std::unique_ptr<DrawingEngine> engine;
        SonarSession::Given given;
        if (window) {
            docCmd = new CmdDialog();
            // The command back end's document connects these in the window.
            connect(docCmd, &CmdDialog::sigConnectStatus, &docInfo, &InformationCenter::setIsConnectedDev);
            connect(docCmd, &CmdDialog::sigSonarIp, &docInfo, &InformationCenter::setSonarIp);
            engine = std::make_unique<DrawingEngine>();
            given = {&docInfo, docCmd.data(), &docGps, &docMonitor, engine.get()};
        }

        auto session = std::make_unique<SonarSession>(given);
        InformationCenter* info = session->informationCenter();
        if (window) {
            QCOMPARE(info, &docInfo);
            QCOMPARE(session->cmdDialog(), docCmd.data());
            QCOMPARE(session->gpsDevice(), &docGps);
            QCOMPARE(session->statusMonitor(), &docMonitor);
        }
        QVERIFY(info && session->cmdDialog() && session->gpsDevice() && session->statusMonitor());
        session->cmdDialog()->setCommandPort(sonar.commandPort());
        session->searchDev()->setProbePort(sonar.discoveryPort());

        // Connect as the connection panel does, record, start the pings.
        const QString ip = QStringLiteral("127.0.0.1");
        emit info->sigConnecting(false, ip);
        emit info->sigCreateSearchThread(true);
        emit info->sigConnecting(true, ip);
        QVERIFY(QTest::qWaitFor([&] {
            return info->connectStatus() == InformationCenter::ConnectStatus::Connected && info->isConnectedDev();
        }, 10000));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("session.DB"));
        emit info->sigSaveFile(path);
        QVERIFY(session->fileSave()->isRecording());
        session->cmdDialog()->startSetting(1);
        QVERIFY(QTest::qWaitFor([&] { return session->processing()->frameCount() >= 2; }, 10000));

        // The device I/O runs on the workers: with the main thread blocked,
        // packets still reach the ring, frames the processor and the recorder.
        const std::thread::id mainThread = std::this_thread::get_id();
        for (std::thread::id worker : {session->udpReceiver()->threadId(), session->processing()->threadId(),
                                       session->fileSave()->threadId(), session->cmdDialog()->threadId()}) {
            QVERIFY(worker != std::thread::id());
            QVERIFY(worker != mainThread);
        }
        const quint64 pushed = session->packetRing()->pushedCount();
        const quint64 frames = session->processing()->frameCount();
        const quint64 recorded = session->fileSave()->receivedPackets();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        QVERIFY(session->packetRing()->pushedCount() > pushed);
        QVERIFY(session->processing()->frameCount() > frames);
        QVERIFY(session->fileSave()->receivedPackets() > recorded);
        if (window)
            QVERIFY(engine->rowCount() > 0);

        // The counters are the data path's, on the session clock.
        const StatusMonitor::Sample first = session->counters();
        QTest::qWait(600);
        const StatusMonitor::Sample second = session->counters();
        QVERIFY(second.nowMs > first.nowMs);
        QVERIFY(second.frames > first.frames);
        QVERIFY(second.frames <= session->processing()->frameCount());
        QCOMPARE(second.socketDrops, session->udpReceiver()->oversizedCount());
        QCOMPARE(second.processingOverruns, session->packetRing()->overrunCount(PacketRing::Processing));
        QCOMPARE(second.recordingOverruns, quint64(session->fileSave()->droppedPackets()));
        session->statusMonitor()->update(first);
        session->statusMonitor()->update(second);
        QVERIFY(session->statusMonitor()->pingRate() > 0);

        // A fix reaches the receiver and the status line only while a GPS is in use.
        QSignalSpy fixes(session.get(), &SonarSession::gpsFix);
        GpsData fix;
        fix.latitude = 54.5;
        fix.longitude = 18.6;
        emit session->gpsDevice()->siggpsData(fix);
        QTest::qWait(50);
        QCOMPARE(fixes.count(), 0);
        info->setHasGps(true);
        emit session->gpsDevice()->siggpsData(fix);
        QVERIFY(fixes.wait(2000));
        session->statusMonitor()->update(session->counters());
        QVERIFY(session->statusMonitor()->gpsFixAge() >= 0);

        // The recording holds whole packets.
        emit info->sigStopSaveFile();
        QVERIFY(QTest::qWaitFor([&] { return !session->fileSave()->isRecording(); }, 5000));
        const qint64 bytes = QFileInfo(path).size();
        QVERIFY(bytes > 0);
        QCOMPARE(bytes % ZkSideScanSDK::packetSize, 0);

        // A closed link reaches the information centre (the headless recorder
        // reconnects on it).
        session->cmdDialog()->disconnected();
        QVERIFY(QTest::qWaitFor([&] { return !info->isConnectedDev(); }, 5000));

        // Teardown: the command back end goes even when a document made it; what
        // else was handed in stays with its maker (these are on the stack: a
        // session deleting one would make them go twice).
        session->shutdown();
        QVERIFY(!session->cmdDialog());
        QVERIFY(!session->processing() && !session->udpReceiver() && !session->fileSave());
        session.reset();
        if (window)
            QVERIFY(docCmd.isNull());
    }
};

QTEST_GUILESS_MAIN(TstSonarSession)
#include "tst_sonarsession.moc"
