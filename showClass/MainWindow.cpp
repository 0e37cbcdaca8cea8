#include "showClass/MainWindow.h"

#include "map/CoverageFeeder.h"
#include "map/MapCoverageItem.h"

#include "processClass/RowFromHeader.h"

#include "acquisition/LinkKeeper.h"
#include "acquisition/SonarSession.h"
#include "netClass/GpsData.h"
#include "netClass/GpsDeviceBase.h"
#include "netClass/PacketRing.h"
#include "netClass/UdpReceiver.h"
#include "processClass/DrawingEngine.h"
#include "processClass/FileLoader.h"
#include "processClass/FileSave.h"
#include "processClass/GpsTrackPipeline.h"
#include "processClass/Processing.h"
#include "processClass/RenderParams.h"
#include "processClass/SearchDev.h"
#include "processClass/TrackPoint.h"
#include "showClass/CmdDialog.h"
#include "showClass/DevInfo.h"
#include "showClass/GpsStruct.h"
#include "showClass/InformationCenter.h"
#include "showClass/EntryPoint.h"
#include "showClass/POIImageProvider.h"
#include "showClass/ReplayControl.h"
#include "showClass/PoiJournal.h"
#include "showClass/ScanDisplayManager.h"
#include "showClass/ShowImage.h"
#include "showClass/StatusMonitor.h"
#include "processClass/LocalFilePath.h"
#include "processClass/FileConverter.h"
#include "survey/GeoTiffExporter.h"
#include "survey/NavigationSetup.h"

#include <cmath>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStorageInfo>
#include <QTimer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcMainWindow, "oq.mainwindow")

