#pragma once
// Playback: loads a whole DB or XTF file into the waterfall on a thread of its
// own, handing every frame to the drawing engine exactly as live processing does
// and announcing its header and the waterfall's new extent.
//
// startLoad() checks on the calling thread that the file opens (and, for XTF,
// that its file header is accepted), so a true result means a load really runs.
// Problems found later (a truncated file, a bad record, nothing to show) reach
// the operator through sigloadProblem as well as the log.

#include "processClass/FrameReader.h"
#include "sdk/packageInfo.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class DrawingEngine;

class FileLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr int kChunkPackets = int(FrameReader::kChunkPackets);   // DB packets read at a time
    static constexpr int kChunkPauseMs = 10;     // pause after each DB chunk

    explicit FileLoader(DrawingEngine* engine, QObject* parent = nullptr);
    ~FileLoader() override;

    // Waits for the load in progress to end by itself (tools and benchmarks).
    void waitForFinished();
    // Pause after each DB chunk (kChunkPauseMs unless changed): the pause leaves
    // the UI thread room while a long file loads; batch tools and fuzzing set 0.
    void setChunkPauseMs(int ms) { m_chunkPauseMs = ms; }

public slots:
    // filePath is a file URL (or a local path). True when a load thread runs.
    bool startLoad(QString filePath);
    // Ends the load in progress (after its current packet or ping) and waits for it.
    void stop();

signals:
    void sigsidescanPathOffLimits(double inpathOffBegin, double inpathOffEnd);
    void sigpackageInfo(ZkSideScanSDK::packageInfo a_curFrameInfo);
    // An operator-facing message about a load that failed or found bad data.
    void sigloadProblem(QString inMsg);
    // Emitted on the loader thread when a load ends, with the frames handed on.
    void sigloadFinished(qint64 inFrames);

private:
    void load(std::shared_ptr<FrameReader> reader, QString path);
    // What the reader passed over or stopped at, told to the operator.
    void tellProblems(const FrameReader& reader, const QString& path);
    // False when the whole load must end (no engine).
    bool handFrameOn(const FrameReader::Frame& frame);
    void problem(const QString& msg);

    DrawingEngine* m_engine;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_chunkPauseMs{kChunkPauseMs};
    std::thread m_thread;
    qint64 m_frames = 0;   // frames handed on by the current load (loader thread only)
};
