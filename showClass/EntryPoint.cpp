#include "showClass/EntryPoint.h"

#include "geo/Geodesy.h"
#include "netClass/GpsDeviceBase.h"
#include "processClass/FileConverter.h"
#include "survey/GeoTiffExporter.h"
#include "survey/NavigationSetup.h"
#include "processClass/GpsTrackPipeline.h"
#include "sdk/packageInfo.h"
#include "showClass/CmdDialog.h"
#include "showClass/DevInfo.h"
#include "showClass/FileDialogAssist.h"
#include "showClass/FileDialogFolders.h"
#include "showClass/InformationCenter.h"
#include "showClass/LanguageSet.h"
#include "map/MapCoverageItem.h"
#include "map/MapImageItem.h"
#include "map/MapPathItem.h"
#include "map/TileMapItem.h"
#include "showClass/AutoSession.h"
#include "showClass/MainWindow.h"
#include "showClass/ProgramStore.h"
#include "showClass/POIImageProvider.h"
#include "showClass/QmlModuleCheck.h"
#include "showClass/ScanDisplayManager.h"
#include "showClass/ContactMeasureTool.h"
#include "showClass/SettingsSchema.h"
#include "showClass/ShowImage.h"
#include "showClass/ReplayControl.h"
#include "showClass/StatusMonitor.h"
#include "showClass/WindowFit.h"

#include "processClass/Processing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <memory>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QtQml/qqml.h>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

Q_LOGGING_CATEGORY(lcApp, "oq.app")

namespace EntryPoint {

QUrl settingsFileUrl(const QString& applicationDir)
{
    // The directory must come without a closing slash, as one is added here.
    return QUrl::fromLocalFile(applicationDir + QStringLiteral("/") + QString::fromLatin1(kAppName)
                               + QStringLiteral(".ini"));
}

QString settingsDirectory()
{
    const QString overridden = qEnvironmentVariable(kSettingsDirVariable);
    // An unset and an empty variable both fall back to the program's own directory, which Qt can
    // tell only once the application object exists.
    return overridden.isEmpty() ? QCoreApplication::applicationDirPath() : overridden;
}

void registerQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qmlRegisterType<CmdDialog>("CmdDialog.module", 1, 0, "CmdDialog");
    qmlRegisterType<ShowImage>("ShowImage.module", 1, 0, "ShowImage");
    qmlRegisterType<ScanDisplayManager>("ScanDisplayManager.module", 1, 0, "ScanDisplayManager");
    qmlRegisterType<ContactMeasureTool>("ContactMeasureTool.module", 1, 0, "ContactMeasureTool");
    qmlRegisterType<InformationCenter>("InformationCenter.module", 1, 0, "InformationCenter");
    qmlRegisterType<DevInfo>("DevInfo.module", 1, 0, "DevInfo");
    qmlRegisterType<GpsDeviceBase>("GpsDeviceBase.module", 1, 0, "GpsDeviceBase");
    qmlRegisterType<GpsTrackPipeline>("GpsTrackCompressor.module", 1, 0, "GpsTrackCompressor");
    qmlRegisterType<FileConverter>("FileConverter.module", 1, 0, "FileConverter");
    qmlRegisterType<GeoTiffExporter>("GeoTiffExporter.module", 1, 0, "GeoTiffExporter");
    qmlRegisterType<NavigationSetup>("NavigationSetup.module", 1, 0, "NavigationSetup");
    qmlRegisterType<TileMapItem>("TileMap.module", 1, 0, "TileMap");
    qmlRegisterType<MapPathItem>("TileMap.module", 1, 0, "MapPath");
    qmlRegisterType<MapImageItem>("TileMap.module", 1, 0, "MapImage");
    qmlRegisterType<MapCoverageItem>("TileMap.module", 1, 0, "MapCoverage");
    qmlRegisterType<StatusMonitor>("StatusMonitor.module", 1, 0, "StatusMonitor");
    qmlRegisterType<ReplayControl>("ReplayControl.module", 1, 0, "ReplayControl");
    qmlRegisterType<FileDialogAssist>("FileDialogAssist.module", 1, 0, "FileDialogAssist");
    qmlRegisterType<FileDialogFolders>("FileDialogFolders.module", 1, 0, "FileDialogFolders");
    qmlRegisterSingletonType<Geodesy>("Geodesy.module", 1, 0, "Geodesy",
                                      [](QQmlEngine*, QJSEngine*) -> QObject* { return new Geodesy; });
}

