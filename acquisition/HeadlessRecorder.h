#pragma once
// A survey recorded without a window: the session the main window uses (device
// search, command back end, data receiver and packet ring, frame processing
// without a drawing engine, recorder with part rollover, GPS front end, counters)
// under a small state machine that finds or addresses the sonar, sets its working
// parameters, starts it, records, and keeps going through the sonar's faults:
// a sonar that drops the command link or goes silent is reconnected and restarted
// with back-off, and the recording goes on in the same file set. Runs under a
// QCoreApplication; what happens is reported as events (one line each) and the
// counters can be read at any time for a status line.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>

class CmdDialog;
class FileSave;
class GpsDeviceBase;
class InformationCenter;
class LinkKeeper;
class PacketRing;
class Processing;
class SonarSession;
class StatusMonitor;
class UdpReceiver;
struct GpsData;

class HeadlessRecorder : public QObject
{
    Q_OBJECT
public:
    // sidescan-cli's exit codes (one table for all its subcommands).
    enum ExitCode { Clean = 0, BadArguments = 2, FileFailure = 3, SonarUnreachable = 4, NothingRecorded = 5 };

    struct Settings {
        QString out;                       // DIR/NAME.DB
        QString sonarAddress;              // dotted IPv4; empty with search
        bool search = false;               // find the sonar by a discovery broadcast
        quint16 discoveryPort = 9001;
        quint16 commandPort = 5007;
        // Working parameters, sent after every (re)connection; unset ones are left alone.
        std::optional<double> rangeMetres;
        std::optional<double> frequencyKhz;
        std::optional<int> brightness;     // device gain step 0..16
        std::optional<QStringList> tvg;    // gain curve A, B, C
        std::optional<int> power;          // 0..100, 255 automatic
        // GPS: "udp" (gpsAddress:gpsPort bound locally), "serial" or empty (none).
        QString gpsProtocol;
        QString gpsAddress;
        int gpsPort = 0;
        QString gpsSerial;
        int gpsBaud = 115200;
        double userSpeed = 1.0;            // m/s stamped while no GPS is in use
        double durationSeconds = 0.0;      // 0: until stopped
        int connectTimeoutMs = 10000;      // first connection (and search) limit
        int silentMs = 3000;               // no frames this long while started: reconnect
        int maxBackoffMs = 30000;
    };

    // What a status line shows, sampled now.
    struct Status {
        double elapsedSeconds = 0;
        double pingRate = 0;
        quint64 pings = 0;
        quint64 processingOverruns = 0;    // ring overruns of the frame processor's reader
        quint64 recordingOverruns = 0;     // ring overruns of the recorder's reader
        quint64 oversized = 0;             // datagrams longer than a packet
        quint64 refused = 0;               // packets the frame assembler refused
        quint64 recorderDropped = 0;       // packets the part writer could not take
        quint64 bytesWritten = 0;
        qint64 freeBytes = -1;
        QString gpsState;                  // "off", "no fix", "fix"
        double fixAgeSeconds = -1;
        int parts = 0;
        int gaps = 0;
        double gapSeconds = 0;
        bool connected = false;
    };

    static constexpr qint64 kDiskLowBytes = qint64(1) << 30;
    static constexpr int kFixLostMs = 5000;

    explicit HeadlessRecorder(const Settings& settings, QObject* parent = nullptr);
    ~HeadlessRecorder() override;

    // Opens the GPS, then connects; false (with `error`) when a setting cannot be used.
    bool start(QString* error);
    // Ends the run cleanly: the frame in progress completed, the files closed, the
    // sonar stopped; finished(code) follows.
    void requestStop(const QString& reason, int exitCode = Clean);

    Status status() const;
    // The first part's path: the free name chosen at start, then the name the
    // recorder really created.
    QString recordingPath() const { return m_path; }
    // Sonar that is (or was last) connected.
    QString sonarAddress() const { return m_sonarIp; }
    // Why the run ended (or is ending), empty while it runs.
    QString stopReason() const { return m_stopReason; }
    // The one-line summary printed at the end.
    QString summary() const;

signals:
    void logLine(const QString& text);   // one line of the run's log (connected, part opened, ...)
    // The recording's first part, under the name the recorder really took (the
    // next free one when the name asked for was taken meanwhile).
    void firstPartOpened(const QString& path);
    // A part of the recording is complete on disk (every part, the last one at the end).
    void partClosed(const QString& path);
    void finished(int exitCode);

private:
    enum class Phase { Running, Stopping, Done };

    void emitEvent(const QString& text);
    void connectTo(const QString& ip);
    void onSearchResults();
    void onConnected(bool first);
    void onFirstConnection();
    void sendWorkingParameters();
    void tick();
    void checkGps(qint64 now);
    void checkDisk();
    void onRecordingChanged();
    void afterRecordingClosed();
    void finish();
    void onGpsFix(const GpsData& fix);

    const Settings m_settings;
    QString m_path;
    QString m_sonarIp;

    // The acquisition chain, wired as in the window; its objects are reached
    // through the helpers below.
    std::unique_ptr<SonarSession> m_session;
    LinkKeeper* m_keeper = nullptr;
    InformationCenter* info() const;
    CmdDialog* cmd() const;
    PacketRing* ring() const;
    Processing* processing() const;
    UdpReceiver* receiver() const;
    FileSave* fileSave() const;
    GpsDeviceBase* gps() const;
    StatusMonitor* monitor() const;

    QElapsedTimer m_clock;
    QTimer m_tick;
    QTimer m_deadline;
    QTimer m_stopLimit;
    Phase m_phase = Phase::Running;
    bool m_everConnected = false;
    qint64 m_firstConnectedMs = 0;
    bool m_nothingRecorded = false;
    bool m_searching = false;
    int m_exitCode = Clean;
    bool m_recordingClosed = false;
    quint64 m_finalRecordingOverruns = 0;
    quint64 m_finalRecorderDropped = 0;

    quint64 m_ticks = 0;
    int m_parts = 0;
    QString m_currentPart;
    bool m_diskLow = false;
    bool m_gpsOpen = false;
    bool m_hasFix = false;
    qint64 m_lastFixMs = -1;
    QString m_lastTip;
    QString m_stopReason;
};
