// The replay bar in the operator's window, driven with the mouse: it shows while
// a recording is loaded, labels the slider with the recording's UTC times, and
// a click on the slider, the step buttons and play/pause move the waterfall, the
// navigation pane and the track to the ping of that time.

#include "DbFixture.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include "processClass/DrawingEngine.h"
#include "processClass/FileLoader.h"
#include "showClass/DevInfo.h"
#include "showClass/GpsStruct.h"
#include "showClass/InformationCenter.h"
#include "showClass/ReplayControl.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace WindowFixture;

namespace {

constexpr qint64 kT0Ms = 1'704'067'200'000;   // 2024-01-01 00:00:00 UTC
constexpr int kPings = 600;                   // one minute at 10 pings/s

// Frame n (from 1) received at kT0Ms + (n - 1) * 100 ms, at longitude 120 + n * 1e-5.
QByteArray minuteOfPings()
{
    QByteArray bytes;
    for (int i = 0; i < kPings; ++i) {
        DbFixture::Frame f;
        f.number = uint32_t(i + 1);
        f.receptionUs = (kT0Ms + i * 100) * 1000;
        bytes += DbFixture::frame(f);
    }
    return bytes;
}

QString utc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString("HH:mm:ss");
}

// The navigation pane's frame line as shown.
QString shownFrameLine(QObject* root)
{
    auto* column = root->findChild<QQuickItem*>(QStringLiteral("navigationColumn"));
    if (!column)
        return QString();
    for (QQuickItem* line : column->childItems()) {
        const QString text = line->property("text").toString();
        if (text.startsWith(QStringLiteral("帧号：")))
            return text;
    }
    return QString();
}

} // namespace

class TstReplayBar : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        OQ_INIT_WINDOW_TEST(m_dir.path());
        ZkSideScanSDK::packetSize = ZkSideScanSDK::kDefaultPacketSize;
    }

    void replayBarDrivesTheViews()
    {
        const QString path = m_dir.filePath("minute.DB");
        QVERIFY(DbFixture::writeFile(path, minuteOfPings()));

        Window w;
        QVERIFY(w.open());
        MainWindow* mw = w.mw.get();
        UiDriver ui(w.window);
        QQuickItem* bar = w.find("replayBar");
        QVERIFY(bar);
        QVERIFY(!bar->isVisible());

        QObject* functionBar = w.root->findChild<QObject*>(QStringLiteral("cFunctionBtn"));
        auto* dialog = qvariant_cast<QObject*>(functionBar->property("openDialog"));
        QVERIFY(dialog && dialog->setProperty("selectedFile", QUrl::fromLocalFile(path)));
        QVERIFY(QMetaObject::invokeMethod(dialog, "accepted"));

        // Loaded as fast as possible: the whole minute, the bar at its end.
        ReplayControl* rc = mw->replayControl();
        QVERIFY(rc);
        QTRY_VERIFY(bar->isVisible());
        QTRY_COMPARE(rc->pingCount(), double(kPings));
        QTRY_COMPARE(mw->devInfo()->frameSerialNum(), uint(kPings));
        QTRY_VERIFY(!rc->playing());
        QCOMPARE(w.find("replayStartTime")->property("text").toString(), utc(kT0Ms));
        QCOMPARE(w.find("replayEndTime")->property("text").toString(), utc(kT0Ms + (kPings - 1) * 100));

        OQ_UI(ui, chooseInCombo("replaySpeed", "1×"));
        QTRY_COMPARE(rc->speed(), 1.0);
        // The list has gone (a press while it closes only closes it).
        auto* speedList = w.find("replaySpeed")->property("popup").value<QObject*>();
        QTRY_VERIFY(!speedList->property("visible").toBool());

        // A click a quarter along the slider: the ping of that time everywhere.
        QSignalSpy points(mw->informationCenter(), &InformationCenter::sigSidescanTrackPointAdded);
        auto* slider = w.find("replaySlider");
        QVERIFY(slider && slider->isEnabled());
        const double left = slider->property("leftPadding").toDouble();
        const double span = slider->property("availableWidth").toDouble();
        const QPointF at = slider->mapToScene(QPointF(left + span * 0.25, slider->height() / 2));
        QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier, at.toPoint());
        const double sought = slider->property("value").toDouble();
        QVERIFY2(sought > kT0Ms + 10'000 && sought < kT0Ms + 20'000, qPrintable(QString::number(sought - kT0Ms) + " " + QString::number(slider->property("from").toDouble() - kT0Ms) + " " + QString::number(slider->property("to").toDouble() - kT0Ms) + " " + QString::number(rc->timeMs() - kT0Ms)));
        const uint frame = uint((qint64(sought) - kT0Ms) / 100) + 1;   // the last ping at or before
        QTRY_COMPARE(mw->devInfo()->frameSerialNum(), frame);
        QTRY_COMPARE(shownFrameLine(w.root), QStringLiteral("帧号：%1").arg(frame));
        DrawingEngine* engine = mw->drawingEngine();
        ScanRow newest;
        QVERIFY(engine->rowAt(engine->rowCount() - 1, newest));
        QCOMPARE(newest.frameNumber, frame);
        QCOMPARE(engine->rowCount(), int(frame));
        QTRY_VERIFY(!points.isEmpty());
        QCOMPARE(points.last().first().value<GpsStruct>().longitude, 120.0 + frame * 1e-5);
        QVERIFY(w.find("replayPosition")->property("text").toString().contains(
            QDateTime::fromMSecsSinceEpoch(kT0Ms + (frame - 1) * 100, Qt::UTC).toString("HH:mm:ss.")));

        // One ping back and forward again.
        OQ_UI(ui, click("replayStepBack"));
        QTRY_COMPARE(mw->devInfo()->frameSerialNum(), frame - 1);
        QTRY_COMPARE(engine->rowCount(), int(frame - 1));
        OQ_UI(ui, click("replayStepForward"));
        QTRY_COMPARE(mw->devInfo()->frameSerialNum(), frame);
        QCOMPARE(points.last().first().value<GpsStruct>().longitude, 120.0 + frame * 1e-5);

        // Play at 1x moves on; pause holds.
        OQ_UI(ui, click("replayPlay"));
        QTRY_VERIFY(rc->playing());
        QTRY_VERIFY(mw->devInfo()->frameSerialNum() > frame + 2);
        OQ_UI(ui, click("replayPlay"));
        QTRY_VERIFY(!rc->playing());
        const uint held = mw->devInfo()->frameSerialNum();
        QTest::qWait(400);
        QCOMPARE(mw->devInfo()->frameSerialNum(), held);
        QVERIFY(held < frame + 100);   // paced, not as fast as possible
        keepPicture(w.window, "replay-bar.png");

        // The speed chosen is the next session's: a new window replays at 1x,
        // and its bar says so.
        w.close();
        Window next;
        QVERIFY(next.open());
        QCOMPARE(next.mw->replayControl()->speed(), 1.0);
        QCOMPARE(next.find("replaySpeed")->property("currentText").toString(), QStringLiteral("1×"));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstReplayBar t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_replay_bar.moc"