MainWindow::MainWindow(QObject* rootObject)
    : QObject(nullptr), m_rootObject(rootObject)
{
    qRegisterMetaType<GpsStruct>("GpsStruct");

    // 1.-3. Engine and render settings (buffers come from the display manager).
    m_drawingEngine = new DrawingEngine();
    m_renderParams = new RenderParams();
    m_renderParams->sidescanEnabled = true;
    m_renderParams->sidescanGamma = 1.0f;
    m_renderParams->sidescanScale = 0.05859375f;
    m_renderParams->sidescanBrightnessStep = 0;
    m_renderParams->downscanEnabled = true;
    m_renderParams->downscanGamma = 1.0f;
    m_renderParams->downscanDisplayDistance = 20.0f;
    m_renderParams->downscanBrightnessStep = 0;

    // 4. The display side.
    CmdDialog* cmdDialog = findChild<CmdDialog>("cCppCmdDialog");
    m_showImageSidescan = findChild<ShowImage>("cShowImageSidescan");
    m_showImageDownscan = findChild<ShowImage>("cShowImageDownscan");
    m_scanDisplayManager = findChild<ScanDisplayManager>("cCppScanDisplayManager");
    if (m_scanDisplayManager) {
        m_scanDisplayManager->setEngine(m_drawingEngine);
        m_scanDisplayManager->setRenderParams(m_renderParams);
        m_scanDisplayManager->setSidescanItem(m_showImageSidescan);
        m_scanDisplayManager->setDownscanItem(m_showImageDownscan);
    }

    // 5. Shared state.
    m_informationCenter = findChild<InformationCenter>("c_cppInformationCenter");
    m_devInfo = findChild<DevInfo>("cCppDevInfo");
    m_gpsTrackPipeline = findChild<GpsTrackPipeline>("cCppGpsTrackCompressor");
    GpsDeviceBase* gpsDevice = findChild<GpsDeviceBase>("cCppGpsDeviceBase");
    m_statusMonitor = findChild<StatusMonitor>("cStatusMonitor");

    // 6.-10. The acquisition chain on the documents' objects: ring, processing into
    // the engine, device search, data reception, GPS and recorder.
    SonarSession::Given given;
    given.info = m_informationCenter;
    given.cmd = cmdDialog;
    given.gps = gpsDevice;
    given.monitor = m_statusMonitor;
    given.engine = m_drawingEngine;
    m_session = std::make_unique<SonarSession>(given);
    connect(m_session.get(), &SonarSession::gpsFix, this, [](const GpsData& fix) {   // R2
        qCInfo(lcMainWindow).noquote() << "经度：" << fix.longitude << " 纬度：" << fix.latitude
                                       << " 航向：" << fix.heading << " 速度：" << fix.speed;
    });
    // The link is kept through the sonar's faults: reconnected with back-off,
    // restarted when it was started, the recording going on in the same files.
    // A connection clears the view only when it is another sonar: a reconnection
    // keeps the operator's points, track and waterfall.
    m_keeper = new LinkKeeper(m_session.get(), this);
    connect(m_keeper, &LinkKeeper::logLine, this, [](const QString& line) { qCInfo(lcMainWindow).noquote() << line; });
    if (m_informationCenter) {
        connect(m_keeper, &LinkKeeper::connected, this, [this](bool first) {
            if (first) {
                onOperatorConnected();
                return;
            }
            // A sonar that restarted has its defaults again: the parameters it had
            // before the fault go first (queued before the start), so the
            // recording goes on as it was set.
            restoreSonarParameters();
            emit m_informationCenter->sigTipsCMD(tr("已重新连接声纳"));
        });
        connect(m_keeper, &LinkKeeper::lost, this, [this] {
            rememberSonarParameters();
            emit m_informationCenter->sigTipsCMD(m_informationCenter->fileStatus() == InformationCenter::Saving
                                                     ? tr("与声纳的连接中断，正在重新连接（录制继续）")
                                                     : tr("与声纳的连接中断，正在重新连接"));
        });
        connect(m_keeper, &LinkKeeper::gapEnded, this, [this](double seconds) {
            emit m_informationCenter->sigTipsCMD(tr("数据中断 %1 秒后恢复").arg(seconds, 0, 'f', 1));
        });
        connect(m_informationCenter, &InformationCenter::sigStopReconnecting, m_keeper, &LinkKeeper::release);
    }

    // 11. Playback.
    m_fileLoader = new FileLoader(m_drawingEngine);
    if (m_informationCenter) {
        connect(m_informationCenter, &InformationCenter::sigReadFile, this, &MainWindow::onReadFile);   // R5
        // Problems the loader finds (also after startLoad said yes) reach the footer.
        connect(m_fileLoader, &FileLoader::sigloadProblem, m_informationCenter, &InformationCenter::sigTipsCMD);
        connect(m_fileLoader, &FileLoader::sigloadFinished, this, [this] {
            m_informationCenter->setFileLoading(false);
        });
        // Loading is a replay as fast as possible; once it is paused or paced the
        // operator may open another file.
        connect(m_fileLoader, &FileLoader::sigreplayState, this, [this](bool playing, double speed, bool) {
            if (!(playing && speed == 0.0))
                m_informationCenter->setFileLoading(false);
        });
        // A replay ends when the operator connects to a sonar: live rows must not
        // mix with replayed ones.
        connect(m_informationCenter, &InformationCenter::connectStatusChanged, this, [this] {
            if (m_informationCenter->connectStatus() != InformationCenter::ConnectStatus::Connected)
                return;
            m_fileLoader->stop();
            if (m_replayControl)
                m_replayControl->setActive(false);
        });
    }
    // The map's coverage layer: every ping, live or played back, goes into the
    // session's mosaic on the feeder's own thread; the layer shows its tiles.
    m_coverage = std::make_unique<CoverageFeeder>();
    m_session->processing()->setPingTap(m_coverage.get());
    m_fileLoader->setPingTap(m_coverage.get());
    if (auto* layer = findChild<MapCoverageItem>("mapCoverageLayer"))
        layer->setFeeder(m_coverage.get());

    m_replayControl = findChild<ReplayControl>("cReplayControl");
    if (m_replayControl)
        m_replayControl->setLoader(m_fileLoader);
    wireNavigation();
    connect(m_fileLoader, &FileLoader::sigreplaySought, this, &MainWindow::onReplaySought);

    // 12. Headers and extents of live and played-back frames.
    connect(m_session->processing(), &Processing::sig_packageInfo, this,
            [this](ZkSideScanSDK::packageInfo info) {
                if (m_devInfo)
                    m_devInfo->setAltitude(m_session->processing()->altitude());
                onPackageInfo(info, true);   // R6
            });
    if (m_scanDisplayManager) {
        connect(m_session->processing(), &Processing::sigsidescanPathOffLimits, m_scanDisplayManager,
                &ScanDisplayManager::fsidescanPathOffLimits);   // R7
        connect(m_fileLoader, &FileLoader::sigsidescanPathOffLimits, m_scanDisplayManager,
                &ScanDisplayManager::fsidescanPathOffLimits);   // R7
    }
    connect(m_fileLoader, &FileLoader::sigpackageInfo, this,
            [this](ZkSideScanSDK::packageInfo info) { onPackageInfo(info, false); });   // R8

    // The POI store's export tips go to the footer like every other tip.
    POIImageProvider* store = m_scanDisplayManager ? m_scanDisplayManager->pOIImageProvider() : nullptr;
    if (store && m_informationCenter)
        connect(store, &POIImageProvider::sigTipsCMD, m_informationCenter, &InformationCenter::sigTipsCMD);

    // Every point of interest is on disk as soon as it is made; what an earlier
    // run left behind is offered once the window is up.
    m_poiJournal = new PoiJournal(store, EntryPoint::settingsDirectory(), this);
    if (m_informationCenter) {
        connect(m_poiJournal, &PoiJournal::sigWriteFailed, m_informationCenter, &InformationCenter::sigTipsCMD);
        // Beside the recording while one runs (see sigSaveFile below), else in
        // the settings folder.
        connect(m_informationCenter, &InformationCenter::fileStatusChanged, this, [this] {
            if (m_informationCenter->fileStatus() != InformationCenter::Saving)
                m_poiJournal->setRecording(QString());
        });
        const QString left = m_poiJournal->leftBehind();
        if (!left.isEmpty()) {
            QTimer::singleShot(0, this, [this, left] {
                emit m_informationCenter->sigOfferPois(left, PoiJournal::countIn(left), true);
            });
        }
    }

    // 13. The status line: counters sampled twice a second, no frame data.
    if (m_statusMonitor) {
        if (m_informationCenter) {
            // The recorder has begun (it reacts to the request first): its first part
            // is the name it really took, which may not be the one asked for.
            connect(m_informationCenter, &InformationCenter::sigSaveFile, this, [this](const QString& name) {
                m_recordingParts.clear();
                m_recordingPath = localFilePathFromUrl(name);
                if (m_informationCenter->fileStatus() != InformationCenter::Saving)
                    return;
                if (!m_session->fileSave()->currentPart().isEmpty())
                    m_recordingPath = m_session->fileSave()->currentPart();
                m_recordingParts << m_recordingPath;
                m_poiJournal->setRecording(m_recordingPath);
                setLiveLine(m_recordingPath);
                if (POIImageProvider* store = m_scanDisplayManager ? m_scanDisplayManager->pOIImageProvider() : nullptr)
                    store->setRecordingFile(m_recordingPath);
            });
        }
        // The badge measures the files actually written (the later parts as the
        // recorder reports them).
        connect(m_session.get(), &SonarSession::recordingPartOpened, this, [this](const QString& path) {
            if (!m_recordingParts.contains(path))
                m_recordingParts << path;
            setLiveLine(path);
        });
        m_statusTimer = new QTimer(this);
        m_statusTimer->setInterval(500);
        connect(m_statusTimer, &QTimer::timeout, this, &MainWindow::sampleStatus);
        m_statusTimer->start();
        sampleStatus();
    }

    if (!cmdDialog || !m_showImageSidescan || !m_showImageDownscan || !m_scanDisplayManager
        || !m_informationCenter || !m_devInfo || !m_gpsTrackPipeline || !gpsDevice || !m_statusMonitor)
        qCCritical(lcMainWindow) << "界面中缺少后台对象，部分功能不可用";
}