std::unique_ptr<LanguageSet> prepareEngine(QApplication& app, QQmlApplicationEngine& engine)
{
    QQmlContext* ctx = engine.rootContext();

    // 7. The language is applied before the document exists, so its first
    // bindings already read the chosen language.
    auto language = std::make_unique<LanguageSet>(&app, &engine);
    ctx->setContextProperty(QStringLiteral("_mLanguageSet"), language.get());

    // 8. The settings file, and its keys' types, defaults and ranges. A stored
    // value the window could not use is logged and dropped before the Settings
    // objects read the file, so they start from the default instead.
    const QUrl ini = settingsFileUrl(settingsDirectory());
    SettingsSchema::dropBadValues(ini.toLocalFile());
    ctx->setContextProperty(QStringLiteral("iniUrl"), ini);
    ctx->setContextProperty(QStringLiteral("settingsSchema"), new SettingsSchema(&engine));
    ctx->setContextProperty(QStringLiteral("windowFit"), new WindowFit(&engine));

    // 9. The POI store is also the thumbnail provider; the engine owns it.
    auto* poi = new POIImageProvider();
    engine.addImageProvider(QStringLiteral("cPOIImageProvider"), poi);
    ctx->setContextProperty(QStringLiteral("cPOIImageProvider"), poi);

    // 10. Global values.
    ctx->setContextProperty(QStringLiteral("def_app_name"), QString::fromLatin1(kAppName));
    ctx->setContextProperty(QStringLiteral("def_build_time"), QString::fromLatin1(kBuildTime));
    ctx->setContextProperty(QStringLiteral("def_version_num"), QString::fromLatin1(kVersion));
    ctx->setContextProperty(QStringLiteral("def_has_logo"), 1);
    return language;
}

