// ctest-labels: slow
// ctest-timeout: 300
// ctest-link: oq_sonar_sim
//
// A working day in the window, as the operator clicks it: connect, start, record,
// mark a target, and the sonar restarting twice and going mute once meanwhile. The
// window reconnects by itself and starts the sonar again, the target and the
// waterfall stay, the recording is one file set holding what the sonar sent (gaps
// aside), Start says what the next click does, and the REC badge measures the bytes
// on disk. OQ_PANELS_SHOT_DIR=folder keeps a picture before and after each fault.

#include "RecordingCheck.h"
#include "SimFixture.h"
#include "WindowFixture.h"

#include "acquisition/LinkKeeper.h"
#include "processClass/DrawingEngine.h"
#include "processClass/FileSave.h"
#include "showClass/POIImageProvider.h"
#include "showClass/PoiJournal.h"
#include "showClass/ScanDisplayManager.h"
#include "showClass/StatusMonitor.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace WindowFixture;

class TstDayAtSea : public QObject
{
    Q_OBJECT
    QTemporaryDir m_settings;

    static QString footerStatus(const Window& w)
    {
        return w.find<QObject>("cMainWindowFooter")->property("m_sonarStatusText").toString();
    }

private slots:
    void initTestCase()
    {
        OQ_INIT_WINDOW_TEST(m_settings.path());
    }