MainWindow::~MainWindow()
{
    if (m_statusTimer)
        m_statusTimer->stop();
    // A clean end: the journal's marker goes (the journal stays beside its data).
    if (m_poiJournal)
        m_poiJournal->finish();
    // Recorder, receiver, processing, then the command back end (made by the
    // document, but its worker must end before the objects it reports to go away)
    // and the search.
    m_session->processing()->setPingTap(nullptr);
    m_session->shutdown();
    delete m_fileLoader;
    // Nothing hands it pings any more.
    m_coverage.reset();
    // The display manager and the image items outlive this object (the document
    // owns them): they must neither render nor paint with the engine and the
    // buffers deleted below.
    if (m_scanDisplayManager)
        m_scanDisplayManager->detachEngine();
    if (m_renderParams) {
        delete[] m_renderParams->sidescanBuffer;
        m_renderParams->sidescanBuffer = nullptr;
        delete[] m_renderParams->downscanBuffer;
        m_renderParams->downscanBuffer = nullptr;
        delete m_renderParams;
    }
    delete m_drawingEngine;
    // The ring goes with the session, last.
    m_session.reset();
}

// The advanced panel's navigation settings go to everything that places pings:
// live and played-back rows, the GeoTIFF export, the XTF conversion; they are
// saved next to each recording made, and to the played-back recording's own file
// when changed while it is open.
void MainWindow::wireNavigation()
{
    m_navigationSetup = findChild<NavigationSetup>("cCppNavigationSetup");
    if (!m_navigationSetup)
        return;
    auto* exporter = findChild<GeoTiffExporter>("cCppGeoTiffExporter");
    auto* converter = findChild<FileConverter>("cCppFileConverter");
    auto apply = [this, exporter, converter] {
        const NavigationSettings s = m_navigationSetup->settings();
        m_session->processing()->navigation().setSettings(s);
        m_fileLoader->navigation().setSettings(s);
        if (exporter)
            exporter->setNavigation(s);
        if (converter)
            converter->setNavigation(s);
    };
    connect(m_navigationSetup, &NavigationSetup::settingsChanged, this, apply);
    apply();
    connect(m_navigationSetup, &NavigationSetup::settingsChanged, this, [this] {
        if (!m_playbackPath.isEmpty())
            m_navigationSetup->fsaveFor(m_playbackPath);
    });
    if (m_informationCenter) {
        connect(m_informationCenter, &InformationCenter::connectStatusChanged, this, [this] {
            if (m_informationCenter->connectStatus() == InformationCenter::ConnectStatus::Connected) {
                m_playbackPath.clear();
                setLiveLine(QString());
            }
        });
        connect(m_informationCenter, &InformationCenter::sigSaveFile, this, [this](const QString& name) {
            m_navigationSetup->fsaveFor(localFilePathFromUrl(name));
        });
    }
}

