/*
 * Carries operator commands to the sonar over one TCP link, from a single worker thread. Setters
 * only queue a closure with postTask; run() executes them one at a time, so requests never overlap
 * and m_cmdClient needs no lock while the worker uses it. Connecting and disconnecting go through
 * replaceConnection, which raises m_generation: the running task then sees itself stopped and
 * older queued work is dropped. Results pass through noteResult and checkMute, which decide
 * whether the link is alive, mute or lost, and reach the interface as signals. The stored packet
 * header supplies current settings for steps and limits.
 */
#include "showClass/CmdDialog.h"

#include "sdk/CmdMessage.h"

#include <QFile>
#include <QLoggingCategory>
#include <QUrl>
#include <cmath>
#include <cstring>

Q_LOGGING_CATEGORY(lcCmdDialog, "oq.cmd")

using ZkSideScanSDK::CmdMessage;

namespace {

// Must stay in ascending order, because both step functions stop at the first entry above the
// current range. The values are exact in float, so a range echoed in a header can be compared with
// ==.
constexpr double kMaxSteps[] = {1, 2, 5, 7.5, 10, 15, 20, 30, 40, 50, 75, 100, 120, 150};
constexpr int kMaxStepCount = sizeof kMaxSteps / sizeof kMaxSteps[0];
// Longest idle wait, and so the interval at which run() has checkMute look at the link while
// nothing is queued.
constexpr int kIdleWaitMs = 500;
// Added to the pause after each task, so commands stay apart even when the header gives no ping
// period.
constexpr int kPassPauseMs = 100;
// A frame header comes from the device: a nonsense ping period must not turn the
// pause between tasks into hours (or an undefined conversion).
constexpr float kMaxWorkCyclePause = 60.0f;
constexpr uint8_t kMaxBrightness = 16;
constexpr quint16 kMaxRegisterBytes = 256;

// Four dotted numbers 0..255, or false (nothing is sent for anything else).
bool splitAddress(const QString& text, uint8_t out[4])
{
    const auto parsed = net::SocketAddress::parse(text.trimmed().toStdString());
    if (!parsed)
        return false;
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(parsed->ip >> (8 * (3 - i)));
    return true;
}

QString hexText(const void* data, size_t len)
{
    return QString::fromStdString(CmdMessage::hex(static_cast<const uint8_t*>(data), len));
}

} // namespace

CmdDialog::CmdDialog(QObject* parent)
    : QObject(parent),
      m_cmdClient(makeClient(QStringLiteral("127.0.0.1")))
{
    // Until a packet arrives the header reads as zeros: the pause after a task is then the bare
    // kPassPauseMs, and the first step up from range 0 is 1.
    std::memset(&m_lastHeader, 0, sizeof m_lastHeader);
    // The worker starts with the first task, not here: the QML engine constructs
    // this object inside a class of its own, whose constructor would still be
    // setting up the object while a thread started here called run() on it.
}

void CmdDialog::startWorker()
{
    // Every queueing path comes through here, so only the first call starts the thread. It is not
    // started a second time after stop().
    std::call_once(m_started, [this] { start(); });
}

CmdDialog::~CmdDialog()
{
    // Stopping comes before the reset because the worker's tasks use m_cmdClient without a lock.
    stop();   // a running upgrade or calibration gives up within a wait slice
    m_cmdClient.reset();
    std::lock_guard<std::mutex> tasks(m_taskLock);
    m_taskQueue.clear();   // queued work is dropped unrun
}

void CmdDialog::stop()
{
    {
        // The flag changes under the lock the waits use. Otherwise a worker that had just tested
        // its condition could miss the notification and sleep out its full wait, which in pause()
        // can be about a minute.
        std::lock_guard<std::mutex> lock(m_taskLock);
        m_running.store(false);
    }
    m_wake.notify_all();
    WhileThread::stop();
}

std::unique_ptr<CmdDialog::Client> CmdDialog::makeClient(const QString& ip)
{
    // The port is read when the client is built, so a changed m_commandPort takes effect at the
    // next connect.
    auto c = std::make_unique<Client>(ip.toStdString(), m_commandPort.load());
    // Lets a long wait inside the client end early once the task has been overtaken by a new
    // connection or by shutdown. The callback captures this, so the client must not outlive the
    // dialog.
    c->setStopCheck([this] { return taskStopped(); });
    c->setLog([](const std::string& line) { qCWarning(lcCmdDialog).noquote() << QString::fromStdString(line); });
    return c;
}

void CmdDialog::setIsConnected(bool v)
{
    // exchange makes the comparison and the write one step, so the signal goes out only on a real
    // change.
    if (m_isConnected.exchange(v) != v)
        emit isConnectedChanged();
}

