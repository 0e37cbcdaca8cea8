#pragma once
// The recorder: the packet ring's second reader, writing every packet to DB files
// while a recording runs. A DB file is just the packets, whole and in arrival
// order, each part starting with a frame's first packet; a part is closed after
// about ten minutes of pings and the recording goes on in the next one
// (line7.DB, line7_1.DB, line7_2.DB, ...).
//
// The recorder never holds up the receiver: it has a deep share of the ring of
// its own and hands whole frames to the part writer's thread, whose queue is
// never waited for. When the disk cannot keep up for longer than that slack,
// packets are dropped from the recording, counted exactly (droppedPackets) and
// the operator is told once; the display path loses nothing.
//
// Write failures (disk full, medium removed, a part that does not close) end the
// recording: the status goes back to None and the operator gets a tip naming the
// file and the system's reason. Stopping returns at once: the worker completes
// the frame in progress (at most one ping period, never more than 1 s), the part
// writer drains on its own thread, and the "saved" tip follows when the file is
// closed. All notifications reach the UI thread queued.

#include "processClass/DbPartWriter.h"
#include "processClass/WhileThread.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class InformationCenter;
class PacketRing;

class FileSave : public QObject, public WhileThread
{
    Q_OBJECT
    // True from a successful start until the last part is closed.
    Q_PROPERTY(bool recording READ isRecording NOTIFY recordingChanged)
    // Packets of the current (or last) recording that never reached the file.
    Q_PROPERTY(qulonglong droppedPackets READ droppedPackets NOTIFY droppedPacketsChanged)
    // Packets of the current (or last) recording taken from the ring.
    Q_PROPERTY(qulonglong receivedPackets READ receivedPackets NOTIFY statisticsChanged)
    // Bytes of the current (or last) recording that reached its parts.
    Q_PROPERTY(qulonglong bytesWritten READ bytesWritten NOTIFY statisticsChanged)

public:
    static constexpr int kFrameBufferPackets = 5000;
    static constexpr double kPartSeconds = 598.0;
    static constexpr double kMaxStopWaitSeconds = 1.0;   // completing the frame in progress

    FileSave(PacketRing* ring, InformationCenter* info, QObject* parent = nullptr);
    ~FileSave() override;

    // Name of part n (n >= 1) following the part named `current`.
    static QString nextPartName(const QString& current, int n);

    bool isRecording() const { return m_recording.load(); }
    // The part being written (or last written): the name actually on disk, which
    // is not the one asked for when that was taken. UI thread.
    QString currentPart() const { return m_openedPart; }
    qulonglong droppedPackets() const { return m_dropped.load(std::memory_order_relaxed); }
    qulonglong receivedPackets() const { return m_received.load(std::memory_order_relaxed); }
    qulonglong bytesWritten() const { return m_writer.bytesWritten(); }

    // The disk side, for tests and benchmarks (queue limit, a slowed medium).
    DbPartWriter& partWriter() { return m_writer; }

    // How the last recording's stop ended, for tests: the time it allowed the
    // frame in progress (the ping period, at most kMaxStopWaitSeconds) and what
    // ended it. Valid once the worker has finished.
    enum class StopEnd { NotStopped, NothingInProgress, FrameComplete, NextFrame, WaitOver };
    StopEnd lastStopEnd() const { return m_stopEnd.load(); }
    double lastStopWaitAllowed() const { return m_stopWaitAllowed.load(); }

public slots:
    // sigSaveFile: start recording into the file the URL (or path) names.
    void startSaving(QString inFileName);
    // sigStopSaveFile: end the recording. Returns at once; the frame in progress
    // is completed and written, and the "saved" tip follows when the file is closed.
    void stopSaving();

signals:
    // A part of the recording was created under `path` (the first part included,
    // emitted before recordingChanged): the real file, after any free name was
    // taken. Queued to the UI thread in the order the disk side did it.
    void partOpened(const QString& path);
    // The part at `path` was closed (at a rollover, before the next partOpened,
    // and at the end of the recording, before recordingChanged).
    void partClosed(const QString& path);
    void recordingChanged();
    void droppedPacketsChanged();
    void statisticsChanged();
    // Once per recording, when it first loses packets (the disk cannot keep up).
    void sigRecordingDropping();

protected:
    void run() override;

private:
    void init();
    void writeGathered();
    void handOver();
    void rollOver();
    void updateDrops(bool announce);
    void post(std::function<void()> f);
    void tip(const QString& text);

    const uint16_t m_packetSize;
    PacketRing* m_ring;
    InformationCenter* m_info;
    QString m_currentName;                // the part the worker asked for last
    QString m_openedPart;                 // UI thread: the part on disk
    int32_t m_partCounter = 0;
    DbPartWriter m_writer;                // the disk side, on a thread of its own
    ByteBlock m_pending;                  // whole frames not yet handed to the writer
    uint8_t m_header[256] = {};
    std::vector<uint8_t> m_frameBuffer;
    int32_t m_count = 0;
    double m_workCycleSum = 0.0;

    uint64_t m_ringBase = 0;              // packets pushed before the recording began
    std::atomic<bool> m_stopRequested{false};
    std::atomic<uint64_t> m_stopAt{0};    // packets pushed when the stop was asked for
    std::atomic<bool> m_recording{false};
    std::atomic<StopEnd> m_stopEnd{StopEnd::NotStopped};
    std::atomic<double> m_stopWaitAllowed{0.0};
    std::atomic<uint64_t> m_dropped{0};
    std::atomic<uint64_t> m_received{0};
    uint64_t m_taken = 0;                 // packets recorded (worker thread only)
    uint64_t m_writerDropped = 0;         // worker thread only
    bool m_dropAnnounced = false;         // worker thread only
};