template <typename T>
T* MainWindow::findChild(const char* objectName) const
{
    if (!m_rootObject)
        return nullptr;
    T* found = m_rootObject->findChild<T*>(QString::fromLatin1(objectName), Qt::FindChildrenRecursively);
    if (!found)
        qCWarning(lcMainWindow).noquote() << "界面中找不到对象：" + QString::fromLatin1(objectName);
    return found;
}

void MainWindow::reannounceGpsState(InformationCenter* info)
{
    if (!info)
        return;
    info->setHasGps(!info->hasGps());
    info->setHasGps(!info->hasGps());
}

void MainWindow::onOperatorConnected()
{
    const QString sonar = QString::fromLatin1(m_informationCenter->connectedDevName().constData()).trimmed()
                          + QLatin1Char('@') + m_informationCenter->sonarIp();
    const bool another = !m_lastSonar.isEmpty() && sonar != m_lastSonar;
    const bool first = m_lastSonar.isEmpty();
    m_lastSonar = sonar;
    if (another || first) {
        // A new sonar's data start afresh; the points go only with another sonar's.
        resetDisplay(!another);
        return;
    }
    // The same sonar again: its waterfall, track and points stay.
    reannounceGpsState(m_informationCenter);
    if (m_scanDisplayManager && !m_scanDisplayManager->isWaterfallRefresh())
        m_scanDisplayManager->fStartWaterfallUpdate();
}

// Contacts marked on the live waterfall name the recording part being written.
void MainWindow::setLiveLine(const QString& recordingPart)
{
    if (m_scanDisplayManager)
        m_scanDisplayManager->setLineName(recordingPart.isEmpty()
                                              ? QStringLiteral("live")
                                              : QStringLiteral("live ") + QFileInfo(recordingPart).fileName());
}

void MainWindow::resetDisplay(bool keepPois)
{
    m_trackFilter.reset();
    if (m_gpsTrackPipeline)
        m_gpsTrackPipeline->fclear();
    if (m_scanDisplayManager)
        m_scanDisplayManager->clearWaterfall(keepPois);
    reannounceGpsState(m_informationCenter);
    if (m_scanDisplayManager)
        m_scanDisplayManager->fStartWaterfallUpdate();
}

