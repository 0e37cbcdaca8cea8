// ctest-labels: slow
// ctest-timeout: 240
// ctest-link: oq_sonar_sim
//
// The operator's whole job against the simulated sonar, through the window as
// the operator uses it: find, connect, start, watch, record, disconnect, play back.

#include "RecordingCheck.h"
#include "SimFixture.h"
#include "WindowFixture.h"

#include "netClass/UdpReceiver.h"
#include "processClass/DrawingEngine.h"
#include "processClass/FileSave.h"
#include "processClass/Processing.h"
#include "processClass/RenderParams.h"
#include "processClass/SearchDev.h"
#include "sdk/packageInfo.h"
#include "showClass/CmdDialog.h"
#include "showClass/DevInfo.h"
#include "showClass/EntryPoint.h"
#include "showClass/InformationCenter.h"
#include "showClass/LanguageSet.h"
#include "showClass/MainWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace WindowFixture;

namespace {

int nonZero(const uint8_t* buffer, int count)
{
    int n = 0;
    for (int i = 0; buffer && i < count; ++i)
        n += buffer[i] != 0;
    return n;
}

} // namespace

class TstOperatorWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        OQ_INIT_WINDOW_TEST(QString());
    }

    void findConnectStreamRecordAndPlayBack()
    {
        // Discovery is answered on every address of the namespace (only loopback),
        // so the window's broadcast probe reaches it.
        SimOptions o = SimOptions::forWindow();
        // Every datagram sent is kept, to compare the recording with (a few
        // thousand are sent in this test).
        constexpr size_t kCaptureLimit = 100000;
        o.capturePackets = kCaptureLimit;
        SimFixture sonar(o);
        QVERIFY2(sonar.start(), sonar.error());

        QTemporaryDir dataDir;
        QVERIFY(dataDir.isValid());
        const qint64 testStartUs = QDateTime::currentMSecsSinceEpoch() * 1000;

        Window w;
        QVERIFY(w.open());   // the document loaded, its window exposed
        QQuickWindow* window = w.window;
        MainWindow* mw = w.mw.get();
        QVERIFY(mw->cmdDialog() && mw->informationCenter() && mw->devInfo() && mw->scanDisplayManager());
        mw->searchDev()->setProbePort(sonar.discoveryPort());
        mw->cmdDialog()->setCommandPort(sonar.commandPort());
        InformationCenter* info = mw->informationCenter();
        QTRY_VERIFY(mw->udpReceiver()->boundPort() != 0);
        QTRY_COMPARE(info->recvSonarUdpDataPort(), QString::number(mw->udpReceiver()->boundPort()));   // R1

        QObject* functionBar = w.find<QObject>("cFunctionBtn");
        QQuickItem* panel = w.find("c_connectToSonar");
        QVERIFY(functionBar && panel);
        QVERIFY(!panel->isVisible());

        // --- find the simulated sonar
        click(window, w.find("connectButton"));
        QVERIFY(panel->isVisible());
        QCOMPARE(info->connectStatus(), InformationCenter::ConnectStatus::TryConnect);
        QCOMPARE(w.find("connectStatusText")->property("text").toString(), QStringLiteral("搜索中"));
        const QString listed = QStringLiteral("OQ7105SIM000001\n127.0.0.1");
        QTRY_VERIFY_WITH_TIMEOUT(info->searchedNameAndIp().contains(listed), 10000);
        QTRY_COMPARE(w.find("deviceList")->property("count").toInt(), 1);
        QTRY_COMPARE(w.find("ipField")->property("text").toString(), QStringLiteral("127.0.0.1"));

        // With loopback only, the search reports "no network" in the modal warning
        // dialog (the operator closes it with OK) yet still finds the sonar on loopback.
        UiDriver ui(window);
        QObject* warn = ui.waitForPopup(QStringLiteral("c_warnMsgDialog"));
        QVERIFY2(warn, qPrintable(ui.error()));
        QCOMPARE(warn->property("m_text").toString(), QStringLiteral("无网络"));
        OQ_UI(ui, clickPopupButton(QStringLiteral("c_warnMsgDialog"), QStringLiteral("确定")));

        // --- connect
        click(window, w.find("connectSonarButton"));
        QTRY_VERIFY_WITH_TIMEOUT(info->isConnectedDev(), 10000);
        QTRY_COMPARE(info->connectStatus(), InformationCenter::ConnectStatus::Connected);
        QTRY_VERIFY(!panel->isVisible());
        QVERIFY2(w.anyTipContains(QStringLiteral("已连接：OQ7105SIM000001")), qPrintable(w.tips().join(" | ")));
        QCOMPARE(w.find("sonarStatusText")->property("text").toString(), QStringLiteral("已连接"));
        QTRY_VERIFY(sonar->state().settings().hasDestination());

        // --- start: frames arrive and are painted
        QQuickItem* start = w.find("startButton");
        QVERIFY(start->isEnabled());
        click(window, start);
        QVERIFY(start->property("checked").toBool());
        QCOMPARE(info->colorTable(), ColorTable::colorName(6));
        QCOMPARE(w.find("sonarStatusText")->property("text").toString(), QStringLiteral("已启动"));
        QTRY_VERIFY_WITH_TIMEOUT(mw->processing()->frameCount() >= 3, 15000);
        QTRY_VERIFY(mw->drawingEngine()->rowCount() >= 3);
        // The header mirror shows the simulator's range.
        QTRY_COMPARE(mw->devInfo()->maxDist(), sonar->state().settings().range);
        // The sidescan buffer holds the simulator's picture, not zeros.
        RenderParams* params = mw->renderParams();
        QVERIFY(params->sidescanBuffer && params->sidescanWidth > 0 && params->sidescanHeight > 0);
        QTRY_VERIFY(nonZero(params->sidescanBuffer, params->sidescanWidth * params->sidescanHeight)
                    > params->sidescanWidth * 2);
        // OQ_WATERFALL_SHOT=file.png keeps a picture of the live window (README).
        if (qEnvironmentVariableIsSet("OQ_WATERFALL_SHOT")) {
            QTest::qWait(10000);
            QVERIFY(window->grabWindow().save(qEnvironmentVariable("OQ_WATERFALL_SHOT")));
        }
        // The command tips reached the footer.
        QTRY_VERIFY(w.anyTipContains(QStringLiteral("命令发送成功")));

        // --- record a few seconds
        QQuickItem* record = w.find("recordButton");
        QVERIFY(record->isEnabled());
        QVERIFY(!w.find("loadButton")->isEnabled());
        const QString dbPath = dataDir.filePath(QStringLiteral("line1.DB"));
        OQ_UI(ui, click(QStringLiteral("recordButton")));
        w.recordAnywayIfAsked();
        // A save dialog, proposing a name of the sonar, the date and the time.
        QVERIFY(ui.waitForFileDialog());
        QCOMPARE(ui.fileDialogTitle(), QStringLiteral("保存录制文件"));
        QCOMPARE(ui.fileDialogAcceptText(), QStringLiteral("保存"));
        QVERIFY2(QRegularExpression(QStringLiteral("^OQ7105SIM000001_\\d{8}_\\d{6}\\.DB$")).match(ui.fileDialogName()).hasMatch(),
                 qPrintable(ui.fileDialogName()));
        // Going to the survey's folder keeps the proposed name.
        const QString proposed = ui.fileDialogName();
        OQ_UI(ui, goToFolder(dataDir.path()));
        QTest::qWait(50);
        QCOMPARE(ui.fileDialogName(), proposed);
        OQ_UI(ui, chooseFile(dbPath));
        QTRY_VERIFY(info->fileStatus() == InformationCenter::Saving);
        // The footer says so: "保存中" until the status monitor's next report puts
        // the REC badge in its place.
        QQuickItem* recBadge = w.find("recBadge");
        QVERIFY(recBadge);
        QVERIFY(recBadge->isVisible()
                || w.find("fileStatusText")->property("text").toString() == QStringLiteral("保存中"));
        QTRY_VERIFY(recBadge->isVisible());
        QCOMPARE(w.find("fileStatusText")->property("text").toString(), QString());
        const quint64 framesBefore = mw->processing()->frameCount();
        QTRY_VERIFY_WITH_TIMEOUT(mw->processing()->frameCount() >= framesBefore + 6, 15000);
        click(window, record);   // stop
        QTRY_VERIFY(info->fileStatus() == InformationCenter::None);
        // Whole packets of the simulator's frames, starting with a frame's first packet.
        const RecordingCheck::Db db = RecordingCheck::readDb(dbPath);
        QVERIFY(db.opened);
        QCOMPARE(db.bytes % ZkSideScanSDK::packetSize, 0);
        QCOMPARE(db.refused, 0);
        QCOMPARE(int(db.firstPacketIndex), 0);
        QVERIFY2(db.frames.size() >= 5, qPrintable(QString::number(db.frames.size())));
        // Byte for byte what the sonar sent, a contiguous run of it, apart from the
        // fields the receiver stamps: those hold the reception time and no position.
        const qint64 streamEndUs = QDateTime::currentMSecsSinceEpoch() * 1000;
        const std::vector<uint8_t> sentBytes = sonar->frames().capturedPackets();
        QVERIFY(sentBytes.size() < kCaptureLimit * size_t(ZkSideScanSDK::packetSize));
        const QByteArray sent(reinterpret_cast<const char*>(sentBytes.data()), qsizetype(sentBytes.size()));
        QByteArray recorded;
        {
            QFile f(dbPath);
            QVERIFY(f.open(QIODevice::ReadOnly));
            recorded = f.readAll();
        }
        const RecordingCheck::SentMatch match = RecordingCheck::matchSent(recorded, sent);
        QVERIFY2(match.mismatch.isEmpty(), qPrintable(match.mismatch));
        for (qint64 pos = 0; pos < recorded.size(); pos += ZkSideScanSDK::packetSize) {
            ZkSideScanSDK::packageInfo h;
            std::memcpy(&h, recorded.constData() + pos, sizeof h);
            const qint64 at = ZkSideScanSDK::receptionTimeUs(h);
            QVERIFY2(at >= testStartUs && at <= streamEndUs, qPrintable(QString::number(at)));
            QVERIFY(!ZkSideScanSDK::hasPosition(h));
        }

        // --- disconnect
        click(window, w.find("connectButton"));
        // The back end closes the link on its worker; the status follows its report.
        QTRY_COMPARE(info->connectStatus(), InformationCenter::ConnectStatus::None);
        QVERIFY(!start->property("checked").toBool());
        QTRY_VERIFY(!record->isEnabled());
        QTRY_VERIFY(w.find("loadButton")->isEnabled());
        QCOMPARE(w.find("sonarStatusText")->property("text").toString(), QStringLiteral("未连接"));

        // --- play the recording back
        QSignalSpy loaded(info, &InformationCenter::sigfileLoaded);
        QSignalSpy trackPoints(info, &InformationCenter::sigSidescanTrackPointAdded);
        QVERIFY(!info->hasGps());
        OQ_UI(ui, click(QStringLiteral("loadButton")));
        OQ_UI(ui, chooseFile(dbPath));
        QCOMPARE(loaded.count(), 1);
        QVERIFY(w.anyTipContains(QStringLiteral("加载文件成功：") + dbPath));
        QTRY_VERIFY(mw->drawingEngine()->rowCount() >= 3);
        // The sidescan view paints them: image rows of the file's picture (a few
        // seconds of pings make two), not a few stray pixels.
        QTRY_VERIFY(nonZero(params->sidescanBuffer, params->sidescanWidth * params->sidescanHeight)
                    >= params->sidescanWidth);
        // Every frame of the file is in the waterfall, in file order, each row's
        // samples the file's bytes.
        DrawingEngine* engine = mw->drawingEngine();
        QTRY_COMPARE(engine->rowCount(), int(db.frames.size()));
        const QList<uint32_t> numbers = db.frames.keys();
        for (int i = 0; i < engine->rowCount(); ++i) {
            ScanRow row;
            QVERIFY(engine->rowAt(i, row));
            QCOMPARE(row.frameNumber, numbers.at(i));
            const QByteArray& file = db.frames[row.frameNumber];
            QByteArray shown(file.size() + 16, '\0');
            const size_t n = engine->rowSamples(i, reinterpret_cast<uint8_t*>(shown.data()), size_t(shown.size()));
            // The rows the header counts (the last packet's room past them is padding).
            QCOMPARE(n, size_t(row.sampleCount) * row.rowStride);
            QVERIFY(n > 0 && qsizetype(n) <= file.size());
            QVERIFY2(shown.left(qsizetype(n)) == file.left(qsizetype(n)), qPrintable(QStringLiteral("frame %1").arg(row.frameNumber)));
        }
        // Recorded without a GPS: its frames carry no position and make no track point.
        QCOMPARE(trackPoints.count(), 0);

        // A file the loader refuses says so in the footer and reports no load.
        const QString bogus = dataDir.filePath(QStringLiteral("short.xtf"));
        {
            QFile f(bogus);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(100, 'x'));   // far shorter than an XTF file header
        }
        OQ_UI(ui, click(QStringLiteral("loadButton")));
        OQ_UI(ui, chooseFile(bogus));
        QCOMPARE(loaded.count(), 1);
        QVERIFY(!w.anyTipContains(QStringLiteral("加载文件成功：") + bogus));
        QTRY_VERIFY(w.anyTipContains(QStringLiteral("文件头不足1024字节")));

        w.close();
        sonar.stop();
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstOperatorWindow t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_operator_window.moc"
