#pragma once
// One sonar session: the packet ring and the workers around it (data receiver,
// frame processing, recorder, command back end), device search, the GPS front
// end's hookup and the status counters, wired the same way for the window and for
// the headless recorder. The window hands in what its documents made (information
// centre, command back end, GPS front end, status counters) and its drawing
// engine; whatever is not handed in is made here, and without an engine frames
// are only counted (headless processing).
//
// Teardown keeps one order: the recorder, the receiver and the processor are
// stopped (their threads joined) and deleted, then the command back end (even one
// a document made: its worker must end before the objects it reports to go) and
// the search. The ring goes last, with the session itself, so an owner can first
// take down what reads the engine.

#include "showClass/StatusMonitor.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class CmdDialog;
class DrawingEngine;
class FileSave;
class GpsDeviceBase;
class InformationCenter;
class PacketRing;
class Processing;
class SearchDev;
class UdpReceiver;
struct GpsData;

class SonarSession : public QObject
{
    Q_OBJECT
public:
    // Objects someone else made and keeps; null ones are made by the session.
    struct Given {
        InformationCenter* info = nullptr;
        CmdDialog* cmd = nullptr;          // deleted at shutdown all the same (see above)
        GpsDeviceBase* gps = nullptr;
        StatusMonitor* monitor = nullptr;
        DrawingEngine* engine = nullptr;   // rows go here; none: headless processing
    };

    explicit SonarSession(const Given& given, QObject* parent = nullptr);
    ~SonarSession() override;

    // Stops the workers and deletes them, the command back end and the search, in
    // that order. Once is enough; the destructor does it when nobody did.
    void shutdown();

    InformationCenter* informationCenter() const { return m_info; }
    CmdDialog* cmdDialog() const;
    GpsDeviceBase* gpsDevice() const { return m_gps; }
    StatusMonitor* statusMonitor() const { return m_monitor; }
    PacketRing* packetRing() const { return m_ring; }
    Processing* processing() const { return m_processing; }
    SearchDev* searchDev() const { return m_searchDev; }
    UdpReceiver* udpReceiver() const { return m_receiver; }
    FileSave* fileSave() const { return m_fileSave; }

    // The data path's counters as the status line takes them, stamped with the
    // session clock (the one GPS fixes are noted on). recordingOverruns is what
    // the recorder lost so far (ring and disk).
    StatusMonitor::Sample counters() const;

signals:
    // A fix from the GPS front end, after the receiver took it for the next
    // packets (only while the information centre says a GPS is in use).
    void gpsFix(const GpsData& fix);
    // The recorder created (or closed) a part of the recording: the real path on
    // disk, which differs from the name asked for when that one was taken. The
    // first part's comes before the recorder's recordingChanged.
    void recordingPartOpened(const QString& path);
    void recordingPartClosed(const QString& path);

private:
    InformationCenter* m_info = nullptr;
    QPointer<CmdDialog> m_cmd;
    GpsDeviceBase* m_gps = nullptr;
    StatusMonitor* m_monitor = nullptr;
    bool m_ownGps = false;

    PacketRing* m_ring = nullptr;
    Processing* m_processing = nullptr;
    SearchDev* m_searchDev = nullptr;
    UdpReceiver* m_receiver = nullptr;
    FileSave* m_fileSave = nullptr;
    QElapsedTimer m_clock;

    // The search coordinator keeps pointers to these two places.
    InformationCenter* m_searchInfoSlot = nullptr;
    CmdDialog* m_searchCmdSlot = nullptr;
};
