// Entry point: the real executable starts offscreen, shows its window, takes a
// screenshot and exits cleanly; a missing main document gives exit code -1;
// the settings URL survives spaces in the directory; a QML module missing from
// the installation is found and named with its package before the window loads.
// The application binds the product's fixed UDP port: one such test at a time.
// ctest-fixed-ports
// ctest-timeout: 400
#include "showClass/EntryPoint.h"
#include "showClass/QmlModuleCheck.h"
#include "TestSupport.h"

#include <QApplication>
#include <QQmlEngine>
#include <QtTest>

// How long a child run may take before the test gives up on it: the sanitizer tree
// records every allocation's full stack, and on a busy machine a run of the window
// takes tens of seconds there.
constexpr int kRunWaitMs = 120000;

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
        QVERIFY(app.waitForFinished(kRunWaitMs));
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
        QVERIFY(app.waitForFinished(kRunWaitMs));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }

    void moduleCheck_data()
    {
        using R = QmlModuleCheck::Requirement;
        QTest::addColumn<bool>("emptyImportPath");
        QTest::addColumn<QList<R>>("wanted");
        QTest::addColumn<QStringList>("missing");
        // First: once a module is loaded, the process knows it whatever the import path.
        // An installation without the folder model, which Qt's file dialogs need.
        QTest::newRow("import path without the folder model")
            << true << QList<R>{{"Qt.labs.folderlistmodel", "qml6-module-qt-labs-folderlistmodel"}}
            << QStringList{"Qt.labs.folderlistmodel"};
        QTest::newRow("everything the window uses") << false << QmlModuleCheck::requiredModules() << QStringList();
        QTest::newRow("unknown module")
            << false << QList<R>{{"QtQuick", "qml6-module-qtquick"}, {"Oq.No.Such.Module", "oq-no-such-package"}}
            << QStringList{"Oq.No.Such.Module"};
    }
    void moduleCheck()
    {
        QFETCH(bool, emptyImportPath);
        QFETCH(QList<QmlModuleCheck::Requirement>, wanted);
        QFETCH(QStringList, missing);
        QTemporaryDir empty;
        QQmlEngine engine;
        if (emptyImportPath)
            engine.setImportPathList({empty.path()});
        const QList<QmlModuleCheck::Requirement> found = QmlModuleCheck::missingModules(engine, wanted);
        QStringList names;
        for (const auto& r : found)
            names << r.module;
        QCOMPARE(names, missing);
        if (found.isEmpty())
            return;
        // The message names each module, its package and how to install it.
        const QString message = QmlModuleCheck::missingModulesMessage(found);
        for (const auto& r : found)
            QVERIFY2(message.contains(r.module) && message.contains(r.debianPackage), qPrintable(message));
        QVERIFY(message.contains(QLatin1String("apt-get install ") + found.first().debianPackage));
    }

    void missingDocumentGivesMinusOne()
    {
        QProcess self;
        self.start(QCoreApplication::applicationFilePath(), {"--run-without-document"});
        QVERIFY(self.waitForFinished(kRunWaitMs));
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
