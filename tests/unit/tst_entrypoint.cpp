// Entry point: the real executable starts offscreen, shows its window, takes a
// screenshot and exits cleanly; a missing main document gives exit code -1;
// the settings URL survives spaces in the directory.
// The application binds the product's fixed UDP port: one such test at a time.
// ctest-fixed-ports
#include "showClass/EntryPoint.h"
#include "TestSupport.h"

#include <QApplication>
#include <QtTest>

class TstEntryPoint : public QObject
{
    Q_OBJECT
private slots:
    void settingsUrl_data()
    {
        QTest::addColumn<QString>("dir");
        QTest::newRow("plain") << "/opt/sonar";
        QTest::newRow("spaces") << "/home/survey team/My Sonar App";
        QTest::newRow("cjk") << "/data/声呐 软件";
    }
    void settingsUrl()
    {
        QFETCH(QString, dir);
        const QUrl url = EntryPoint::settingsFileUrl(dir);
        QVERIFY(url.isValid());
        QVERIFY(url.isLocalFile());
        QCOMPARE(url.toLocalFile(), dir + "/OrlenquisterSideScan.ini");
        QCOMPARE(QUrl(url.toString()).toLocalFile(), dir + "/OrlenquisterSideScan.ini");
    }

    void startsShowsWindowAndQuits()
    {
        QTemporaryDir tmp;
        const QString shot = tmp.filePath("window.png");
        QProcess app;
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(TestSupport::binaryPath("OrlenquisterSideScan"),
                  {"--screenshot", shot, "--screenshot-after", "300"});
        QVERIFY2(app.waitForStarted(5000), qPrintable(app.errorString()));
        QVERIFY(app.waitForFinished(30000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QVERIFY2(app.exitCode() == 0, app.readAll().constData());
        QImage image(shot);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 640 && image.height() >= 480);
        // The window background shows right of the function bar's buttons.
        QCOMPARE(image.pixelColor(image.width() - 5, 20), QColor("#001d41"));
    }

    void quitAfterExitsCleanly()
    {
        QProcess app;
        app.start(TestSupport::binaryPath("OrlenquisterSideScan"), {"--quit-after", "200"});
        QVERIFY(app.waitForFinished(30000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }

    void missingDocumentGivesMinusOne()
    {
        QProcess self;
        self.start(QCoreApplication::applicationFilePath(), {"--run-without-document"});
        QVERIFY(self.waitForFinished(30000));
        QCOMPARE(self.exitStatus(), QProcess::NormalExit);
        QCOMPARE(self.exitCode(), 255);   // -1 as a process exit status
    }
};

int main(int argc, char** argv)
{
    // Child mode: run the real entry sequence against a document that does not exist.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--run-without-document") == 0)
            return EntryPoint::run(argc, argv, QUrl(QStringLiteral("qrc:/no/such/document.qml")));
    QApplication app(argc, argv);
    TstEntryPoint t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_entrypoint.moc"
