#pragma once
// What the status line shows about the data path, the recording and the GPS:
// the wiring object samples the counters the data path keeps (twice a second)
// and hands them over here; QML only reads the resulting numbers. Time comes in
// as an argument so the arithmetic can be checked without waiting.

#include <QObject>
#include <QtGlobal>
#include <deque>

class StatusMonitor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double pingRate READ pingRate NOTIFY statusChanged)
    Q_PROPERTY(double secondsSinceFrame READ secondsSinceFrame NOTIFY statusChanged)
    Q_PROPERTY(double frameCount READ frameCount NOTIFY statusChanged)
    Q_PROPERTY(double socketDrops READ socketDrops NOTIFY statusChanged)
    Q_PROPERTY(double processingOverruns READ processingOverruns NOTIFY statusChanged)
    Q_PROPERTY(double recordingOverruns READ recordingOverruns NOTIFY statusChanged)
    Q_PROPERTY(double refusedPackets READ refusedPackets NOTIFY statusChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY statusChanged)
    Q_PROPERTY(double recordingSeconds READ recordingSeconds NOTIFY statusChanged)
    Q_PROPERTY(double recordedBytes READ recordedBytes NOTIFY statusChanged)
    Q_PROPERTY(double freeDiskBytes READ freeDiskBytes NOTIFY statusChanged)
    Q_PROPERTY(double recordingRate READ recordingRate NOTIFY statusChanged)
    Q_PROPERTY(double gpsFixAge READ gpsFixAge NOTIFY statusChanged)
    Q_PROPERTY(double gpsFixUtcMs READ gpsFixUtcMs NOTIFY statusChanged)

public:
    // Counters of the data path at one moment; all count up from start-up.
    struct Sample
    {
        qint64 nowMs = 0;
        quint64 frames = 0;              // frames the processor completed
        quint64 socketDrops = 0;         // datagrams longer than a packet
        quint64 processingOverruns = 0;  // packets the processor's ring reader lost
        quint64 recordingOverruns = 0;   // packets lost from the recording (ring and disk)
        quint64 refusedPackets = 0;      // packets the assembler refused (frames left incomplete)
    };
    // Rates are taken over this much history.
    static constexpr qint64 kRateWindowMs = 5000;

    explicit StatusMonitor(QObject* parent = nullptr);

    double pingRate() const { return m_pingRate; }
    double secondsSinceFrame() const { return m_secondsSinceFrame; }
    double frameCount() const { return double(m_last.frames); }
    double socketDrops() const { return double(m_last.socketDrops); }
    double processingOverruns() const { return double(m_last.processingOverruns); }
    double recordingOverruns() const { return double(m_last.recordingOverruns); }
    double refusedPackets() const { return double(m_last.refusedPackets); }
    bool recording() const { return m_recording; }
    double recordingSeconds() const { return m_recordingSeconds; }
    double recordedBytes() const { return double(m_recordedBytes); }
    double freeDiskBytes() const { return double(m_freeDiskBytes); }
    double recordingRate() const { return m_recordingRate; }
    // Seconds since the last GPS fix arrived, -1 when none arrived since the GPS was opened.
    double gpsFixAge() const { return m_gpsFixAge; }
    // When the last fix arrived, milliseconds since 1970 UTC, -1 without one.
    double gpsFixUtcMs() const { return double(m_lastFixUtcMs); }

    // The data path's counters now.
    void update(const Sample& s);
    // The recording's state now: bytes on disk so far and free space there (-1 unknown).
    void updateRecording(qint64 nowMs, bool recording, qint64 bytes, qint64 freeBytes);
    // A GPS fix arrived at nowMs (the sampling clock), which is utcMs on the wall clock.
    void noteGpsFix(qint64 nowMs, qint64 utcMs);
    // The GPS was opened or closed: no fix yet.
    void clearGpsFix();

public slots:
    // The sonar was just started (or stopped): the silence counts from now, not
    // from the last frame of an earlier run.
    void fRestartLinkClock();

signals:
    void statusChanged();

private:
    struct Point { qint64 t; double v; };
    static double rateOver(std::deque<Point>& history, qint64 nowMs, double value);

    Sample m_last;
    bool m_haveSample = false;
    qint64 m_lastFrameMs = 0;
    bool m_restartPending = true;
    double m_pingRate = 0.0;
    double m_secondsSinceFrame = 0.0;
    std::deque<Point> m_frameHistory;

    bool m_recording = false;
    qint64 m_recordingStartMs = 0;
    double m_recordingSeconds = 0.0;
    qint64 m_recordedBytes = 0;
    qint64 m_freeDiskBytes = -1;
    double m_recordingRate = 0.0;
    std::deque<Point> m_bytesHistory;

    qint64 m_lastFixMs = -1;
    qint64 m_lastFixUtcMs = -1;
    double m_gpsFixAge = -1.0;
};