void CmdDialog::setSonarIp(const QString& v)
{
    // Returning on an equal value keeps a two-way property binding from signalling in circles.
    if (m_sonarIp == v)
        return;
    m_sonarIp = v;
    emit sonarIpChanged();
}

void CmdDialog::setHostIp(const QString& v)
{
    if (m_hostIp == v)
        return;
    m_hostIp = v;
    emit hostIpChanged();
}

int CmdDialog::pendingTasks() const
{
    std::lock_guard<std::mutex> lock(m_taskLock);
    return static_cast<int>(m_taskQueue.size());
}

ZkSideScanSDK::packageInfo CmdDialog::header() const
{
    std::lock_guard<std::mutex> lock(m_headerLock);
    return m_lastHeader;
}

void CmdDialog::fSetPackageInfo(ZkSideScanSDK::packageInfo inPackageInfo)
{
    // The worker reads the header through header() while packets replace it, so the whole record
    // is copied under the lock and a reader never sees half of two packets.
    std::lock_guard<std::mutex> lock(m_headerLock);
    m_lastHeader = inPackageInfo;
}

// ---------------------------------------------------------------- worker

void CmdDialog::postTask(std::function<void()> work)
{
    startWorker();
    {
        // The generation is read under the same lock that replaceConnection holds while raising it
        // and clearing the queue. A task is therefore either cleared with the old ones or stamped
        // with the new number.
        std::lock_guard<std::mutex> lock(m_taskLock);
        m_taskQueue.push_back({m_generation.load(), std::move(work)});
    }
    m_wake.notify_all();
}

// Makes all earlier work obsolete and, if given, queues one task in its place. With generation 4
// running and three tasks waiting, the generation becomes 5, the three are dropped and the new
// task carries 5; the running one finds taskStopped() true from then on. An empty function only
// clears.
void CmdDialog::replaceConnection(std::function<void()> work)
{
    startWorker();
    size_t dropped = 0;
    {
        std::lock_guard<std::mutex> lock(m_taskLock);
        const quint64 generation = m_generation.fetch_add(1) + 1;
        dropped = m_taskQueue.size();
        m_taskQueue.clear();
        if (work)
            m_taskQueue.push_back({generation, std::move(work)});
    }
    m_wake.notify_all();
    if (dropped) {
        m_droppedTasks.fetch_add(static_cast<int>(dropped));
        qCInfo(lcCmdDialog) << "连接已更换，丢弃为旧连接排队的任务：" << dropped;
    }
}

bool CmdDialog::taskStopped() const
{
    // m_taskGeneration is set by run() for the task in hand, so the answer concerns that task and
    // is meaningful in the worker only.
    return !m_running.load() || m_generation.load() != m_taskGeneration;
}

void CmdDialog::pause(int ms)
{
    if (ms <= 0)
        return;
    std::unique_lock<std::mutex> lock(m_taskLock);
    // Ends early when the connection is replaced or the worker stops, so a new connect does not
    // have to wait out the ping period of the old one. New tasks also wake it, but the condition
    // sends it back to sleep.
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return taskStopped(); });
}

void CmdDialog::run()
{
    qCInfo(lcCmdDialog) << "处理任务线程开启";
    while (m_running.load()) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(m_taskLock);
            // The condition also covers a task queued before the wait began, whose notification
            // nobody was waiting for.
            m_wake.wait_for(lock, std::chrono::milliseconds(kIdleWaitMs),
                            [this] { return !m_running.load() || !m_taskQueue.empty(); });
            if (!m_running.load())
                break;
            if (!m_taskQueue.empty()) {
                task = std::move(m_taskQueue.front());
                m_taskQueue.pop_front();
            }
        }
        // The wait ran out with an empty queue. This idle pass is what notices a closed link or a
        // lasting silence when no commands are being sent.
        if (!task.work) {
            checkMute();
            continue;
        }
        // The lock was released after the task was taken, and replaceConnection may have run since
        // then. Its clear() could not reach this task, so the number is compared once more.
        if (task.generation != m_generation.load()) {
            m_droppedTasks.fetch_add(1);
            qCInfo(lcCmdDialog) << "丢弃为旧连接排队的任务";
            continue;
        }
        // Has to precede the call: with the previous number still in place the task would see
        // itself as stopped from the beginning.
        m_taskGeneration = task.generation;
        task.work();
        float cycle = header().workCycle;
        // Written as a negated comparison because every comparison with NaN is false; cycle <= 0
        // would let NaN through to the integer conversion.
        if (!(cycle > 0.0f))
            cycle = 0.0f;                       // negative or NaN
        if (cycle > kMaxWorkCyclePause)
            cycle = kMaxWorkCyclePause;
        // The cast keeps whole seconds only: 0.2 s pauses 100 ms, 2.7 s pauses 2100 ms, and 90 s
        // is capped to 60 s and pauses 60100 ms.
        pause(static_cast<int>(cycle) * 1000 + kPassPauseMs);
    }
    qCInfo(lcCmdDialog) << "处理任务线程结束";
}

