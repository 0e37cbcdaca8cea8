#pragma once
// Application state shared by the UI and the back end, and a small message bus:
// the UI emits requests on it (load, record, search, connect), back-end objects
// emit tips and dialogs on it for the UI to show.

#include "sdk/deviceTotalInfo.h"
#include "showClass/ColorTable.h"
#include "showClass/GpsStruct.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <atomic>

class InformationCenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList maxDistScales READ maxDistScales CONSTANT)
    Q_PROPERTY(float maxRange READ maxRange WRITE setMaxRange NOTIFY maxRangeChanged)
    Q_PROPERTY(QStringList searchedNameAndIp READ searchedNameAndIp WRITE setSearchedNameAndIp NOTIFY searchedNameAndIpChanged)
    Q_PROPERTY(FileStatus m_fileStatus READ fileStatus WRITE setFileStatus NOTIFY fileStatusChanged)
    Q_PROPERTY(ConnectStatus m_connectStatus READ connectStatus WRITE setConnectStatus NOTIFY connectStatusChanged)
    Q_PROPERTY(ColorTable::colorName colorTable READ colorTable WRITE setColorTable NOTIFY colorTableChanged)
    Q_PROPERTY(bool hasGps READ hasGps WRITE setHasGps NOTIFY hasGpsChanged)
    Q_PROPERTY(bool isConnectedDev READ isConnectedDev WRITE setIsConnectedDev NOTIFY isConnectedDevChanged)
    Q_PROPERTY(QString recvSonarUdpDataPort READ recvSonarUdpDataPort WRITE setRecvSonarUdpDataPort NOTIFY recvSonarUdpDataPortChanged)
    Q_PROPERTY(QString sonarIp READ sonarIp WRITE setSonarIp NOTIFY sonarIpChanged)
    Q_PROPERTY(QString hostIp READ hostIp WRITE setHostIp NOTIFY hostIpChanged)
    Q_PROPERTY(QByteArray connectedDevName READ connectedDevName WRITE setConnectedDevName NOTIFY connectedDevNameChanged)
    Q_PROPERTY(double userSpeed READ userSpeed WRITE setUserSpeed NOTIFY userSpeedChanged)
    Q_PROPERTY(bool mapVisible READ mapVisible WRITE setMapVisible NOTIFY mapVisibleChanged)
    // A recording is being loaded for playback (the load button waits for it).
    Q_PROPERTY(bool fileLoading READ fileLoading WRITE setFileLoading NOTIFY fileLoadingChanged)
    // Dark panes and dimmed colours for a bridge at night (kept in the settings file by the window).
    Q_PROPERTY(bool nightMode READ nightMode WRITE setNightMode NOTIFY nightModeChanged)
    // The session's own account of the sonar, which the indicators follow: started
    // (the last start or stop asked for, re-sent after every reconnection), the
    // command channel answering, and the reconnection attempt under way (0: none).
    Q_PROPERTY(bool sonarStarted READ sonarStarted WRITE setSonarStarted NOTIFY sonarStartedChanged)
    Q_PROPERTY(bool commandsAnswered READ commandsAnswered WRITE setCommandsAnswered NOTIFY commandsAnsweredChanged)
    Q_PROPERTY(int reconnectAttempt READ reconnectAttempt WRITE setReconnectAttempt NOTIFY reconnectAttemptChanged)

public:
    // Unscoped, so the names are reached directly as InformationCenter::None, Reading and Saving.
    enum FileStatus { None = 0, Reading = 1, Saving = 2 };
    Q_ENUM(FileStatus)
    // Values of ConnectStatus share their names with FileStatus in the UI
    // (InformationCenter.None is 0 in both), so they are scoped here.
    enum class ConnectStatus { None = 0, TryConnect = 1, Connected = 2 };
    Q_ENUM(ConnectStatus)

    explicit InformationCenter(QObject* parent = nullptr);

    QVariantList maxDistScales() const;
    float maxRange() const { return m_maxRange; }
    QStringList searchedNameAndIp() const { return m_searchedNameAndIp; }
    FileStatus fileStatus() const { return m_fileStatusValue.load(); }
    ConnectStatus connectStatus() const { return m_connectStatusValue; }
    ColorTable::colorName colorTable() const { return m_colorTable; }
    // Read by the frame processor's thread: atomic, no lock.
    bool hasGps() const { return m_hasGps.load(std::memory_order_relaxed); }
    bool isConnectedDev() const { return m_isConnectedDev; }
    QString recvSonarUdpDataPort() const { return m_recvSonarUdpDataPort; }
    QString sonarIp() const { return m_sonarIp; }
    QString hostIp() const { return m_hostIp; }
    QByteArray connectedDevName() const { return m_connectedDevName; }
    double userSpeed() const { return m_userSpeed.load(std::memory_order_relaxed); }
    bool mapVisible() const { return m_mapVisible; }
    bool fileLoading() const { return m_fileLoading; }
    bool nightMode() const { return m_nightMode; }
    bool sonarStarted() const { return m_sonarStarted; }
    bool commandsAnswered() const { return m_commandsAnswered; }
    int reconnectAttempt() const { return m_reconnectAttempt; }

    void setMaxRange(float v);
    void setSearchedNameAndIp(const QStringList& v);
    void setFileStatus(FileStatus v);
    void setConnectStatus(ConnectStatus v);
    void setColorTable(ColorTable::colorName v);
    void setHasGps(bool v);
    void setIsConnectedDev(bool v);
    void setRecvSonarUdpDataPort(const QString& v);
    void setSonarIp(const QString& v);
    void setHostIp(const QString& v);
    void setConnectedDevName(const QByteArray& v);
    void setUserSpeed(double v);
    void setMapVisible(bool v);
    void setFileLoading(bool v);
    void setNightMode(bool v);
    void setSonarStarted(bool v);
    void setCommandsAnswered(bool v);
    void setReconnectAttempt(int v);

    // Valid mark indices run from 0 to 11, and the table in the source file takes its size from
    // here.
    static constexpr int kScaleCount = 12;
    static double scaleMark(int k);

