#pragma once
// The UI's handle on the sonar's command channel. tryConnect opens the connection
// on the calling thread; every other operation becomes a task on a FIFO queue that
// this object's own worker thread drains one at a time, so a slow device never
// blocks the UI. Each task reports its outcome as a tip (and some as a dialog).

#include "processClass/WhileThread.h"
#include "sdk/ZkSideScanCMD.h"
#include "sdk/packageInfo.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class CmdDialog : public QObject, public WhileThread
{
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected WRITE setIsConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(QString sonarIp READ sonarIp WRITE setSonarIp NOTIFY sonarIpChanged)
    Q_PROPERTY(QString hostIp READ hostIp WRITE setHostIp NOTIFY hostIpChanged)

public:
    using Client = ZkSideScanSDK::ZkSideScanCMD;

    static constexpr quint16 kCommandPort = 5007;
    static constexpr int kCalibrationTimeoutMs = 20000;
    static constexpr int kUpgradePauseMs = 20;

    explicit CmdDialog(QObject* parent = nullptr);
    ~CmdDialog() override;

    bool isConnected() const { return m_isConnected.load(); }
    QString sonarIp() const { return m_sonarIp; }
    QString hostIp() const { return m_hostIp; }
    void setIsConnected(bool v);
    void setSonarIp(const QString& v);
    void setHostIp(const QString& v);

    // TCP port tryConnect connects to (5007); tests point it at a simulator.
    void setCommandPort(quint16 port) { m_commandPort = port; }
    quint16 commandPort() const { return m_commandPort; }
    // Tasks waiting in the queue (not counting one that is running).
    int pendingTasks() const;
    // Disconnect tasks that have run since construction (diagnostics).
    int disconnectTasksRun() const { return m_disconnectsRun.load(); }

    void stop() override;

    // Next range step up or down from `current` metres, 0 when there is none.
    static double nextMaxStepUp(double current);
    static double nextMaxStepDown(double current);
    // Name of a signal mode index, "未知" (translated) for an unknown one.
    static QString signalModeName(int index);

public slots:
    bool tryConnect(QString inSonarIp);
    void disconnected();
    void startSetting(int inStart);
    void periodSetting(QString inPeriod);
    void maxSetting(QString inMax);
    void maxSettingAdd();
    void maxSettingSub();
    void txSetting(QString inTx);
    void sigModeSetting(int inMode);
    void speedSetting(QString inSpeed);
    void adtvgSetting(QString inA, QString inB, QString inC);
    void luminSetting(QString inLumin);
    void luminSettingAdd();
    void luminSettingSub();
    void dynImproveSetting(int inOn);
    void ipAndPortSetting(QString inIp, QString inPort);
    void setDevDefaultIp(QString devIp);
    void realFcSetting(QString inLow, QString inHigh);
    void fchirpPulstT(QString inchirpPulstT);
    void fSetPackageInfo(ZkSideScanSDK::packageInfo inPackageInfo);

    // Maintenance operations.
    void fCompassSetting();
    void fAttitudeSetting();
    void fPressureSetting();
    void getVersionInfo();
    void updateApp(QString inFileName);
    void fReadFpga(QString inAddr, quint16 inAddrLength = 4);
    void fWriteFpga(QString inAddr, QString inInfo);

signals:
    void sigConnectStatus(bool inIsConnected);
    void sigSonarIp(QString inSonarIp);
    void sigSendCmdTip(QString inTip);
    void sigShowTipsInDialog(QString inTips, QString inTitle);
    void sigUpdateProcess(double inProcess);
    void sigCompassOk();
    void sigAttitudeOk();
    void sigReadFpgaText(QString fpgaText);
    void isConnectedChanged();
    void sonarIpChanged();
    void hostIpChanged();

protected:
    void run() override;

private:
    using Task = std::function<void()>;
    using Ret = Client::ZqCMDRet;

    void postTask(Task task);
    // Sleeps up to ms, returning early when the worker is stopped.
    void pause(int ms);
    ZkSideScanSDK::packageInfo header() const;

    // Request exchange for codes the client has no typed form for.
    Ret sendRawCmd(const std::vector<uint8_t>& request, QByteArray* reply);
    // Queues the disconnect task once per running task after a failed send.
    void noteResult(Ret r);
    void report(const QString& tip);
    QString outcome(Ret r) const;
    QString titleMessage() const;

    void runCalibration(Client::ZqCMDInfo code);
    void runVersionInfo();
    void runUpgrade(const QString& url);
    void runReadFpga(const QString& addr, quint16 length);
    void runWriteFpga(const QString& addr, const QString& value);

    std::atomic<bool> m_isConnected{false};
    std::atomic<int> m_disconnectsRun{0};
    QString m_sonarIp = QStringLiteral("0.0.0.0");
    QString m_hostIp = QStringLiteral("0.0.0.0");
    quint16 m_commandPort = kCommandPort;

    // Held by a running task and by tryConnect while it replaces the client, so the
    // client is never swapped under a request.
    std::mutex m_clientLock;
    std::unique_ptr<Client> m_cmdClient;

    mutable std::mutex m_taskLock;
    std::deque<Task> m_taskQueue;
    bool m_disconnectQueuedByTask = false;   // worker thread only

    mutable std::mutex m_headerLock;
    ZkSideScanSDK::packageInfo m_lastHeader{};

    std::mutex m_wakeLock;
    std::condition_variable m_wake;
};