void MainWindow::onReadFile(const QString& fileName)
{
    // The load in progress ends first, and what it had already queued for the
    // header mirror, the track and the display is delivered now, so that the
    // clearing below removes all of it: nothing of the old file reaches the new view.
    m_fileLoader->stop();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (m_scanDisplayManager)
        QCoreApplication::sendPostedEvents(m_scanDisplayManager, QEvent::MetaCall);
    if (m_replayControl)
        QCoreApplication::sendPostedEvents(m_replayControl, QEvent::MetaCall);
    if (m_informationCenter)
        m_informationCenter->setFileLoading(false);
    // The points of interest stay (the window asked the operator before the load).
    resetDisplay(true);
    if (m_replayControl)
        m_replayControl->setActive(false);
    // A recording saved with its own navigation settings shows them in the panel
    // (and its rows and products use them); the panel's stay otherwise.
    m_playbackPath = localFilePathFromUrl(fileName);
    if (m_scanDisplayManager)
        m_scanDisplayManager->setLineName(QFileInfo(m_playbackPath).fileName());
    if (POIImageProvider* store = m_scanDisplayManager ? m_scanDisplayManager->pOIImageProvider() : nullptr)
        store->setRecordingFile(m_playbackPath);   // a point's PNG is offered beside it
    if (m_navigationSetup)
        m_navigationSetup->floadFrom(m_playbackPath);
    if (!m_fileLoader->startLoad(fileName))
        return;
    if (m_replayControl)
        m_replayControl->setActive(true);
    m_informationCenter->setFileLoading(true);
    emit m_informationCenter->sigfileLoaded();
    const QUrl url(fileName);
    const QString local = url.isLocalFile() ? url.toLocalFile() : fileName;
    emit m_informationCenter->sigTipsCMD(tr("加载文件成功：") + local);
    // Points marked on this recording earlier (its journal) are offered.
    const QString beside = PoiJournal::besideRecording(local);
    const int count = PoiJournal::countIn(beside);
    if (count > 0 && beside != m_poiJournal->path())
        emit m_informationCenter->sigOfferPois(beside, count, false);
}

void MainWindow::onReplaySought(qint64 ping, const ZkSideScanSDK::packageInfo& header)
{
    // What the loader had queued before the seek has been delivered (same thread,
    // in order); the track now becomes the recording's up to the ping sought.
    if (ping < 0)
        return;
    if (m_devInfo)
        m_devInfo->fUpdate(header);
    if (m_gpsTrackPipeline)
        m_gpsTrackPipeline->fclear();
    m_trackFilter.reset();
    const std::vector<ReplayIndex::Ping> pings = m_fileLoader->index().range(0, ping);
    const ReplayIndex::Ping* last = nullptr;
    for (const ReplayIndex::Ping& p : pings) {
        if (!ZkSideScanSDK::hasPosition(p.longitude, p.latitude))
            continue;
        RawNavigation raw;
        raw.pingTimeUs = p.timeUs;
        raw.source = RawNavigation::Source::Antenna;
        raw.latitude = p.latitude;
        raw.longitude = p.longitude;
        if (!m_trackFilter.accept(raw, 0.0))
            continue;
        last = &p;
        if (m_gpsTrackPipeline) {
            TrackPoint tp;
            tp.longitude = p.longitude;
            tp.latitude = p.latitude;
            tp.heading = p.heading;
            tp.speed = p.speed;
            tp.maxDist = p.maxDist;
            m_gpsTrackPipeline->pushPoint(tp);
        }
    }
    if (last && m_informationCenter) {
        GpsStruct point;
        point.longitude = last->longitude;
        point.latitude = last->latitude;
        point.heading = last->heading;
        point.speed = last->speed;
        point.maxDist = last->maxDist;
        emit m_informationCenter->sigSidescanTrackPointAdded(point);
    }
    // The view follows the replay to the ping sought.
    if (m_scanDisplayManager)
        m_scanDisplayManager->fStartWaterfallUpdate();
}

