// ctest-labels: slow
// ctest-timeout: 180
// ctest-link: oq_sonar_sim
// The status line against the simulated sonar: the link turns red when a started
// sonar goes mute and recovers when it streams again, the ping rate follows the
// stream, and a recording's badge counts what lands on disk.

#include "SimFixture.h"
#include "WindowFixture.h"

#include "processClass/FileSave.h"
#include "showClass/StatusMonitor.h"

#include <QFileInfo>
#include <QTemporaryDir>

using namespace WindowFixture;

class TstStatusLine : public QObject
{
    Q_OBJECT

    SimFixture m_sonar{SimOptions::forWindow()};
    Window m_w;
    QTemporaryDir m_dir;

    QQuickItem* item(const char* name) { return m_w.find(name); }
    QString linkState() { return item("linkIndicator")->property("m_state").toString(); }

private slots:
    void initTestCase()
    {
        OQ_INIT_WINDOW_TEST(m_dir.path());
        QVERIFY2(m_sonar.start(), m_sonar.error());
        QVERIFY(m_w.open());

        // Connect and start as the operator does.
        // The search finds it, the "no network" notice shows and is closed, it connects.
        QVERIFY(connectSonar(m_w, m_sonar.discoveryPort(), m_sonar.commandPort(), NoNetworkNotice::Expected));
        InformationCenter* info = m_w.mw->informationCenter();
        QVERIFY(info->isConnectedDev());
        QCOMPARE(linkState(), QStringLiteral("off"));
        click(m_w.window, item("startButton"));
        QVERIFY(item("startButton")->property("checked").toBool());
    }

    void cleanupTestCase()
    {
        keepPicture(m_w.window, QStringLiteral("status_line.png"));
        m_w.close();
        m_sonar.stop();
    }

    void linkGoesRedWhenTheSonarFallsSilentAndRecovers()
    {
        StatusMonitor* status = m_w.mw->statusMonitor();
        QVERIFY(status);
        QTRY_VERIFY_WITH_TIMEOUT(status->pingRate() > 0.0, 15000);
        QCOMPARE(linkState(), QStringLiteral("ok"));
        QVERIFY(!item("linkSilenceText")->isVisible());
        QVERIFY(item("dataStatsText")->property("text").toString().contains(QStringLiteral("次/秒")));

        // The sonar dies in the middle of the survey.
        m_sonar->frames().stop();
        QTRY_COMPARE_WITH_TIMEOUT(linkState(), QStringLiteral("silent"), 15000);
        QVERIFY(item("linkSilenceText")->isVisible());
        QVERIFY(item("linkSilenceText")->property("text").toString().startsWith(QStringLiteral("无数据 ")));
        QTRY_COMPARE_WITH_TIMEOUT(status->pingRate(), 0.0, 15000);

        // It comes back.
        m_sonar->frames().start();
        QTRY_COMPARE_WITH_TIMEOUT(linkState(), QStringLiteral("ok"), 15000);
        QVERIFY(!item("linkSilenceText")->isVisible());
    }

    // The recorder is started directly here (the record button and its file
    // dialog have click-driven tests of their own): what matters is that the
    // badge shows what the recording's file holds.
    void recBadgeCountsTheBytesOnDisk()
    {
        const QString path = m_dir.filePath(QStringLiteral("status.DB"));
        emit m_w.mw->informationCenter()->sigSaveFile(QUrl::fromLocalFile(path).toString());
        QQuickItem* badge = item("recBadge");
        QTRY_VERIFY(badge->isVisible());
        StatusMonitor* status = m_w.mw->statusMonitor();
        QTRY_VERIFY_WITH_TIMEOUT(status->recordedBytes() > 0, 15000);
        QVERIFY(status->freeDiskBytes() > 0);
        QVERIFY(item("recText")->property("text").toString().startsWith(QStringLiteral("REC ")));
        emit m_w.mw->informationCenter()->sigStopSaveFile();
        QTRY_VERIFY(!badge->isVisible());
        // Everything on disk was counted while it ran; the last sample may trail the last write.
        QVERIFY(status->recordedBytes() <= double(QFileInfo(path).size()));
        QVERIFY(QFileInfo(path).size() % 1016 == 0);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstStatusLine t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_status_line.moc"