namespace {

// An empty string means the option was not given. quitAfterMs uses -1 for "no timer", since 0 is a
// valid delay.
struct Options
{
    QString screenshotFile;
    int screenshotAfterMs = 3000;
    int quitAfterMs = -1;
    QString connectAddress;
    bool startSonar = false;
    QString openFile;
    QString mapImage;
};

Options parseOptions(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Side-scan sonar control, display and recording"));
    parser.addHelpOption();
    const QCommandLineOption shot(QStringLiteral("screenshot"),
                                  QStringLiteral("Write a PNG of the main window to <file>."),
                                  QStringLiteral("file"));
    const QCommandLineOption shotAfter(QStringLiteral("screenshot-after"),
                                       QStringLiteral("Milliseconds after start for --screenshot (default 3000)."),
                                       QStringLiteral("ms"));
    const QCommandLineOption quitAfter(QStringLiteral("quit-after"),
                                       QStringLiteral("Quit by itself after <ms> milliseconds."),
                                       QStringLiteral("ms"));
    const QCommandLineOption connectTo(QStringLiteral("connect"),
                                       QStringLiteral("Connect to the sonar at <address> after start, as the connection panel does."),
                                       QStringLiteral("address"));
    const QCommandLineOption startSonar(QStringLiteral("start"),
                                        QStringLiteral("With --connect: start the sonar once connected."));
    const QCommandLineOption openFile(QStringLiteral("open"),
                                      QStringLiteral("Play the recording <file> (DB or XTF) after start, as the load button does."),
                                      QStringLiteral("file"));
    const QCommandLineOption mapImage(QStringLiteral("map-image"),
                                      QStringLiteral("Show the GeoTIFF <file> over the map after start (the map pane is shown)."),
                                      QStringLiteral("file"));
    parser.addOptions({shot, shotAfter, quitAfter, connectTo, startSonar, openFile, mapImage});
    // Unknown options (Qt's own -platform etc. are already consumed) are ignored
    // rather than fatal, so a shortcut with an old option still starts.
    parser.parse(args);
    // parse(), unlike process(), does not act on --help by itself. showHelp() prints the text and
    // ends the program, so nothing after it runs in that case.
    if (parser.isSet(QStringLiteral("help"))) {
        parser.showHelp(0);
    }
    Options o;
    o.screenshotFile = parser.value(shot);
    o.connectAddress = parser.value(connectTo);
    o.startSonar = parser.isSet(startSonar);
    o.openFile = parser.value(openFile);
    o.mapImage = parser.value(mapImage);
    bool ok = false;
    const int after = parser.value(shotAfter).toInt(&ok);
    // A missing or unreadable number clears ok and a negative one fails the second test, so the
    // default stays: 500 is taken, while abc and -5 leave 3000.
    if (ok && after >= 0)
        o.screenshotAfterMs = after;
    const int quit = parser.value(quitAfter).toInt(&ok);
    if (ok && quit >= 0)
        o.quitAfterMs = quit;
    return o;
}

void scheduleScreenshot(QObject* root, const QString& file, int afterMs, bool quitWhenDone)
{
    // Passing root as context cancels the call if the window is destroyed before the delay ends,
    // so the captured pointer is valid when used.
    QTimer::singleShot(afterMs, root, [root, file, quitWhenDone] {
        auto* window = qobject_cast<QQuickWindow*>(root);
        if (!window) {
            qCWarning(lcApp) << "截图失败：主窗口不是 QQuickWindow";
        } else {
            const QImage image = window->grabWindow();
            if (image.isNull() || !image.save(file))
                qCWarning(lcApp) << "截图失败：" << file;
            else
                qCInfo(lcApp) << "截图已保存：" << file;
        }
        // Runs after a failed shot too, and with exit code 0, so a calling script has to look at
        // the log or for the file.
        if (quitWhenDone)
            QCoreApplication::exit(0);
    });
}

// Shows the map pane and puts a GeoTIFF over the map once the window is laid out
// (the fit to the image needs the map's size).
void scheduleMapImage(QObject* root, InformationCenter* info, const QString& file)
{
    if (info)
        info->setMapVisible(true);
    QTimer::singleShot(500, root, [root, file] {
        QObject* map = root->findChild<QObject*>(QStringLiteral("cDrawMap"));
        QObject* image = map ? map->findChild<QObject*>(QStringLiteral("mapImageLayer")) : nullptr;
        auto refused = [file, image] {
            qCWarning(lcApp).noquote() << "地图图像未打开：" << file
                                       << (image ? image->property("errorString").toString() : QString());
        };
        // The file is read off the UI thread; a refusal is told when the read ends.
        if (auto* layer = qobject_cast<MapImageItem*>(image)) {
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = QObject::connect(layer, &MapImageItem::sigOpened, layer, [once, refused](bool ok) {
                QObject::disconnect(*once);
                if (!ok)
                    refused();
            });
        }
        QVariant opened;
        if (!map
            || !QMetaObject::invokeMethod(map, "fOpenImage", Q_RETURN_ARG(QVariant, opened),
                                          Q_ARG(QVariant, QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString()))
            || !opened.toBool())
            refused();
    });
}

} // namespace