void MainWindow::onPackageInfo(const ZkSideScanSDK::packageInfo& info, bool onlyWithGps)
{
    if (m_devInfo)
        m_devInfo->fUpdate(info);
    if (!m_informationCenter)
        return;
    if (onlyWithGps && !m_informationCenter->hasGps())
        return;
    // A frame without a position (no fix yet, a stale fix, an old recording's
    // 0, 0) has no place on the map.
    if (!ZkSideScanSDK::hasPosition(info))
        return;
    // A spike or a jump the navigation model rejects is no place of the boat.
    if (!m_trackFilter.accept(rawNavigationOf(info), double(info.workCycle)))
        return;
    GpsStruct point;
    point.longitude = info.longitude;
    point.latitude = info.latitude;
    point.heading = info.direction;
    point.speed = info.speed;
    point.maxDist = info.maxDist;
    emit m_informationCenter->sigSidescanTrackPointAdded(point);
    if (m_gpsTrackPipeline) {
        TrackPoint tp;
        tp.longitude = info.longitude;
        tp.latitude = info.latitude;
        tp.altitude = 0.0;
        tp.heading = info.direction;
        tp.speed = info.speed;
        tp.maxDist = info.maxDist;
        m_gpsTrackPipeline->pushPoint(tp);
    }
}

qint64 MainWindow::bytesOnDisk(const QStringList& parts)
{
    qint64 total = 0;
    for (const QString& part : parts)
        total += QFileInfo(part).size();
    return total;
}

qint64 MainWindow::recordingBytesOnDisk(const QString& firstPart)
{
    qint64 total = 0;
    QString part = firstPart;
    for (int n = 1; n <= 100000; ++n) {
        const QFileInfo info(part);
        if (!info.exists())
            break;
        total += info.size();
        part = FileSave::nextPartName(part, n);
    }
    return total;
}

void MainWindow::sampleStatus()
{
    StatusMonitor::Sample s = m_session->counters();
    const bool saving = m_informationCenter
                        && m_informationCenter->fileStatus() == InformationCenter::Saving
                        && !m_recordingPath.isEmpty();
    // Packets lost from the recording (ring overruns and blocks the part writer
    // refused) only mean something while one runs; afterwards the last
    // recording's count stays in view.
    if (!saving)
        s.recordingOverruns = quint64(m_statusMonitor->recordingOverruns());
    m_statusMonitor->update(s);

    qint64 bytes = 0;
    qint64 freeBytes = -1;
    if (saving) {
        bytes = m_recordingParts.isEmpty() ? recordingBytesOnDisk(m_recordingPath) : bytesOnDisk(m_recordingParts);
        const QStorageInfo volume(QFileInfo(m_recordingPath).absolutePath());
        if (volume.isValid())
            freeBytes = volume.bytesAvailable();
    }
    m_statusMonitor->updateRecording(s.nowMs, saving, bytes, freeBytes);
}

void MainWindow::rememberSonarParameters()
{
    // The last frame's header holds what the sonar was working with; frames of a
    // restarted sonar only come after it is started again, so a fault that repeats
    // before then finds the same values.
    if (!m_devInfo || m_devInfo->frameSerialNum() == 0 || !(m_devInfo->maxDist() > 0))
        return;
    SonarParameters p;
    p.valid = true;
    p.range = m_devInfo->maxDist();
    p.period = m_devInfo->workCycle();
    p.soundSpeed = m_devInfo->acousticVelocity();
    p.tvgA = m_devInfo->TVGA();
    p.tvgB = m_devInfo->TVGB();
    p.tvgC = m_devInfo->TVGC();
    p.power = m_devInfo->power();
    p.signalMode = m_devInfo->sigModel();
    p.brightness = m_devInfo->brightness();
    p.dynImprove = m_devInfo->dynImprove();
    m_beforeFault = p;
}

void MainWindow::restoreSonarParameters()
{
    const SonarParameters p = m_beforeFault;
    m_beforeFault = SonarParameters();
    if (!p.valid)
        return;
    CmdDialog* cmd = m_session->cmdDialog();
    auto text = [](double v) { return QString::number(v, 'g', 6); };
    cmd->maxSetting(text(p.range));
    // An automatic period is the range's own (range / 750 s): only a period the
    // operator chose is sent, an automatic one stays automatic.
    if (p.period > 0 && std::abs(double(p.period) - double(p.range) / 750.0) > 1e-4)
        cmd->periodSetting(text(p.period));
    if (p.soundSpeed > 0)
        cmd->speedSetting(text(p.soundSpeed));
    cmd->sigModeSetting(p.signalMode);
    cmd->txSetting(QString::number(p.power));
    cmd->adtvgSetting(text(p.tvgA), text(p.tvgB), text(p.tvgC));
    cmd->luminSetting(QString::number(p.brightness));
    cmd->dynImproveSetting(p.dynImprove);
}
