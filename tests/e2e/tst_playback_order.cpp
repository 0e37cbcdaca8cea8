// Opening a recording while another is still loading: the first load ends before
// the waterfall, the track and the display are cleared, so nothing of the first
// file reaches the new view; the load button waits while a load runs.

#include "DbFixture.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include "processClass/DrawingEngine.h"
#include "processClass/FileLoader.h"
#include "showClass/DevInfo.h"
#include "showClass/GpsStruct.h"
#include "showClass/InformationCenter.h"
#include "showClass/ScanDisplayManager.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>

using namespace WindowFixture;

namespace {

// `frames` frames numbered from `first`, every packet stamped at `longitude`.
QByteArray recording(uint32_t first, int frames, double longitude)
{
    QByteArray bytes;
    for (int n = 0; n < frames; ++n) {
        DbFixture::Frame f;
        f.number = first + uint32_t(n);
        QByteArray frame = DbFixture::frame(f);
        // A boat under way (about 1 m per frame): a position that never changes
        // is a GPS that stopped, placed no further than extrapolation allows.
        // One spike of about 1 km in the second file: a fix the map never shows.
        const double at = longitude + n * 1e-5 + (longitude == 50.0 && n == 20 ? 0.01 : 0.0);
        for (qsizetype p = 0; p < frame.size(); p += ZkSideScanSDK::packetSize)
            std::memcpy(frame.data() + p + offsetof(ZkSideScanSDK::packageInfo, longitude), &at, sizeof at);
        bytes += frame;
    }
    return bytes;
}

void acceptOpenDialog(QObject* functionBar, const QString& path)
{
    auto* dialog = qvariant_cast<QObject*>(functionBar->property("openDialog"));
    QVERIFY(dialog);
    QVERIFY(dialog->setProperty("selectedFile", QUrl::fromLocalFile(path)));
    QVERIFY(QMetaObject::invokeMethod(dialog, "accepted"));
}

} // namespace

class TstPlaybackOrder : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        OQ_INIT_WINDOW_TEST(m_dir.path());
        ZkSideScanSDK::packetSize = ZkSideScanSDK::kDefaultPacketSize;
    }

    void secondLoadNeverMixesFiles()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath("first.DB");
        const QString second = dir.filePath("second.DB");
        QVERIFY(DbFixture::writeFile(first, recording(1, 2000, 10.0)));
        QVERIFY(DbFixture::writeFile(second, recording(100000, 40, 50.0)));

        Window w;
        QVERIFY(w.open());
        MainWindow* mw = w.mw.get();
        InformationCenter* info = mw->informationCenter();
        QObject* functionBar = w.root->findChild<QObject*>(QStringLiteral("cFunctionBtn"));
        QQuickItem* loadButton = w.find("loadButton");
        QVERIFY(functionBar && loadButton);
        QVERIFY(loadButton->isEnabled());

        // The first file loads slowly (a long pause after each chunk).
        mw->fileLoader()->setChunkPauseMs(400);
        acceptOpenDialog(functionBar, first);
        QVERIFY(info->fileLoading());
        QVERIFY(!loadButton->isEnabled());
        QTRY_VERIFY(mw->drawingEngine()->rowCount() > 0);
        QTRY_VERIFY(mw->devInfo()->frameSerialNum() > 0);

        // The second file while the first is still loading.
        QSignalSpy points(info, &InformationCenter::sigSidescanTrackPointAdded);
        acceptOpenDialog(functionBar, second);
        const int pointsBefore = int(points.count());   // the first file's, delivered before the clear
        QTRY_VERIFY_WITH_TIMEOUT(!info->fileLoading(), 20000);
        QTRY_VERIFY(loadButton->isEnabled());

        DrawingEngine* engine = mw->drawingEngine();
        QCOMPARE(engine->rowCount(), 40);
        for (int i = 0; i < engine->rowCount(); ++i) {
            ScanRow row;
            QVERIFY(engine->rowAt(i, row));
            QVERIFY2(row.frameNumber >= 100000, qPrintable(QString::number(row.frameNumber)));
            QVERIFY2(std::abs(row.longitude - 50.0) < 1e-3, qPrintable(QString::number(row.longitude, 'f', 6)));
        }
        QTest::qWait(200);   // anything still queued would arrive now
        QCOMPARE(int(points.count()) - pointsBefore, 39);
        for (int i = pointsBefore; i < points.count(); ++i)
            QVERIFY(std::abs(points.at(i).first().value<GpsStruct>().longitude - 50.0) < 1e-3);
        QCOMPARE(mw->devInfo()->frameSerialNum(), 100039u);
        const auto limits = engine->pathOffLimits();
        QCOMPARE(mw->scanDisplayManager()->pathOffBegin(), limits.first);
        QCOMPARE(mw->scanDisplayManager()->pathOffEnd(), limits.second);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstPlaybackOrder t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_playback_order.moc"