CmdDialog::Ret CmdDialog::request(const std::vector<uint8_t>& bytes, Form form, std::vector<uint8_t>* reply,
                                  int timeoutMs, size_t expected)
{
    // Common path for requests built as bytes. It passes the result to noteResult itself, so
    // callers must not do so again, or a timeout would count twice.
    const Ret r = m_cmdClient->request(bytes, form, reply, timeoutMs, expected);
    if (m_cmdClient->longestWaitMs() > m_longestDeviceWait.load(std::memory_order_relaxed))
        m_longestDeviceWait.store(m_cmdClient->longestWaitMs(), std::memory_order_relaxed);
    noteResult(r);
    return r;
}

void CmdDialog::noteResult(Ret r)
{
    // Without an established link a failure says nothing new; this also keeps a link that was
    // already dropped from being reported lost again.
    if (!m_linkUp)
        return;
    // A malformed reply still proves that the device is there, so it resets the silence just as a
    // good one does.
    if (r == Client::CmdOk || r == Client::CmdBadReply) {
        m_unanswered = 0;
        m_lastReply = std::chrono::steady_clock::now();
        setCommandsMute(false);
        return;
    }
    if (!m_cmdClient->isConnected()) {
        dropConnection(tr("与声纳的连接已断开"));
        return;
    }
    // Only a timeout counts as silence. Other failures on a link that is still open leave the
    // counter as it was.
    if (r == Client::CmdRecvFailed && m_cmdClient->lastTimedOut()) {
        ++m_unanswered;
        checkMute();
    }
}

void CmdDialog::checkMute()
{
    if (!m_linkUp)
        return;
    if (m_unanswered == 0) {
        // Idle: a look at the socket notices a device that closed the link (a
        // restart) and throws away anything it sent unasked.
        m_cmdClient->drain();
        if (!m_cmdClient->isConnected())
            dropConnection(tr("与声纳的连接已断开"));
        return;
    }
    // Either condition is enough: kMuteRequests timeouts, or m_muteMs since the last answer with
    // at least one request unanswered. The time is checked on idle passes too, so it can run out
    // without a further command.
    const bool longSilence = std::chrono::steady_clock::now() - m_lastReply >= std::chrono::milliseconds(m_muteMs.load());
    if (m_unanswered < kMuteRequests && !longSilence)
        return;
    // A late answer is still an answer: the device is slow, not mute.
    if (m_cmdClient->drain() > 0) {
        m_unanswered = 0;
        m_lastReply = std::chrono::steady_clock::now();
        setCommandsMute(false);
        return;
    }
    if (!m_cmdClient->isConnected()) {
        dropConnection(tr("与声纳的连接已断开"));
        return;
    }
    if (m_keepMuteLink.load()) {
        // Its frames still arrive: keep them (and the recording) and say the
        // commands go unanswered.
        setCommandsMute(true);
        return;
    }
    dropConnection(tr("声纳无应答，已断开连接"));
}

void CmdDialog::setCommandsMute(bool mute, bool tell)
{
    // checkMute may reach the same verdict on every idle pass; the operator is told only when it
    // changes. tell = false suppresses the text but still emits the signal.
    if (m_commandsMute == mute)
        return;
    m_commandsMute = mute;
    if (tell)
        report(mute ? tr("声纳命令无应答，数据仍在接收") : tr("声纳命令恢复应答"));
    emit sigCommandsAnswered(!mute);
}

void CmdDialog::dropConnection(const QString& tip)
{
    m_cmdClient->disconnectDevice();
    // Cleared before anything else is reported, so that results arriving later in the same task
    // are ignored by noteResult.
    m_linkUp = false;
    m_unanswered = 0;
    setCommandsMute(false, false);
    // This also raises the generation, so the task that found the link dead sees taskStopped() and
    // does not carry on with its next step.
    replaceConnection({});   // what was queued for this connection goes with it
    report(tip);
    emit sigLinkLost(tip);
    if (!m_quietFailures.load())
        emit sigShowTipsInDialog(tip, titleMessage());
    publishConnected(false, QString());
}

void CmdDialog::publishConnected(bool connected, const QString& ip)
{
    // Called from the worker. The queued call moves the property change and its signals to the
    // thread this object lives in, and the address is captured by value because it is used after
    // this function has returned.
    QMetaObject::invokeMethod(this, [this, connected, ip] {
        setIsConnected(connected);
        emit sigConnectStatus(connected);
        if (connected)
            emit sigSonarIp(ip);
    }, Qt::QueuedConnection);
}

void CmdDialog::report(const QString& tip)
{
    // Tasks call this in the worker, so the signal is emitted from that thread and receivers
    // living elsewhere get it through Qt's queued delivery.
    emit sigSendCmdTip(tip);
    qCInfo(lcCmdDialog).noquote() << tip;
}

