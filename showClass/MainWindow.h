#pragma once
// The application object: lives on the entry point's stack for the whole event
// loop, finds the objects the UI documents made, hands the acquisition chain to a
// SonarSession (the same one the headless recorder uses) and wires the window's
// own parts (display, track, playback, status line) to it. Tears them down in a
// fixed order when destroyed.

#include "acquisition/SonarSession.h"
#include "geo/TrackFilter.h"
#include "sdk/packageInfo.h"
#include "showClass/CmdDialog.h"
#include "showClass/DevInfo.h"
#include "showClass/InformationCenter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class CmdDialog;
class CoverageFeeder;
class NavigationSetup;
class DevInfo;
class DrawingEngine;
class FileLoader;
class FileSave;
class GpsDeviceBase;
class GpsTrackPipeline;
class InformationCenter;
class LinkKeeper;
class PacketRing;
class PoiJournal;
class Processing;
class ScanDisplayManager;
class SearchDev;
class StatusMonitor;
class ShowImage;
class QTimer;
class ReplayControl;
class UdpReceiver;
struct RenderParams;

class MainWindow : public QObject
{
    Q_OBJECT
public:
    explicit MainWindow(QObject* rootObject);
    ~MainWindow() override;

    QObject* rootObject() const { return m_rootObject; }

    // The objects this application object made or found, for tests and tools.
    PacketRing* packetRing() const { return m_session->packetRing(); }
    DrawingEngine* drawingEngine() const { return m_drawingEngine; }
    RenderParams* renderParams() const { return m_renderParams; }
    Processing* processing() const { return m_session->processing(); }
    SearchDev* searchDev() const { return m_session->searchDev(); }
    UdpReceiver* udpReceiver() const { return m_session->udpReceiver(); }
    FileLoader* fileLoader() const { return m_fileLoader; }
    FileSave* fileSave() const { return m_session->fileSave(); }
    CmdDialog* cmdDialog() const { return m_session->cmdDialog(); }
    InformationCenter* informationCenter() const { return m_informationCenter; }
    DevInfo* devInfo() const { return m_devInfo; }
    ScanDisplayManager* scanDisplayManager() const { return m_scanDisplayManager; }
    ShowImage* sidescanItem() const { return m_showImageSidescan; }
    ShowImage* downscanItem() const { return m_showImageDownscan; }
    GpsTrackPipeline* trackPipeline() const { return m_gpsTrackPipeline; }
    GpsDeviceBase* gpsDevice() const { return m_session->gpsDevice(); }
    SonarSession* session() const { return m_session.get(); }
    LinkKeeper* linkKeeper() const { return m_keeper; }
    PoiJournal* poiJournal() const { return m_poiJournal; }
    StatusMonitor* statusMonitor() const { return m_statusMonitor; }
    ReplayControl* replayControl() const { return m_replayControl; }
    // The map's coverage layer's worker: every live and played-back ping goes to it.
    CoverageFeeder* coverageFeeder() const { return m_coverage.get(); }

    // Bytes of a recording on disk: the named file and the parts that followed it.
    static qint64 recordingBytesOnDisk(const QString& firstPart);
    // Bytes the named files hold on disk.
    static qint64 bytesOnDisk(const QStringList& parts);

    // Sets hasGps to its negation and back: the value ends unchanged while every
    // listener of hasGpsChanged runs twice.
    static void reannounceGpsState(InformationCenter* info);

private:
    template <typename T>
    T* findChild(const char* objectName) const;

    // R5: a file chosen for playback.
    void onReadFile(const QString& fileName);
    void wireNavigation();
    // R6 / R8: a frame header from live processing (track only with a GPS) or
    // from playback (always).
    void onPackageInfo(const ZkSideScanSDK::packageInfo& info, bool onlyWithGps);
    // After a replay seek: the header mirror, the track up to the ping and the view.
    void onReplaySought(qint64 ping, const ZkSideScanSDK::packageInfo& header);
    // Clears track and waterfall (keepPois: the points stay in their list) and
    // restarts the refresh.
    void resetDisplay(bool keepPois);
    void setLiveLine(const QString& recordingPart);
    // The operator (not a reconnection) connected: a different sonar starts afresh.
    void onOperatorConnected();
    // Hands the data path's counters and the recording's size to the status line.
    void sampleStatus();

    QPointer<QObject> m_rootObject;

    // Receiver, ring, processing, recorder, search, GPS hookup and counters.
    std::unique_ptr<SonarSession> m_session;
    GpsTrackPipeline* m_gpsTrackPipeline = nullptr;
    InformationCenter* m_informationCenter = nullptr;
    DevInfo* m_devInfo = nullptr;
    DrawingEngine* m_drawingEngine = nullptr;
    RenderParams* m_renderParams = nullptr;
    ScanDisplayManager* m_scanDisplayManager = nullptr;
    ShowImage* m_showImageSidescan = nullptr;
    ShowImage* m_showImageDownscan = nullptr;
    FileLoader* m_fileLoader = nullptr;
    std::unique_ptr<CoverageFeeder> m_coverage;
    StatusMonitor* m_statusMonitor = nullptr;
    ReplayControl* m_replayControl = nullptr;
    QTimer* m_statusTimer = nullptr;
    QString m_recordingPath;   // first part of the recording running or last run
    QString m_playbackPath;    // the recording opened for playback last
    NavigationSetup* m_navigationSetup = nullptr;
    QStringList m_recordingParts;   // every part the recorder opened for it
    LinkKeeper* m_keeper = nullptr;
    // The working parameters the sonar reported before a fault, sent again when
    // it comes back (a restarted sonar has its defaults).
    struct SonarParameters {
        bool valid = false;
        float range = 0, period = 0, soundSpeed = 0, tvgA = 0, tvgB = 0, tvgC = 0;
        int power = 0, signalMode = 0, brightness = 0, dynImprove = 0;
    };
    SonarParameters m_beforeFault;
    // Recorded positions the navigation model rejects stay off the map's track.
    TrackFilter m_trackFilter;
    void rememberSonarParameters();
    void restoreSonarParameters();
    PoiJournal* m_poiJournal = nullptr;
    QString m_lastSonar;       // name and address of the sonar connected last
};
