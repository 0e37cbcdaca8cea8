// ctest-labels: slow
// ctest-timeout: 300
// ctest-link: oq_sonar_sim
//
// Where a click would throw work away the window asks first, and the answer is
// kept to: disconnecting or quitting while recording, clearing the map's track,
// loading a recording with points of interest in the list. Each case as the
// operator does it, answered both ways.

#include "DbFixture.h"
#include "SimFixture.h"
#include "WindowFixture.h"

#include "processClass/GpsTrackPipeline.h"
#include "processClass/TrackPoint.h"
#include "showClass/POIImageProvider.h"
#include "showClass/PoiJournal.h"
#include "showClass/PoiRecord.h"
#include "showClass/ScanDisplayManager.h"

#include <QDir>
#include <QFile>
#include <QGeoCoordinate>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace WindowFixture;

namespace {

// The values pass through the data table as int, because its column is declared so, and the test
// compares them with int(Ask::...). LoadWithPois is not compared anywhere: it is the test's last
// else, so a new value without a branch of its own would run as the load case.
enum class Ask { Disconnect, Quit, ClearMap, LoadWithPois };

} // namespace

// Each data row opens its own Window, brings the program to the state in which it has to ask,
// hands the expected question and a button to answer(), and then checks state that shows whether
// the action went ahead. m_settings belongs to the whole run. The crash test points
// OQ_SETTINGS_DIR at a folder of its own and sets it back to m_settings at its end.
class TstWorkQuestions : public QObject
{
    Q_OBJECT
    QTemporaryDir m_settings;

