// ctest-link: oq_sonar_sim
// ctest-timeout: 180
// The application started with --connect and --start against the simulated sonar
// on loopback connects, starts it and writes a screenshot of the live waterfall.
#include "SimFixture.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstAutoSession : public QObject
{
    Q_OBJECT
private slots:
    void connectsStartsAndShoots()
    {
        // 127.0.0.1 on the product's ports: --connect names no port.
        SimOptions o;
        o.productPorts = true;
        SimFixture sonar(o);
        QVERIFY2(sonar.start(), sonar.error());
        QTemporaryDir tmp;
        const QString shot = tmp.filePath("live.png");
        QProcess app;
        app.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("OQ_SETTINGS_DIR", tmp.path());
        app.setProcessEnvironment(env);
        app.start(TestSupport::binaryPath("OrlenquisterSideScan"),
                  {"--connect", "127.0.0.1", "--start", "--screenshot", shot, "--screenshot-after", "8000"});
        QVERIFY(app.waitForStarted(10000));
        QVERIFY(app.waitForFinished(60000));
        const QByteArray log = app.readAll();
        QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0, log.constData());
        QVERIFY2(sonar->state().settings().started, log.constData());
        QVERIFY(sonar->state().settings().hasDestination());
        const QImage image(shot);
        QVERIFY(!image.isNull());
        // The sidescan view (left of the window, below the ruler) shows echoes.
        int bright = 0;
        for (int y = 60; y < 140; ++y)
            for (int x = 0; x < image.width() / 2; ++x)
                bright += qGray(image.pixel(x, y)) > 100 ? 1 : 0;
        QVERIFY2(bright > 100, qPrintable(QString::number(bright)));
    }

    void rejectsBadAddress()
    {
        QTemporaryDir tmp;
        QProcess app;
        app.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("OQ_SETTINGS_DIR", tmp.path());
        app.setProcessEnvironment(env);
        app.start(TestSupport::binaryPath("OrlenquisterSideScan"), {"--connect", "300.1.2.3", "--quit-after", "1500"});
        QVERIFY(app.waitForFinished(30000));
        // A bad address is reported but not fatal, so the exit code stays 0.
        QCOMPARE(app.exitCode(), 0);
        QVERIFY(app.readAll().contains("自动连接：地址无效"));
    }
};

// QImage loads the screenshot without a GUI application in this process.
QTEST_GUILESS_MAIN(TstAutoSession)
#include "tst_autosession.moc"