    void restartsAndMuteLoseNothing()
    {
        SimOptions o = SimOptions::forWindow();
        o.rows = 400;
        constexpr size_t kCaptureLimit = 200000;
        o.capturePackets = kCaptureLimit;
        SimFixture sonar(o);
        QVERIFY2(sonar.start(), sonar.error());
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QString dbPath = data.filePath(QStringLiteral("day.DB"));

        Window w;
        QVERIFY(w.open());
        MainWindow* mw = w.mw.get();
        InformationCenter* info = mw->informationCenter();
        POIImageProvider* store = mw->scanDisplayManager()->pOIImageProvider();
        QQuickItem* start = w.find("startButton");
        QQuickItem* record = w.find("recordButton");
        UiDriver ui(w.window);
        QVERIFY(connectAndStart(w, sonar.discoveryPort(), sonar.commandPort()));
        QTRY_VERIFY(start->property("checked").toBool());

        // Recording without a GPS: asked once, "record anyway".
        OQ_UI(ui, click(QStringLiteral("recordButton")));
        QTRY_VERIFY(w.messageDialogText().contains(QStringLiteral("没有GPS定位")));
        w.recordAnywayIfAsked();
        OQ_UI(ui, chooseFile(dbPath));
        QTRY_VERIFY(info->fileStatus() == InformationCenter::Saving);

        // A target on the live image, journaled beside the recording at once.
        QTRY_VERIFY_WITH_TIMEOUT(mw->drawingEngine()->rowCount() > 20, 15000);
        click(w.window, w.find("cShowImageSidescan"));
        QTRY_VERIFY(mw->scanDisplayManager()->isSelectPoiPoint());
        click(w.window, w.find("poiAddButton"));
        QTRY_COMPARE(store->fGetPoiCount(), 1);
        const QString journal = PoiJournal::besideRecording(dbPath);
        QTRY_COMPARE(PoiJournal::countIn(journal), 1);
        keepPicture(w.window, QStringLiteral("day-0-recording.png"));

        // The operator's range (not the sonar's default), kept through the restarts.
        mw->cmdDialog()->maxSetting(QStringLiteral("30"));
        QTRY_COMPARE(double(mw->devInfo()->maxDist()), 30.0);
        // And the rest of the operator's working parameters, none of them defaults.
        mw->cmdDialog()->txSetting(QStringLiteral("40"));
        mw->cmdDialog()->luminSetting(QStringLiteral("12"));
        mw->cmdDialog()->adtvgSetting(QStringLiteral("2"), QStringLiteral("0.5"), QStringLiteral("0.25"));
        QTRY_COMPARE(mw->devInfo()->brightness(), 12);
        QTRY_COMPARE(mw->devInfo()->power(), 40);
        QTRY_COMPARE(double(mw->devInfo()->TVGB()), 0.5);

        // Twice the sonar restarts under the recording.
        for (int fault = 1; fault <= 2; ++fault) {
            const qint64 rowsBefore = mw->drawingEngine()->rowCount();
            sonar->restart(1500);
            QTRY_VERIFY_WITH_TIMEOUT(!info->isConnectedDev(), 10000);
            QTRY_VERIFY(footerStatus(w).startsWith(QStringLiteral("重新连接中")));
            QVERIFY(!start->isEnabled());
            QCOMPARE(w.find<QObject>("linkIndicator")->property("m_state").toString(), QStringLiteral("off"));
            QVERIFY(record->isEnabled());   // the recording can still be stopped
            QCOMPARE(info->fileStatus(), InformationCenter::Saving);
            QVERIFY(w.messageDialogText().isEmpty());
            keepPicture(w.window, QStringLiteral("day-%1-restart-during.png").arg(fault));

            const quint32 frame = mw->devInfo()->frameSerialNum();
            QTRY_VERIFY_WITH_TIMEOUT(info->connectStatus() == InformationCenter::ConnectStatus::Connected, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(mw->devInfo()->frameSerialNum() != frame, 15000);
            // Started again by the window: the button shows Stop, the footer "started".
            QVERIFY(start->isEnabled());
            QVERIFY(start->property("checked").toBool());
            QCOMPARE(footerStatus(w), QStringLiteral("已启动"));
            QCOMPARE(double(sonar->state().settings().range), 30.0);
            QTRY_COMPARE(int(sonar->state().settings().power), 40);
            QTRY_COMPARE(int(sonar->state().settings().brightness), 12);
            QTRY_COMPARE(double(sonar->state().settings().tvgB), 0.5);
            QCOMPARE(store->fGetPoiCount(), 1);
            QVERIFY2(mw->drawingEngine()->rowCount() >= rowsBefore,
                     qPrintable(QStringLiteral("%1 rows, %2 before").arg(mw->drawingEngine()->rowCount()).arg(rowsBefore)));
            QCOMPARE(info->fileStatus(), InformationCenter::Saving);
            QTRY_VERIFY(w.anyTipContains(QStringLiteral("数据中断")));
            keepPicture(w.window, QStringLiteral("day-%1-restart-after.png").arg(fault));
        }
        // One click stops it, the next starts it (no click lost to a stale state).
        click(w.window, start);
        QVERIFY(!start->property("checked").toBool());
        QTRY_COMPARE(footerStatus(w), QStringLiteral("未启动"));
        click(w.window, start);
        QVERIFY(start->property("checked").toBool());
        const quint32 restarted = mw->devInfo()->frameSerialNum();
        QTRY_VERIFY_WITH_TIMEOUT(mw->devInfo()->frameSerialNum() > restarted + 3, 15000);

        // Then the command channel goes mute while the data flow on.
        mw->cmdDialog()->setMuteMs(1000);
        sonar->commandServer().setMuteAfter(0);
        mw->cmdDialog()->luminSetting(QStringLiteral("8"));   // a setting nobody answers
        QTRY_VERIFY_WITH_TIMEOUT(!info->commandsAnswered(), 15000);
        QCOMPARE(footerStatus(w), QStringLiteral("命令无应答"));
        QCOMPARE(w.find<QObject>("linkIndicator")->property("color").value<QColor>(), QColor(QStringLiteral("#ef8f00")));
        QCOMPARE(info->connectStatus(), InformationCenter::ConnectStatus::Connected);
        const quint32 muted = mw->devInfo()->frameSerialNum();
        QTRY_VERIFY_WITH_TIMEOUT(mw->devInfo()->frameSerialNum() > muted + 5, 15000);
        QCOMPARE(info->fileStatus(), InformationCenter::Saving);
        keepPicture(w.window, QStringLiteral("day-3-mute.png"));
        sonar->commandServer().setMuteAfter(-1);
        mw->cmdDialog()->luminSetting(QStringLiteral("8"));
        QTRY_VERIFY_WITH_TIMEOUT(info->commandsAnswered(), 10000);
        QCOMPARE(footerStatus(w), QStringLiteral("已启动"));
        mw->cmdDialog()->setMuteMs(CmdDialog::kMuteMs);
        keepPicture(w.window, QStringLiteral("day-3-mute-after.png"));

        // Stopped, the file no longer grows: the badge shows its size on disk.
        click(w.window, start);
        QTest::qWait(1500);
        const qint64 onDisk = QFileInfo(dbPath).size();
        QVERIFY(onDisk > 0);
        QTRY_COMPARE(qint64(mw->statusMonitor()->recordedBytes()), QFileInfo(dbPath).size());
        QVERIFY(w.find("recBadge")->isVisible());
        click(w.window, record);
        QTRY_VERIFY(info->fileStatus() == InformationCenter::None);
        click(w.window, w.find("connectButton"));
        QTRY_COMPARE(info->connectStatus(), InformationCenter::ConnectStatus::None);

        // The target is still there, and in its journal.
        QCOMPARE(store->fGetPoiCount(), 1);
        QCOMPARE(PoiJournal::countIn(journal), 1);
        // One file set (one part for a few minutes), and it holds what was sent.
        const QStringList parts = QDir(data.path()).entryList({QStringLiteral("*.DB")}, QDir::Files);
        QCOMPARE(parts, QStringList{QStringLiteral("day.DB")});
        QFile f(dbPath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray recorded = f.readAll();
        QCOMPARE(recorded.size() % ZkSideScanSDK::packetSize, 0);
        const std::vector<uint8_t> sentBytes = sonar->frames().capturedPackets();
        QVERIFY(sentBytes.size() < kCaptureLimit * size_t(ZkSideScanSDK::packetSize));
        const QByteArray sent(reinterpret_cast<const char*>(sentBytes.data()), qsizetype(sentBytes.size()));
        const RecordingCheck::GapMatch match = RecordingCheck::matchSentWithGaps(recorded, sent);
        QVERIFY2(match.mismatch.isEmpty(), qPrintable(match.mismatch));
        // Gaps only where the sonar was away (a stop and start leaves none: nothing is sent).
        QVERIFY2(match.gaps <= 2, qPrintable(QString::number(match.gaps)));
        const RecordingCheck::Db db = RecordingCheck::readDb(dbPath);
        QVERIFY(db.frames.size() > 20);
        w.close();
    }

    // The name chosen is taken by an earlier recording: the recorder writes under a
    // free name, and the badge measures that file, not the old one.
    void badgeMeasuresThePartActuallyWritten()
    {
        SimOptions o = SimOptions::forWindow();
        o.rows = 400;
        SimFixture sonar(o);
        QVERIFY2(sonar.start(), sonar.error());
        QTemporaryDir data;
        const QString taken = data.filePath(QStringLiteral("line.DB"));
        {
            QFile old(taken);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(8 * ZkSideScanSDK::packetSize, '\0'));
        }
        Window w;
        QVERIFY(w.open());
        MainWindow* mw = w.mw.get();
        InformationCenter* info = mw->informationCenter();
        UiDriver ui(w.window);
        QVERIFY(connectAndStart(w, sonar.discoveryPort(), sonar.commandPort()));
        OQ_UI(ui, click(QStringLiteral("recordButton")));
        w.recordAnywayIfAsked();
        OQ_UI(ui, chooseFile(taken));
        QTRY_VERIFY(info->fileStatus() == InformationCenter::Saving);
        const QString part = mw->fileSave()->currentPart();
        QVERIFY2(!part.isEmpty() && part != taken, qPrintable(part));
        const quint32 frame = mw->devInfo()->frameSerialNum();
        QTRY_VERIFY_WITH_TIMEOUT(mw->devInfo()->frameSerialNum() > frame + 5, 15000);
        click(w.window, w.find("startButton"));   // stop: the file stops growing
        QTest::qWait(1500);
        QVERIFY(QFileInfo(part).size() > 0);
        QTRY_COMPARE(qint64(mw->statusMonitor()->recordedBytes()), QFileInfo(part).size());
        QCOMPARE(QFileInfo(taken).size(), qint64(8 * ZkSideScanSDK::packetSize));   // the old one untouched
        click(w.window, w.find("recordButton"));
        QTRY_VERIFY(info->fileStatus() == InformationCenter::None);
        w.close();
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstDayAtSea t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_day_at_sea.moc"