public slots:
    // inPrecision is the largest number of decimals; trailing zeros are removed, so fewer may
    // appear.
    QString fToFixedRemoveInvalidZeroAndDot(double inNumber, int inPrecision);
    void f_setFileStatusNone();
    void f_setFileStatusReading();
    void f_setFileStatusSaving();
    // The enum type is spelled with its class name because moc records signatures as text, and an
    // unqualified name may not match in string-based connections.
    bool f_filestatusIsNone(InformationCenter::FileStatus inFilestatus);
    bool f_fileStatusIsReading(InformationCenter::FileStatus inFilestatus);
    bool f_fileStatusIsSaving(InformationCenter::FileStatus inFilestatus);
    void f_setConnectStatusNone();
    void f_setConnectStatusTryConnect();
    void f_setConnectStatusConnected();
    bool f_connectStatusIsNone(InformationCenter::ConnectStatus inStatus);
    bool f_connectStatusIsTryConnect(InformationCenter::ConnectStatus inStatus);
    bool f_connnectStatusIsConnected(InformationCenter::ConnectStatus inStatus);
    // The file name the save dialog proposes for a recording from this sonar.
    QString f_suggestedSaveFileName(QString inDevName);
    // Queried afresh on each call, so a change of network interfaces shows up the next time.
    // Loopback addresses are not filtered out.
    QStringList f_getHostIpAddrs();
    void sid_connectionUpdateSP(deviceTotalInfo devInfo);
    // Round trips are exact up to rounding from 1 to 100 and clamp outside: 250 maps to 11 and
    // back to 100, 0.3 maps to 0 and back to 1.
    double fGetMaxDistScaleFromMaxDist(double inMaxDist);
    double fGetMaxDistFromMaxDistScale(double inMaxDistScale);

signals:
    void maxRangeChanged();
    void searchedNameAndIpChanged();
    void fileStatusChanged();
    void connectStatusChanged();
    void colorTableChanged();
    void hasGpsChanged();
    void isConnectedDevChanged();
    void recvSonarUdpDataPortChanged();
    void sonarIpChanged();
    void hostIpChanged();
    void connectedDevNameChanged();
    void userSpeedChanged();
    void mapVisibleChanged();
    void fileLoadingChanged();
    void nightModeChanged();
    void sonarStartedChanged();
    void commandsAnsweredChanged();
    void reconnectAttemptChanged();

    void sigfileLoaded();
    void sigSidescanTrackPointAdded(GpsStruct inGpsStruct);
    void sigReadFile(QString inFileName);
    void sigSaveFile(QString inFileName);
    void sigStopSaveFile();
    void sigCreateSearchThread(bool inCreateSearchThread);
    void sigSearching(bool inSearcing);
    void sigConnecting(bool inConnecting, QString inIp);
    void sigTryConnectFailed(QString inMsg);
    void sigTipsDialog(QString inTitle, QString inMsg);
    void sigTipsCMD(QString inMsg);
    // Points of interest kept in a journal that were not in the list: the window
    // asks whether to read them (path of the POI file, how many, and whether an
    // earlier run ended without closing, else the journal lies beside a loaded file).
    void sigOfferPois(QString inPath, int inCount, bool inAfterCrash);
    // The operator gives up a reconnection under way (the connect button).
    void sigStopReconnecting();

private:
    float m_maxRange = 100.0f;
    QStringList m_searchedNameAndIp;
    std::atomic<FileStatus> m_fileStatusValue{None};
    ConnectStatus m_connectStatusValue = ConnectStatus::None;
    ColorTable::colorName m_colorTable = ColorTable::Orange;
    std::atomic<bool> m_hasGps{false};
    bool m_isConnectedDev = false;
    QString m_recvSonarUdpDataPort = QStringLiteral("5008");
    QString m_sonarIp = QStringLiteral("0.0.0.0");
    QString m_hostIp = QStringLiteral("0.0.0.0");
    QByteArray m_connectedDevName;
    std::atomic<double> m_userSpeed{1.0};
    bool m_mapVisible = false;
    bool m_fileLoading = false;
    bool m_nightMode = false;
    bool m_sonarStarted = false;
    bool m_commandsAnswered = true;
    int m_reconnectAttempt = 0;
};

// Has to follow the complete class at global scope; it lets QVariant carry the enum values.
Q_DECLARE_METATYPE(InformationCenter::FileStatus)
Q_DECLARE_METATYPE(InformationCenter::ConnectStatus)
