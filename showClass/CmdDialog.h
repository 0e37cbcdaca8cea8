#pragma once
// The UI's handle on the sonar's command channel. Every operation, connecting and
// disconnecting included, becomes a task on a FIFO queue that this object's own
// worker thread drains one at a time, so a slow or silent device never blocks the
// caller; outcomes come back as signals (tips, dialogs, connection status). Usable
// without a window.
//
// Tasks belong to the connection they were queued for: connecting or disconnecting
// starts a new connection generation, drops what was queued for the old one and
// stops a running long operation within a wait slice. A device that stops answering
// (kMuteRequests requests in a row, or muteMs() without a reply while a
// request is outstanding) is disconnected, unless its data still flow
// (setKeepMuteLink): then the link stays and sigCommandsAnswered(false) says so.

#include "processClass/WhileThread.h"
#include "sdk/ZkSideScanCMD.h"
#include "sdk/packageInfo.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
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
    static constexpr int kMuteRequests = 3;
    static constexpr int kMuteMs = 10000;
    static constexpr int kDisconnectStopTimeoutMs = 300;   // the stop request sent on the way out

    explicit CmdDialog(QObject* parent = nullptr);
    ~CmdDialog() override;

    bool isConnected() const { return m_isConnected.load(); }
    QString sonarIp() const { return m_sonarIp; }
    QString hostIp() const { return m_hostIp; }
    void setIsConnected(bool v);
    void setSonarIp(const QString& v);
    void setHostIp(const QString& v);

    // TCP port tryConnect connects to (5007); tests point it at a simulator.
    void setCommandPort(quint16 port) { m_commandPort.store(port); }
    quint16 commandPort() const { return m_commandPort.load(); }
    // Silence after which a device with a request still unanswered counts as mute
    // (kMuteMs); tests shorten it.
    void setMuteMs(int ms) { m_muteMs.store(ms > 0 ? ms : kMuteMs); }
    int muteMs() const { return m_muteMs.load(); }
    // Tasks waiting in the queue (not counting one that is running).
    int pendingTasks() const;
    // Disconnect tasks that have run since construction (diagnostics).
    int disconnectTasksRun() const { return m_disconnectsRun.load(); }
    // Tasks dropped because their connection was replaced (diagnostics).
    int droppedTasks() const { return m_droppedTasks.load(); }
    // The longest single wait for the device between two checks of the task's stop
    // (ms), over every request so far, for tests: a stop is noticed within it.
    int longestDeviceWaitMs() const { return m_longestDeviceWait.load(); }
    // While true a device that stops answering keeps its link (its data still
    // arrive, so the recording goes on): sigCommandsAnswered(false) instead of a
    // disconnect. Set by whoever watches the frames; any thread.
    void setKeepMuteLink(bool keep) { m_keepMuteLink.store(keep); }
    // While true a lost link or a failed connection is told by tip and
    // sigLinkLost only, no dialog: someone reconnects by itself.
    void setQuietFailures(bool quiet) { m_quietFailures.store(quiet); }

    void stop() override;

    // Next range step up or down from `current` metres, 0 when there is none.
    static double nextMaxStepUp(double current);
    static double nextMaxStepDown(double current);
    // Name of a signal mode index, "未知" (translated) for an unknown one.
    static QString signalModeName(int index);

public slots:
    // Both return at once; the worker reports through sigConnectResult (connect
    // only) and sigConnectStatus.
    void tryConnect(QString inSonarIp);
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
    // Every opening and closing of the connection, whatever caused it.
    void sigConnectStatus(bool inIsConnected);
    // Outcome of one tryConnect.
    void sigConnectResult(bool inOk, QString inSonarIp);
    // The worker dropped the link itself (closed by the device, or mute).
    void sigLinkLost(QString inReason);
    // The device stopped answering commands while its link is kept, or answers again.
    void sigCommandsAnswered(bool inAnswered);
    // Emitted by disconnected() and startSetting() as they are called (on the
    // caller's thread), so a watcher knows what the operator asked for.
    void sigDisconnectAsked();
    void sigStartAsked(bool inStart);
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
    using Ret = Client::ZqCMDRet;
    using Form = Client::ReplyForm;
    struct Task {
        quint64 generation = 0;
        std::function<void()> work;
    };

    // Starts the worker on first use (once).
    void startWorker();
    void postTask(std::function<void()> work);
    // Starts a new connection generation: queued tasks are dropped, a running one
    // is asked to stop, and `work` (if any) runs next.
    void replaceConnection(std::function<void()> work);
    // Waits up to ms, returning early when the worker stops or the connection changes.
    void pause(int ms);
    bool taskStopped() const;
    ZkSideScanSDK::packageInfo header() const;
    std::unique_ptr<Client> makeClient(const QString& ip);

    void runConnect(const QString& ip);
    void runDisconnect();
    // The worker's own disconnect of a device that went mute or dropped the link.
    void dropConnection(const QString& tip);
    // Publishes the connection state on the object's thread.
    void publishConnected(bool connected, const QString& ip);
    void checkMute();
    // tell: with a tip (not when the link itself changes).
    void setCommandsMute(bool mute, bool tell = true);

    // One request through the client, with its outcome noted.
    Ret request(const std::vector<uint8_t>& bytes, Form form, std::vector<uint8_t>* reply = nullptr,
                int timeoutMs = -1, size_t expected = 0);
    // Tracks answers and silence, and drops a link that is gone or mute.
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
    std::atomic<int> m_droppedTasks{0};
    std::atomic<int> m_longestDeviceWait{0};
    std::once_flag m_started;
    QString m_sonarIp = QStringLiteral("0.0.0.0");
    QString m_hostIp = QStringLiteral("0.0.0.0");
    std::atomic<quint16> m_commandPort{kCommandPort};
    std::atomic<int> m_muteMs{kMuteMs};
    std::atomic<bool> m_keepMuteLink{false};
    std::atomic<bool> m_quietFailures{false};

    // Worker thread only (and the destructor once the worker has stopped).
    std::unique_ptr<Client> m_cmdClient;
    quint64 m_taskGeneration = 0;        // generation of the running task
    bool m_linkUp = false;               // the worker opened a connection not yet closed
    int m_unanswered = 0;                // requests in a row without a reply
    bool m_commandsMute = false;         // mute, link kept for its data
    std::chrono::steady_clock::time_point m_lastReply;

    mutable std::mutex m_taskLock;       // queue, generation changes, worker wake-ups
    std::condition_variable m_wake;
    std::deque<Task> m_taskQueue;
    std::atomic<quint64> m_generation{1};

    mutable std::mutex m_headerLock;
    ZkSideScanSDK::packageInfo m_lastHeader{};
};
