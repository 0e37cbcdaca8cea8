#pragma once
// Keeps a session's sonar through its faults, for the window and the headless
// recorder alike: once a sonar is connected, a link that drops, or a started sonar
// that sends no frame for silentMs, leads to a reconnection to the same address
// with back-off (1 s, doubling up to maxBackoffMs); after each reconnection the
// sonar is started again when it was started. Nothing else of the session is
// touched, so a recording simply goes on in the same file set, with a gap.
//
// A device whose commands go unanswered while its frames arrive keeps its link
// (the command back end is told while frames flow). The operator's own disconnect
// ends the keeping; the next connection is the operator's again.
//
// The session's state the indicators need is written to the information centre
// (sonarStarted, commandsAnswered, reconnectAttempt).

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class SonarSession;

class LinkKeeper : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFirstBackoffMs = 1000;
    static constexpr int kTickMs = 200;

    enum class Phase { Idle, Connecting, Connected, Started, Waiting };

    struct Settings {
        int silentMs = 3000;        // no frames this long while started: reconnect
        int maxBackoffMs = 30000;
    };

    explicit LinkKeeper(SonarSession* session, QObject* parent = nullptr);

    void setSettings(const Settings& s) { m_settings = s; }

    // Connects to `ip` as the connection panel does and keeps the link from then on.
    void connectTo(const QString& ip);
    // Stops keeping: no reconnection, no silence watch (the end of a run).
    void release();

    Phase phase() const { return m_phase; }
    bool isKeeping() const { return m_keeping; }
    // Between a fault and the frames arriving again.
    bool isReconnecting() const { return m_phase == Phase::Waiting || (m_keeping && m_phase == Phase::Connecting && m_everConnected); }
    QString sonarIp() const { return m_sonarIp; }
    int gaps() const { return m_gaps; }
    double gapSeconds() const { return m_gapSeconds; }
    // Ends a gap still open (the run stops inside it): its seconds, or -1 without one.
    double closeOpenGap();
    // Milliseconds on this object's clock of the last frame seen, -1 before any.
    qint64 lastFrameMs() const { return m_lastFrameMs; }

signals:
    // One line of what happened, in the words of the headless recorder's log.
    void logLine(const QString& text);
    // The link is up: first is true for the first connection since keeping began.
    // Handlers run before the start is re-sent (commands queue behind theirs).
    void connected(bool first);
    // A kept link was lost; a reconnection follows.
    void lost(const QString& why);
    // Frames arrive again after a fault: the gap in the data.
    void gapEnded(double seconds);
    // The first frames after a (re)start.
    void framesArriving();
    // Before the first connection an attempt failed (the caller decides when to give up).
    void firstAttemptFailed();

private:
    void onConnectStatus();
    void onConnected();
    void onLinkDown();
    void onConnectFailed();
    void onStartAsked(bool start);
    // fault: a link that was up is gone (not a failed attempt).
    void scheduleReconnect(const QString& why, bool fault);
    void tick();
    void setAttempt(int attempt);

    SonarSession* m_session;
    Settings m_settings;
    QElapsedTimer m_clock;
    QTimer m_tick;
    QTimer m_retry;

    Phase m_phase = Phase::Idle;
    bool m_keeping = false;
    bool m_everConnected = false;   // since keeping began
    bool m_wantStarted = false;
    bool m_framesSinceStart = false;
    bool m_ownDisconnect = false;   // the disconnect under way is ours
    QString m_sonarIp;
    int m_backoffMs = kFirstBackoffMs;
    int m_attempt = 0;

    quint64 m_lastFrames = 0;
    qint64 m_lastFrameMs = -1;
    qint64 m_silenceFromMs = 0;
    qint64 m_gapFromMs = -1;
    int m_gaps = 0;
    double m_gapSeconds = 0;
};