    // The question in the message dialog, answered with the button showing `answer`.
    static bool answer(Window& w, const QString& question, const QString& button)
    {
        // The dialog may open only after some event handling, so its text is polled for up to 3 s.
        // A part of the text is enough, which lets the table leave out the rest of the wording.
        // The result is a bool because QVERIFY in here would leave only this helper; the caller's
        // QVERIFY ends the test.
        if (!QTest::qWaitFor([&] { return w.messageDialogText().contains(question); }, 3000)) {
            qWarning() << "no question" << question << "but" << w.messageDialogText();
            return false;
        }
        UiDriver ui(w.window);
        if (!ui.clickPopupButton(QStringLiteral("cMyMessageDialog"), button)) {
            qWarning() << ui.error();
            return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        OQ_INIT_WINDOW_TEST(m_settings.path());
    }

    void askedBeforeWorkIsLost_data()
    {
        QTest::addColumn<int>("ask");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("done");   // the answer lets the action happen
        const QString disconnect = QStringLiteral("正在录制：断开连接将结束录制");
        const QString quit = QStringLiteral("正在录制：退出将结束录制");
        const QString clear = QStringLiteral("是否清除地图上的航迹");
        const QString load = QStringLiteral("加载文件后保留还是清空");
        QTest::newRow("disconnect while recording: cancel") << int(Ask::Disconnect) << disconnect << QStringLiteral("取消") << false;
        QTest::newRow("disconnect while recording: disconnect") << int(Ask::Disconnect) << disconnect << QStringLiteral("断开") << true;
        QTest::newRow("quit while recording: cancel") << int(Ask::Quit) << quit << QStringLiteral("取消") << false;
        QTest::newRow("quit while recording: quit") << int(Ask::Quit) << quit << QStringLiteral("退出") << true;
        QTest::newRow("clear the map: cancel") << int(Ask::ClearMap) << clear << QStringLiteral("取消") << false;
        QTest::newRow("clear the map: clear") << int(Ask::ClearMap) << clear << QStringLiteral("清除") << true;
        // For the two load rows `done` means that the list is emptied. The load itself goes ahead
        // with either answer.
        QTest::newRow("load with POIs: keep") << int(Ask::LoadWithPois) << load << QStringLiteral("保留") << false;
        QTest::newRow("load with POIs: clear") << int(Ask::LoadWithPois) << load << QStringLiteral("清空") << true;
    }

    void askedBeforeWorkIsLost()
    {
        QFETCH(int, ask);
        QFETCH(QString, question);
        QFETCH(QString, button);
        QFETCH(bool, done);
        // Declared before the window, so the folder is removed only after the window that has
        // files open in it is gone.
        QTemporaryDir data;
        SimFixture sonar(SimOptions::forWindow());
        Window w;
        QVERIFY(w.open());
        MainWindow* mw = w.mw.get();
        InformationCenter* info = mw->informationCenter();
        POIImageProvider* store = mw->scanDisplayManager()->pOIImageProvider();
        UiDriver ui(w.window);

        if (ask == int(Ask::Disconnect) || ask == int(Ask::Quit)) {
            // Only the two recording cases need a sonar. The other rows construct the fixture but
            // never start it.
            QVERIFY2(sonar.start(), sonar.error());
            QVERIFY(connectAndStart(w, sonar.discoveryPort(), sonar.commandPort()));
            OQ_UI(ui, click(QStringLiteral("recordButton")));
            w.recordAnywayIfAsked();
            OQ_UI(ui, chooseFile(data.filePath(QStringLiteral("q.DB"))));
            // The click below must find the recording running, or there would be nothing to ask
            // about. The status changes some time after the file is chosen, hence the polling.
            QTRY_VERIFY(info->fileStatus() == InformationCenter::Saving);
            if (ask == int(Ask::Disconnect))
                OQ_UI(ui, click(QStringLiteral("connectButton")));
            else
                w.window->close();   // as the window's close button does
            QVERIFY(answer(w, question, button));
            if (done) {
                // Both actions must end the recording first. After that, disconnecting has to drop
                // the connection, while quitting has to hide the window.
                QTRY_VERIFY(info->fileStatus() == InformationCenter::None);
                if (ask == int(Ask::Disconnect))
                    QTRY_COMPARE(info->connectStatus(), InformationCenter::ConnectStatus::None);
                else
                    QTRY_VERIFY(!w.window->isVisible());
            } else {
                // After a cancel no change is expected, so there is no event to wait for. The half
                // second gives an action that went ahead regardless time to show in the three
                // states checked next.
                QTest::qWait(500);
                QCOMPARE(info->fileStatus(), InformationCenter::Saving);
                QCOMPARE(info->connectStatus(), InformationCenter::ConnectStatus::Connected);
                QVERIFY(w.window->isVisible());
            }
        } else if (ask == int(Ask::ClearMap)) {
            info->setProperty("mapVisible", true);
            // The test sees the track through this signal: the first argument of the last emission
            // is the list of coordinates, and an empty list means a cleared track.
            QSignalSpy raw(mw->trackPipeline(), &GpsTrackPipeline::sigRawReady);
            for (int i = 0; i < 20; ++i) {
                TrackPoint p;
                // Steps of 0.0001 degrees of latitude are about 11 m, so the 20 points run from
                // 30.0 to 30.0019, some 211 m due north.
                p.latitude = 30.0 + i * 1e-4;
                p.longitude = 120.0;
                p.speed = 2.0;
                p.maxDist = 30.0;
                mw->trackPipeline()->pushPoint(p);
            }
            // The track must have been delivered with points in it before the click, or a cleared
            // track could not be told from one that never arrived.
            QTRY_VERIFY(!raw.isEmpty() && !raw.last().first().value<QList<QGeoCoordinate>>().isEmpty());
            // From here the spy holds only later emissions. cleared() is false while it is empty,
            // so the clear rows need a new emission carrying an empty list.
            raw.clear();
            OQ_UI(ui, click(QStringLiteral("mapClearButton")));
            QVERIFY(answer(w, question, button));
            const auto cleared = [&] {
                return !raw.isEmpty() && raw.last().first().value<QList<QGeoCoordinate>>().isEmpty();
            };
            // A cancel is proved by waiting the full second without seeing an empty list. New
            // emissions that still carry points are allowed.
            if (done)
                QTRY_VERIFY(cleared());
            else
                QVERIFY(!QTest::qWaitFor(cleared, 1000));
            info->setProperty("mapVisible", false);
        } else {
            // A point in the list (from a POI file, as after a session), then a load.
            const QString recording = data.filePath(QStringLiteral("line.DB"));
            QByteArray bytes;
            // Thirty frames numbered 1 to 30, with the other fields at the defaults of
            // DbFixture::Frame.
            for (uint32_t n = 1; n <= 30; ++n) {
                DbFixture::Frame f;
                f.number = n;
                bytes += DbFixture::frame(f);
            }
            QVERIFY(DbFixture::writeFile(recording, bytes));
            PoiRecord p;
            p.latitude = 30.0;
            p.longitude = 120.0;
            store->addPoi(p);
            QCOMPARE(store->fGetPoiCount(), 1);
            OQ_UI(ui, click(QStringLiteral("loadButton")));
            // This question comes before the file dialog, so it has to be answered before
            // chooseFile.
            QVERIFY(answer(w, question, button));
            OQ_UI(ui, chooseFile(recording));
            QTRY_VERIFY(!info->fileLoading());
            // The recording brings no points of its own: the count is 1 if the point was kept and
            // 0 if it was cleared.
            QCOMPARE(store->fGetPoiCount(), done ? 0 : 1);
        }
        w.close();
    }

    // A run that ends without closing (a crash, a power cut) leaves its journal
    // named in the settings folder: the next start offers its points.
    void pointsOfACrashedRunAreOffered_data()
    {
        QTest::addColumn<bool>("read");
        QTest::newRow("read") << true;
        QTest::newRow("leave") << false;
    }

    void pointsOfACrashedRunAreOffered()
    {
        QFETCH(bool, read);
        QTemporaryDir dir;
        // Set before the first window is made, so that this test's marker file lands in `dir` and
        // not in the folder shared by the other tests.
        qputenv("OQ_SETTINGS_DIR", dir.path().toLocal8Bit());
        // Kept outside the block because the marker file is gone once the window has closed. Its
        // text is needed later to stage the crash.
        QString marker;
        {
            Window w;
            QVERIFY(w.open());
            POIImageProvider* store = w.mw->scanDisplayManager()->pOIImageProvider();
            PoiRecord p;
            p.latitude = 30.0;
            p.longitude = 120.0;
            store->addPoi(p);
            // The same point twice counts as two entries; equal positions are not merged.
            store->addPoi(p);
            const QString journal = w.mw->poiJournal()->path();
            // The points reach the journal file with a delay. Both must be on disk before the
            // window closes, since the question asked later names the number 2.
            QTRY_COMPARE(PoiJournal::countIn(journal), 2);
            QFile m(QDir(dir.path()).filePath(QStringLiteral("poi-journal.open")));
            QVERIFY(m.open(QIODevice::ReadOnly));
            marker = QString::fromUtf8(m.readAll());
            // The marker holds the journal's path and nothing else, not even a line end.
            QCOMPARE(marker, journal);
            w.close();   // a clean end takes the marker away: nothing to offer
        }
        {
            Window w;
            QVERIFY(w.open());
            // Gives a question that should not come time to appear; checking at once could pass
            // too early.
            QTest::qWait(300);
            QVERIFY2(w.messageDialogText().isEmpty(), qPrintable(w.messageDialogText()));
            w.close();
        }
        // What a crash leaves: the marker still naming the journal.
        {
            QFile m(QDir(dir.path()).filePath(QStringLiteral("poi-journal.open")));
            // Opening for writing creates the file anew. The end of the block closes it, so the
            // path is on disk before the next window starts.
            QVERIFY(m.open(QIODevice::WriteOnly));
            m.write(marker.toUtf8());
        }
        Window w;
        QVERIFY(w.open());
        POIImageProvider* store = w.mw->scanDisplayManager()->pOIImageProvider();
        QVERIFY(answer(w, QStringLiteral("上次运行未正常结束，找到 2 个POI"),
                       read ? QStringLiteral("读取") : QStringLiteral("不读取")));
        // Declining leaves the list empty, although the journal still held two points when the
        // question was asked.
        QTRY_COMPARE(store->fGetPoiCount(), read ? 2 : 0);
        w.close();
        // `dir` is deleted when this function returns, so a window opened later must not be left
        // pointing at it.
        qputenv("OQ_SETTINGS_DIR", m_settings.path().toLocal8Bit());
    }
};

int main(int argc, char** argv)
{
    // The application object has to exist before a test opens a window. qExec returns the number
    // of failed tests, which becomes the exit code.
    QApplication app(argc, argv);
    TstWorkQuestions t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_work_questions.moc"
