#pragma once
// Coordinates device discovery on the main thread: reacts to the information
// centre's requests (open or close the search, search, connect to an address),
// keeps the list of answering sonars and publishes it, and when asked to connect
// has the command back end open the connection and, once it reports success,
// records the connected device.

#include "netClass/UdpSerchDev.h"
#include "sdk/deviceTotalInfo.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <vector>

class InformationCenter;
class CmdDialog;

class SearchDev : public QObject
{
    Q_OBJECT
public:
    static constexpr int kReprobeMs = 2000;
    static constexpr int kPublishMs = 500;
    static constexpr int kConnectLimitMs = 2000;

    struct searchedDevInfo {
        QString hostIp;
        QString devIp;
        deviceTotalInfo devInfo;
    };

    // Both arguments point at the places where start-up keeps the two objects;
    // the information centre must exist already (its signals are connected here).
    SearchDev(InformationCenter** inInformationCenter, CmdDialog** inCmdDialog);
    ~SearchDev() override;

    // Port the probes go to (9001); tests point it at a simulator.
    void setProbePort(quint16 port) { m_searcher.setProbePort(port); }

    bool isSearchThreadOn() const { return m_searchThreadOn; }
    bool isSearching() const { return m_searching; }
    bool isConnecting() const { return m_connecting; }
    QString connectIp() const { return m_connectIp; }
    bool isConnectTimerActive() const { return m_connectTimer.isActive(); }
    // A connection attempt handed to the command back end, outcome not yet known.
    bool isConnectPending() const { return m_hasPending; }
    const std::vector<searchedDevInfo>& foundDevices() const { return m_foundDevices; }
    const UdpSerchDev& searcher() const { return m_searcher; }

    // "name\nip" texts sorted with digit runs compared by value, ignoring case.
    static QStringList sortedNameAndIp(const std::vector<searchedDevInfo>& devices);

public slots:
    void f_recvDevPack(QByteArray inDevData, QString inDevIp, QString inHostIp);

private slots:
    void onCreateSearchThread(bool inCreateSearchThread);
    void onSearching(bool inSearching);
    void onConnecting(bool inConnecting, QString inIp);
    void onReprobe();
    void onPublish();
    void onConnectTimeout();
    void onConnectResult(bool ok, QString ip);

private:
    InformationCenter* infoCenter() const { return m_infoCenter ? *m_infoCenter : nullptr; }
    CmdDialog* cmdDialog() const { return m_cmdDialog ? *m_cmdDialog : nullptr; }
    QStringList hostAddresses() const;
    void connectTo(const deviceTotalInfo& info, const QString& devIp, const QString& hostIp);

    bool m_searchThreadOn = false;
    bool m_searching = false;
    bool m_connecting = false;
    UdpSerchDev m_searcher;
    InformationCenter** const m_infoCenter;
    CmdDialog** const m_cmdDialog;
    std::vector<searchedDevInfo> m_foundDevices;
    QTimer m_reprobeTimer;
    QTimer m_publishTimer;
    QTimer m_connectTimer;
    QString m_connectIp;
    searchedDevInfo m_pending;
    bool m_hasPending = false;
};