QString CmdDialog::outcome(Ret r) const
{
    return r == Client::CmdOk ? tr("--命令发送成功") : tr("--命令发送失败");
}

QString CmdDialog::titleMessage() const
{
    return tr("提示");
}

// ---------------------------------------------------------------- connection

void CmdDialog::tryConnect(QString inSonarIp)
{
    const QString ip = inSonarIp.trimmed();
    // Not postTask: a connect must not wait behind commands meant for the previous device, and a
    // running upgrade or calibration has to give way.
    replaceConnection([this, ip] { runConnect(ip); });
}

void CmdDialog::runConnect(const QString& ip)
{
    // The old link is closed before the new client is made, and m_linkUp goes down with it so that
    // a failed attempt does not leave the old state standing.
    m_cmdClient->disconnectDevice();
    m_linkUp = false;
    m_cmdClient = makeClient(ip);
    const Ret r = m_cmdClient->connectDevice("0.0.0.0");
    if (r != Client::CmdOk) {
        qCWarning(lcCmdDialog) << "尝试建立tcp 连接失败";
        QMetaObject::invokeMethod(this, [this, ip] {
            setIsConnected(false);
            emit sigConnectStatus(false);
            emit sigConnectResult(false, ip);
        }, Qt::QueuedConnection);
        if (!m_quietFailures.load())
            emit sigShowTipsInDialog(tr("连接失败，请检查声纳是否已被连接"), titleMessage());
        return;
    }
    // From here on noteResult and checkMute act on results. The counters are reset with it, since
    // silence measured on the previous link must not count against this one.
    m_linkUp = true;
    m_unanswered = 0;
    setCommandsMute(false, false);
    m_lastReply = std::chrono::steady_clock::now();
    qCInfo(lcCmdDialog).noquote() << "声纳ip ：" << ip;
    qCInfo(lcCmdDialog).noquote() << "声纳tcp 端口：" << m_cmdClient->devicePort();
    if (const auto local = m_cmdClient->getCMDSocket().localAddress()) {
        qCInfo(lcCmdDialog).noquote() << "本机ip: " << QString::fromStdString(local->ipString());
        qCInfo(lcCmdDialog).noquote() << "本机tcp 端口：" << local->port;
    }
    qCInfo(lcCmdDialog) << "连接成功";
    publishConnected(true, ip);
    QMetaObject::invokeMethod(this, [this, ip] { emit sigConnectResult(true, ip); }, Qt::QueuedConnection);
}

void CmdDialog::disconnected()
{
    // Emitted at once in the caller's thread, before the worker has got round to closing the link.
    emit sigDisconnectAsked();
    replaceConnection([this] { runDisconnect(); });
}

void CmdDialog::runDisconnect()
{
    if (m_cmdClient->isConnected()) {
        // Stop the pings on the way out, but do not wait long for a device that
        // may be the reason for the disconnect.
        const uint8_t off = 0;
        // Goes straight to the client and past request(): a timeout here is acceptable and must
        // not be counted or reported as a lost link. The stop check does not cut it short, as this
        // task carries the new generation.
        m_cmdClient->request(CmdMessage::make(Client::StartStop, &off, 1), Form::Ack, nullptr, kDisconnectStopTimeoutMs);
    }
    m_cmdClient->disconnectDevice();
    m_linkUp = false;
    m_unanswered = 0;
    setCommandsMute(false, false);
    m_disconnectsRun.fetch_add(1);
    publishConnected(false, QString());
}

// ---------------------------------------------------------------- parameters

void CmdDialog::startSetting(int inStart)
{
    const auto v = static_cast<uint8_t>(inStart);
    // Announces the wish right away; whether the device accepted it follows later through
    // report().
    emit sigStartAsked(v != 0);
    postTask([this, v] {
        // sendCMD does not pass through request(), so this task and the others using it must hand
        // the result to noteResult themselves.
        const Ret r = m_cmdClient->sendCMD(Client::StartStop, v);
        noteResult(r);
        report((v != 0 ? tr("启动") : tr("停止")) + outcome(r));
    });
}

void CmdDialog::periodSetting(QString inPeriod)
{
    postTask([this, inPeriod] {
        const float x = inPeriod.toFloat();
        const QString label = tr("工作周期：") + inPeriod;
        // The lower limit follows the range in the latest header: at 150 m it is 0.2 s, so 0.25 is
        // sent and 0.1 refused. Values under 0.0001 pass as well, because 0 asks the device to
        // choose the period itself.
        if (x > header().maxDist / 750.0f || x < 0.0001f) {
            const Ret r = m_cmdClient->sendCMD(Client::WorkPeriod, x);
            noteResult(r);
            report(label + outcome(r));
        } else {
            report(label + tr(" 设置超出范围，请重新设置"));
        }
    });
}