namespace {

// Start-up milestones in the log, for operators and for the start-up benchmark:
// the first frame of the window, and the first window frame shown after a sonar
// image was painted with sonar pixels in it (the first painted waterfall).
void logMilestones(const QElapsedTimer& sinceStart, QObject* root, Processing* processing)
{
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (!window)
        return;
    auto shown = std::make_shared<QMetaObject::Connection>();
    *shown = QObject::connect(window, &QQuickWindow::frameSwapped, root, [shown, sinceStart] {
        QObject::disconnect(*shown);
        qCInfo(lcApp) << "窗口首次显示：" << sinceStart.elapsed() << "ms";
    });
    if (!processing)
        return;
    auto logged = std::make_shared<bool>(false);
    for (ShowImage* image : root->findChildren<ShowImage*>()) {
        QObject::connect(image, &ShowImage::sonarPixelsPainted, root, [=] {
            if (*logged)
                return;
            *logged = true;
            auto shownNow = std::make_shared<QMetaObject::Connection>();
            *shownNow = QObject::connect(window, &QQuickWindow::frameSwapped, root, [shownNow, sinceStart] {
                QObject::disconnect(*shownNow);
                qCInfo(lcApp) << "首帧声纳图像显示：" << sinceStart.elapsed() << "ms";
            });
        });
    }
}

} // namespace

int run(int argc, char** argv, const QUrl& mainDocument)
{
    QElapsedTimer sinceStart;
    sinceStart.start();

    // 1. The packet length comes first: every buffer is sized from it.
    ZkSideScanSDK::packetSize = ZkSideScanSDK::kDefaultPacketSize;

    // 2. The application object.
    QApplication app(argc, argv);
    const Options options = parseOptions(app.arguments());

    // 3.-5. Style, icon, organisation.
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    app.setWindowIcon(QIcon(QStringLiteral(":/qmlsource/image/icon.png")));
    app.setOrganizationName(QString::fromLatin1(ProgramStore::kOrganization));
    app.setApplicationName(QString::fromLatin1(ProgramStore::kApplication));
    // The map tiles' cache, from where earlier versions kept it, once.
    ProgramStore::moveOldCache(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
                               QFileInfo(QCoreApplication::applicationFilePath()).fileName());

    // 6. Back-end types for the UI.
    registerQmlTypes();

    // 7.-10. The engine, then what its documents expect to find. The language
    // selector is declared first so that it outlives the engine.
    std::unique_ptr<LanguageSet> language;
    QQmlApplicationEngine engine;
    language = prepareEngine(app, engine);

    // A module missing from the installation ends the program here with its
    // package named, not later at the operator's first click on a dialog.
    const QList<QmlModuleCheck::Requirement> missing =
        QmlModuleCheck::missingModules(engine, QmlModuleCheck::requiredModules());
    if (!missing.isEmpty()) {
        const QString message = QmlModuleCheck::missingModulesMessage(missing);
        qCCritical(lcApp).noquote() << message;
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
            QMessageBox::critical(nullptr, QString::fromLatin1(kAppName), message);
        return kExitMissingModule;
    }

    // 11.-12. The main document; without a root object there is nothing to run.
    engine.load(mainDocument);
    if (engine.rootObjects().isEmpty())
        return -1;

    // 13. The application object lives for the whole event loop and is destroyed
    // before the engine.
    MainWindow mainWindow(engine.rootObjects().first());

    logMilestones(sinceStart, mainWindow.rootObject(), mainWindow.processing());

    AutoSession autoSession(mainWindow.rootObject(), mainWindow.informationCenter(), options.connectAddress,
                            options.startSonar);
    if (!options.connectAddress.isEmpty())
        autoSession.begin();

    if (!options.openFile.isEmpty() && mainWindow.informationCenter())
        emit mainWindow.informationCenter()->sigReadFile(
            QUrl::fromLocalFile(QFileInfo(options.openFile).absoluteFilePath()).toString());
    if (!options.mapImage.isEmpty())
        scheduleMapImage(mainWindow.rootObject(), mainWindow.informationCenter(), options.mapImage);

    const bool quitAfterShot = !options.screenshotFile.isEmpty() && options.quitAfterMs < 0;
    if (!options.screenshotFile.isEmpty())
        scheduleScreenshot(mainWindow.rootObject(), options.screenshotFile, options.screenshotAfterMs, quitAfterShot);
    if (options.quitAfterMs >= 0)
        QTimer::singleShot(options.quitAfterMs, &app, [] { QCoreApplication::exit(0); });

    return app.exec();
}

} // namespace EntryPoint
