#include "acquisition/SonarSession.h"

#include "netClass/GpsData.h"
#include "netClass/GpsDeviceBase.h"
#include "netClass/PacketRing.h"
#include "netClass/UdpReceiver.h"
#include "processClass/FileSave.h"
#include "processClass/Processing.h"
#include "processClass/SearchDev.h"
#include "sdk/packageInfo.h"
#include "showClass/CmdDialog.h"
#include "showClass/InformationCenter.h"

#include <QDateTime>

SonarSession::SonarSession(const Given& given, QObject* parent)
    : QObject(parent)
{
    // Headers and fixes cross threads by value through queued connections.
    ZkSideScanSDK::registerPackageInfoMetaType();
    registerGpsDataMetaType();
    m_clock.start();

    m_info = given.info ? given.info : new InformationCenter(this);
    m_cmd = given.cmd ? given.cmd : new CmdDialog();
    if (!given.cmd) {
        // What the command back end's document does in the window.
        connect(m_cmd, &CmdDialog::sigConnectStatus, m_info, &InformationCenter::setIsConnectedDev);
        connect(m_cmd, &CmdDialog::sigSonarIp, m_info, &InformationCenter::setSonarIp);
    }

    m_ring = new PacketRing(PacketRing::kDefaultSlotCount, ZkSideScanSDK::packetSize,
                            PacketRing::kApplicationRecordingSlots);

    // Frame processing runs from now until shutdown.
    m_processing = new Processing(m_ring, m_info);
    m_processing->setHeadless(given.engine == nullptr);
    m_processing->start();
    if (given.engine)
        m_processing->setEngine(given.engine);

    m_searchInfoSlot = m_info;
    m_searchCmdSlot = m_cmd.data();
    m_searchDev = new SearchDev(&m_searchInfoSlot, &m_searchCmdSlot);

    // Data reception on every interface. Connected before the start: the port is
    // reported once, right after binding.
    m_receiver = new UdpReceiver(m_ring, QStringLiteral("0.0.0.0"));
    connect(m_receiver, &UdpReceiver::sig_rSonarDataPort, m_info, &InformationCenter::setRecvSonarUdpDataPort);
    m_receiver->start();

    // Navigation: fixes are stamped into the packets that follow them.
    m_ownGps = given.gps == nullptr;
    m_gps = given.gps ? given.gps : new GpsDeviceBase(this);
    m_monitor = given.monitor ? given.monitor : new StatusMonitor(this);
    connect(m_gps, &GpsDeviceBase::siggpsData, this, [this](GpsData fix) {
        // A fix still queued when the receiver was closed would otherwise
        // replace the operator's speed in every later frame.
        if (!m_info->hasGps())
            return;
        m_receiver->setGpsFix(fix);
        m_monitor->noteGpsFix(m_clock.elapsed(), QDateTime::currentMSecsSinceEpoch());
        emit gpsFix(fix);
    }, Qt::QueuedConnection);
    auto userSpeedToReceiver = [this] {
        if (!m_info->hasGps()) {
            // A closed GPS gives no position: the last fix must not be stamped
            // into later frames.
            m_receiver->clearGpsFix();
            m_receiver->setUserSpeed(m_info->userSpeed());
        }
    };
    connect(m_info, &InformationCenter::hasGpsChanged, this, userSpeedToReceiver);
    connect(m_info, &InformationCenter::userSpeedChanged, this, userSpeedToReceiver);

    // Recording: the ring's second reader, started by sigSaveFile.
    m_fileSave = new FileSave(m_ring, m_info);
    connect(m_fileSave, &FileSave::partOpened, this, &SonarSession::recordingPartOpened);
    connect(m_fileSave, &FileSave::partClosed, this, &SonarSession::recordingPartClosed);

    connect(m_info, &InformationCenter::hasGpsChanged, m_monitor, &StatusMonitor::clearGpsFix);
}

SonarSession::~SonarSession()
{
    shutdown();
    if (m_ownGps)
        m_gps->fclose();
    delete m_ring;
}

void SonarSession::shutdown()
{
    if (m_fileSave) {
        m_fileSave->stop();
        delete m_fileSave;
        m_fileSave = nullptr;
    }
    if (m_receiver) {
        m_receiver->stop();
        delete m_receiver;
        m_receiver = nullptr;
    }
    if (m_processing) {
        m_processing->stop();
        delete m_processing;
        m_processing = nullptr;
    }
    delete m_cmd.data();
    delete m_searchDev;
    m_searchDev = nullptr;
}

StatusMonitor::Sample SonarSession::counters() const
{
    StatusMonitor::Sample s;
    s.nowMs = m_clock.elapsed();
    if (!m_processing)
        return s;
    s.frames = m_processing->frameCount();
    s.refusedPackets = m_processing->droppedPacketCount();
    s.socketDrops = m_receiver->oversizedCount();
    s.processingOverruns = m_ring->overrunCount(PacketRing::Processing);
    s.recordingOverruns = m_fileSave->droppedPackets();
    return s;
}

CmdDialog* SonarSession::cmdDialog() const
{
    return m_cmd.data();
}