void CmdDialog::maxSetting(QString inMax)
{
    postTask([this, inMax] {
        const float x = inMax.toFloat();
        Ret r = Client::CmdOk;
        // With a period of 0.2 s the limit is 150 m: asking for 200 first sends period 0, while
        // 100 goes out directly.
        if (static_cast<double>(x) >= static_cast<double>(header().workCycle) * 750.0) {
            // A long range needs a longer ping period than the current one: let the
            // device choose it first.
            r = m_cmdClient->sendCMD(Client::WorkPeriod, 0.0f);
            noteResult(r);
        }
        // If the period command lost the link or the operator disconnected meanwhile, the range
        // command must not follow it.
        if (m_cmdClient->isConnected() && !taskStopped()) {
            r = m_cmdClient->sendCMD(Client::MaxRange, x);
            noteResult(r);
        }
        report(tr("最大距离：") + inMax + outcome(r));
    });
}

double CmdDialog::nextMaxStepUp(double a)
{
    // From 150 upwards the table no longer applies and the range grows by 50: 150 gives 200, 230
    // gives 280.
    if (a >= 150)
        return a + 50;
    if (a < 1)
        return 1;
    // A range on a step moves to the next one, 7.5 to 10; a range between steps moves to the
    // nearest above, 12 to 15.
    for (int i = 0; i < kMaxStepCount; ++i) {
        if (a == kMaxSteps[i])
            return i + 1 < kMaxStepCount ? kMaxSteps[i + 1] : a + 50;
        if (kMaxSteps[i] > a)
            return kMaxSteps[i];
    }
    return 0;   // NaN
}

double CmdDialog::nextMaxStepDown(double a)
{
    // Mirrors the upward rule beyond the table: 250 gives 200 and 200 gives 150, which is the last
    // table entry again.
    if (a >= 200)
        return a - 50;
    if (a <= 1)
        return 1;
    // On a step the entry before it is taken, 7.5 to 5; between steps the nearest below, 12 to 10.
    // Ranges of 1 or less have already returned, which keeps i - 1 inside the table.
    for (int i = 0; i < kMaxStepCount; ++i) {
        if (a == kMaxSteps[i])
            return kMaxSteps[i - 1];   // i > 0: a > 1 here
        if (kMaxSteps[i] > a)
            return kMaxSteps[i - 1];   // i > 0 for the same reason
    }
    return 0;   // between 150 and 200 off the steps, or NaN: nothing to send
}

void CmdDialog::maxSettingAdd()
{
    // Steps from the range the latest header reports, not from one still waiting in the queue: two
    // quick presses at 20 both ask for 30 until a header with the new range arrives.
    const double old = header().maxDist;
    const double a = nextMaxStepUp(old);
    qCInfo(lcCmdDialog) << "maxSettingAdd" << old << "->" << a;
    if (a > 0)
        maxSetting(QString::number(a, 'g', 6));
}

void CmdDialog::maxSettingSub()
{
    const double old = header().maxDist;
    const double a = nextMaxStepDown(old);
    qCInfo(lcCmdDialog) << "maxSettingSub" << old << "->" << a;
    if (a > 0)
        maxSetting(QString::number(a, 'g', 6));
}

void CmdDialog::txSetting(QString inTx)
{
    postTask([this, inTx] {
        const Ret r = m_cmdClient->sendCMD(Client::TxPower, static_cast<uint8_t>(inTx.toInt()));
        noteResult(r);
        report(tr("发射功率：") + inTx + outcome(r));
    });
}

QString CmdDialog::signalModeName(int index)
{
    static const char* const names[] = {"Auto", "CW 30us", "CHIRP 1.6ms", "CHIRP 3.2ms", "CHIRP 6.4ms",
                                        "CW 10us", "CHIRP 1.0ms", "CHIRP 2.5ms", "CW 5us"};
    // The position in the table is the mode number sent by sigModeSetting, so the order of the
    // names must not change.
    if (index >= 0 && index < 9)
        return QString::fromLatin1(names[index]);
    return tr("未知");
}

void CmdDialog::sigModeSetting(int inMode)
{
    postTask([this, inMode] {
        const Ret r = m_cmdClient->sendCMD(Client::SignalMode, static_cast<uint8_t>(inMode));
        noteResult(r);
        report(tr("信号模式：") + signalModeName(inMode) + outcome(r));
    });
}

void CmdDialog::speedSetting(QString inSpeed)
{
    postTask([this, inSpeed] {
        const Ret r = m_cmdClient->sendCMD(Client::SoundSpeed, inSpeed.toFloat());
        noteResult(r);
        report(tr("声速：") + inSpeed + outcome(r));
    });
}

void CmdDialog::adtvgSetting(QString inA, QString inB, QString inC)
{
    postTask([this, inA, inB, inC] {
        const Ret r = m_cmdClient->sendCMD(Client::Tvg, inA.toFloat(), inB.toFloat(), inC.toFloat());
        noteResult(r);
        report(tr("TVG 高级") + QStringLiteral(": ") + inA + QLatin1Char(',') + inB + QLatin1Char(',') + inC
               + outcome(r));
    });
}

void CmdDialog::luminSetting(QString inLumin)
{
    postTask([this, inLumin] {
        const Ret r = m_cmdClient->sendCMD(Client::Brightness, static_cast<uint8_t>(inLumin.toInt()));
        noteResult(r);
        report(tr("亮度：") + inLumin + outcome(r));
    });
}

void CmdDialog::luminSettingAdd()
{
    // Stay inside the device's brightness range instead of wrapping past 16.
    const int b = header().brightness;
    luminSetting(QString::number(b >= kMaxBrightness ? kMaxBrightness : b + 1));
}

void CmdDialog::luminSettingSub()
{
    // 0 - 1 would travel as the byte 255.
    const int b = header().brightness;
    luminSetting(QString::number(b <= 0 ? 0 : (b > kMaxBrightness ? kMaxBrightness : b - 1)));
}

void CmdDialog::dynImproveSetting(int inOn)
{
    postTask([this, inOn] {
        // Uses request(), which already calls noteResult, unlike the sendCMD tasks around it.
        const Ret r = request(CmdMessage::dynImprove(static_cast<uint8_t>(inOn)), Form::Ack);
        report(tr("动态改善：") + QString::number(inOn) + outcome(r));
    });
}

void CmdDialog::ipAndPortSetting(QString inIp, QString inPort)
{
    postTask([this, inIp, inPort] {
        const QString label = tr("声纳数据接收IP：") + inIp + tr(" 端口：") + inPort;
        uint8_t octets[4];
        // An address that cannot be parsed ends the task before anything is sent, so the device
        // keeps its current destination.
        if (!splitAddress(inIp, octets)) {
            report(label + tr("--IP 地址无效，命令未发送"));
            return;
        }
        const auto port = static_cast<uint16_t>(inPort.toInt());
        const Ret r = m_cmdClient->sendCMD(Client::DataDestination, octets, port);
        noteResult(r);
        report(label + outcome(r));
    });
}

void CmdDialog::setDevDefaultIp(QString devIp)
{
    postTask([this, devIp] {
        const QString label = tr("设备默认ip ：") + devIp;
        uint8_t o[4];
        if (!splitAddress(devIp, o)) {
            report(label + tr("--IP 地址无效，命令未发送"));
            return;
        }
        const uint32_t value = (uint32_t{o[0]} << 24) | (uint32_t{o[1]} << 16) | (uint32_t{o[2]} << 8) | o[3];
        const Ret r = m_cmdClient->sendCMD(Client::DefaultIp, value);
        noteResult(r);
        report(label + outcome(r));
    });
}

void CmdDialog::realFcSetting(QString inLow, QString inHigh)
{
    postTask([this, inLow, inHigh] {
        // The inputs are given in thousands: "450" is sent as 450000. Multiplying in double leaves
        // a single rounding, at the final conversion to float.
        const auto lo = static_cast<float>(static_cast<double>(inLow.toFloat()) * 1000.0);
        const auto hi = static_cast<float>(static_cast<double>(inHigh.toFloat()) * 1000.0);
        const Ret r = request(CmdMessage::centreFrequency(lo, hi), Form::Ack);
        const QString tip = tr("中心频率：") + inLow + QStringLiteral(", ") + inHigh + outcome(r);
        report(tip);
        emit sigShowTipsInDialog(tip, titleMessage());
    });
}

void CmdDialog::fchirpPulstT(QString inchirpPulstT)
{
    postTask([this, inchirpPulstT] {
        // toUShort yields 0 for text that is not a number or lies above 65535, so such input is
        // sent as 0.
        const Ret r = request(CmdMessage::chirpPulse(inchirpPulstT.toUShort()), Form::Ack);
        report(tr("脉宽：") + inchirpPulstT + outcome(r));
    });
}

// ---------------------------------------------------------------- maintenance

void CmdDialog::fCompassSetting()
{
    postTask([this] { runCalibration(Client::CompassCalibration); });
}

void CmdDialog::fAttitudeSetting()
{
    postTask([this] { runCalibration(Client::AttitudeCalibration); });
}

void CmdDialog::fPressureSetting()
{
    postTask([this] { runCalibration(Client::PressureZero); });
}

void CmdDialog::getVersionInfo()
{
    postTask([this] { runVersionInfo(); });
}

void CmdDialog::updateApp(QString inFileName)
{
    postTask([this, inFileName] { runUpgrade(inFileName); });
}

void CmdDialog::fReadFpga(QString inAddr, quint16 inAddrLength)
{
    postTask([this, inAddr, inAddrLength] { runReadFpga(inAddr, inAddrLength); });
}

void CmdDialog::fWriteFpga(QString inAddr, QString inInfo)
{
    postTask([this, inAddr, inInfo] { runWriteFpga(inAddr, inInfo); });
}

void CmdDialog::runCalibration(Client::ZqCMDInfo code)
{
    // The device takes long to answer a calibration: wait for it (the wait gives up
    // within a slice when the operator disconnects or the program closes).
    const Ret r = request(CmdMessage::make(code), Form::Ack, nullptr, kCalibrationTimeoutMs);

    QString label, okText, failText;
    switch (code) {
    case Client::CompassCalibration:
        label = tr("罗经校准：");
        okText = tr("罗经校准完毕，请重新上电");
        failText = tr("罗经校准失败，请停止启动后重试");
        break;
    case Client::AttitudeCalibration:
        label = tr("姿态校准：");
        okText = tr("姿态校准完毕，请重新上电");
        failText = tr("姿态校准失败，请停止启动后重试");
        break;
    // Pressure zeroing is the only other code passed to this function; a new kind of calibration
    // needs its own case or it will be announced as pressure.
    default:
        label = tr("压力归零：");
        okText = tr("压力归零成功");
        failText = tr("压力归零失败，请停止启动后重试");
        break;
    }
    const QString tip = label + (r == Client::CmdStopped ? tr("已停止") : outcome(r));
    emit sigSendCmdTip(tip);
    // These signals mark the end of the run whatever its result, including failure and stop; the
    // result itself is in the tip.
    if (code == Client::CompassCalibration)
        emit sigCompassOk();
    else if (code == Client::AttitudeCalibration)
        emit sigAttitudeOk();
    // A stopped run opens no dialog, because a disconnect or the program's end cut it short.
    if (r != Client::CmdStopped)
        emit sigShowTipsInDialog(r == Client::CmdOk ? okText : failText, titleMessage());
    qCInfo(lcCmdDialog).noquote() << tip;
}

void CmdDialog::runVersionInfo()
{
    QString tip = tr("版本信息：");
    std::vector<uint8_t> reply;
    const Ret r = request(CmdMessage::deviceInfo(), Form::Info, &reply);
    // CmdOk only says that a reply of the expected form came in. A device that refuses answers
    // "ERR", which is told apart in the next branch.
    if (r != Client::CmdOk) {
        tip += tr("未连接声纳，获取失败");
    } else if (reply.size() >= 3 && std::memcmp(reply.data(), "ERR", 3) == 0) {
        tip += tr("获取失败，请停止启动后重试");
        emit sigShowTipsInDialog(tip, titleMessage());
    } else {
        // "OK" and the text.
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(reply.data()) + 2,
                                               static_cast<qsizetype>(reply.size() - 2));
        tip += text;
        emit sigShowTipsInDialog(text, titleMessage());
    }
    report(tip);
}

void CmdDialog::runUpgrade(const QString& url)
{
    QString tip = tr("声纳升级：");
    // The file dialog hands over a URL ("file:///C:/x" or "file:///home/x"); plain
    // paths are taken as they are.
    const QUrl u(url);
    // Only a file URL is converted. A Windows path such as C:/x parses as a URL with scheme "c",
    // is not a local file URL and is used unchanged.
    const QString path = u.isLocalFile() ? u.toLocalFile() : url;
    auto fail = [&](const QString& text) {
        emit sigShowTipsInDialog(tip + text + path, titleMessage());
        // 1.0 tells the progress display that the run is over, not that it succeeded; each way out
        // of this function emits it.
        emit sigUpdateProcess(1.0);
        qCWarning(lcCmdDialog).noquote() << tip + text + path;
    };

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(tr("打开文件失败："));
        return;
    }
    const qint64 fileSize = file.size();
    if (fileSize < 1 || fileSize > static_cast<qint64>(CmdMessage::kFirmwareMaxImage)) {
        fail(tr("文件太小错误，请检查升级包是否正确"));
        return;
    }
    // Never more than the file said at open time, which is at most the image limit.
    std::vector<uint8_t> image(static_cast<size_t>(fileSize));
    const qint64 got = file.read(reinterpret_cast<char*>(image.data()), fileSize);
    file.close();
    if (got < 1) {
        fail(tr("文件太小错误，请检查升级包是否正确"));
        return;
    }
    // The bytes actually read count from here on, so a short read never sends the zero-filled tail
    // of the buffer.
    const size_t size = static_cast<size_t>(got);
    qCInfo(lcCmdDialog) << "升级文件大小" << size;

    size_t offset = 0;
    uint16_t index = 0;
    // Each packet carries the total size, its index and up to kFirmwareChunk bytes. An image of
    // 2.5 chunks goes out as packets 0, 1 and 2, the last one half full, with progress 0.4, 0.8
    // and 1.0.
    while (offset < size) {
        const size_t remaining = size - offset;
        const size_t n = remaining > CmdMessage::kFirmwareChunk ? CmdMessage::kFirmwareChunk : remaining;
        const auto packet = CmdMessage::firmwarePacket(static_cast<uint32_t>(size), index, image.data() + offset, n);
        const Ret r = request(packet, Form::FirmwareAck);
        // A link lost during the request ends up here too: noteResult has called dropConnection,
        // which raised the generation, so taskStopped() is already true.
        if (r == Client::CmdStopped || (r != Client::CmdOk && taskStopped())) {
            // The operator disconnected or the program closes: the device keeps the
            // image it has so far and expects a new transfer from packet 0.
            report(tip + tr("已停止"));
            emit sigShowTipsInDialog(tr("升级已停止，请重新升级"), titleMessage());
            emit sigUpdateProcess(1.0);
            return;
        }
        if (r != Client::CmdOk) {
            emit sigShowTipsInDialog(tr("升级过程中未收到回复的ok ，升级失败"), titleMessage());
            emit sigUpdateProcess(1.0);
            return;
        }
        // Advanced only after the device has acknowledged the packet, so the progress shows what
        // it has confirmed.
        offset += n;
        emit sigUpdateProcess(static_cast<double>(offset) / static_cast<double>(size));
        ++index;
        qCDebug(lcCmdDialog) << index;
        if (offset < size)
            pause(kUpgradePauseMs);
    }
    emit sigUpdateProcess(1.0);
    emit sigShowTipsInDialog(tr("程序下载成功，请重新上电!"), titleMessage());
    report(tip + tr("成功"));
}

void CmdDialog::runReadFpga(const QString& addr, quint16 length)
{
    QString tip = tr("读fpga：地址：") + addr + tr(" 长度：") + QString::number(length);
    bool ok = false;
    // The address is read as hexadecimal, with or without 0x: "1F" is 31. Text that cannot be read
    // gives address 0.
    const uint16_t address = addr.toUShort(&ok, 16);
    const auto bytes = CmdMessage::fpgaRead(ok ? address : 0, length);
    qCInfo(lcCmdDialog).noquote() << "读fpga 指令：" << hexText(bytes.data(), bytes.size());
    // The device answers 0 as 4 and sends at most 256 bytes.
    const size_t expected = length == 0 ? 4 : (length > kMaxRegisterBytes ? kMaxRegisterBytes : length);
    std::vector<uint8_t> reply;
    // The expected length tells the client how much register data belongs to this answer: 0 asks
    // for 4 bytes, 16 for 16, and 300 is limited to 256.
    const Ret r = request(bytes, Form::Registers, &reply, -1, expected);
    // The link has to be looked at after the request, since a failed one may have closed it. Still
    // open means the command left but no answer came.
    if (r == Client::CmdOk) {
        const QString hex = hexText(reply.data(), reply.size());
        tip += tr(" 声呐fpga 地址：") + hex;
        emit sigReadFpgaText(hex);
    } else if (r == Client::CmdRecvFailed && m_cmdClient->isConnected()) {
        tip += tr("指令发送成功，但未接到回复");
    } else {
        tip += tr("--命令发送失败");
    }
    report(tip);
}

void CmdDialog::runWriteFpga(const QString& addr, const QString& value)
{
    QString tip = tr("写fpga：地址：") + addr + tr("值：") + value;
    bool ok = false;
    const uint16_t address = addr.toUShort(&ok, 16);
    bool okValue = false;
    const uint32_t v = value.toUInt(&okValue, 16);
    const auto bytes = CmdMessage::fpgaWrite(ok ? address : 0, okValue ? v : 0);
    qCInfo(lcCmdDialog).noquote() << "写fpga 指令：" << hexText(bytes.data(), bytes.size());
    // The reply is kept although only an acknowledgement is expected, so that an unexpected answer
    // can be shown to the operator in hex.
    std::vector<uint8_t> reply;
    const Ret r = request(bytes, Form::Ack, &reply);
    if (r == Client::CmdOk) {
        tip += tr("--命令发送成功");
    } else if (r == Client::CmdBadReply) {
        const QString hex = hexText(reply.data(), reply.size());
        tip += tr("接到的回复：") + hex;
        qCInfo(lcCmdDialog).noquote() << "收到的回复：" << hex;
    } else if (r == Client::CmdRecvFailed && m_cmdClient->isConnected()) {
        tip += tr("未接到ok 回复");
    } else {
        report(tip + tr("发送写fpga 命令失败，请检查声呐是否连接"));
        return;
    }
    report(tip);
}
