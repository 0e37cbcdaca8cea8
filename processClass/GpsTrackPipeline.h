#pragma once
// Keeps the vessel track for the map in levels of decreasing detail: the newest
// points as received (Raw), de-jittered points (Jitter, L1), and three stages of
// simplification (L2, L3, L4). Three threads do the work: stage A owns the input,
// Raw, Jitter, L1 and L2; stage B owns L3; stage C owns L4. Every level is
// published whole as a list of coordinates; the map draws one polyline each.
#include "processClass/TrackPoint.h"

#include <QGeoCoordinate>
#include <QList>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class GpsTrackPipeline : public QObject
{
    Q_OBJECT
public:
    static constexpr size_t kRawWindow = 60;
    static constexpr double kJitterDistance = 1e-5;
    static constexpr size_t kL1Batch = 100;
    static constexpr size_t kL2Handoff = 600;
    static constexpr size_t kL3Handoff = 300;
    static constexpr double kL2Tolerance = 0.003;
    static constexpr double kL3Tolerance = 0.005;
    static constexpr double kL4Tolerance = 0.006;
    static constexpr size_t kL4Chunk = 50;
    // A level holding more coordinates than this is simplified again with a
    // coarser tolerance, down to half of it: level 4 (the whole survey) so it stays
    // small however long the survey lasts, levels 2 and 3 when they grow while the
    // next stage is busy (a fast playback).
    static constexpr size_t kMaxCoordinates = 4000;
    static constexpr int64_t kEmitIntervalNs = 100'000'000;   // Raw, Jitter, L1
    static constexpr int kStageAWaitMs = 1000;

    explicit GpsTrackPipeline(QObject* parent = nullptr);
    ~GpsTrackPipeline() override;

    // Thread-safe; normally called from the UI thread for every frame header.
    void pushPoint(const TrackPoint& point);

    // True when no point waits and no stage is working. A snapshot: meant for
    // tests and benchmarks that need to know when a burst has been digested.
    bool isIdle();

public slots:
    void fclear();

signals:
    void sigRawReady(QList<QGeoCoordinate> path);
    void sigJitterReady(QList<QGeoCoordinate> path);
    void sigL1Ready(QList<QGeoCoordinate> path);
    void sigL2Ready(QList<QGeoCoordinate> path);
    void sigL3Ready(QList<QGeoCoordinate> path);
    void sigL4Ready(QList<QGeoCoordinate> path);

    // Side tracks: the map connects to them; only the L4 pair is emitted (empty,
    // on a clear), no stage computes a side track yet.
    void sigLeftRawReady(QList<QGeoCoordinate> path);
    void sigLeftJitterReady(QList<QGeoCoordinate> path);
    void sigLeftL1Ready(QList<QGeoCoordinate> path);
    void sigLeftL2Ready(QList<QGeoCoordinate> path);
    void sigLeftL3Ready(QList<QGeoCoordinate> path);
    void sigLeftL4Ready(QList<QGeoCoordinate> path);
    void sigRightRawReady(QList<QGeoCoordinate> path);
    void sigRightJitterReady(QList<QGeoCoordinate> path);
    void sigRightL1Ready(QList<QGeoCoordinate> path);
    void sigRightL2Ready(QList<QGeoCoordinate> path);
    void sigRightL3Ready(QList<QGeoCoordinate> path);
    void sigRightL4Ready(QList<QGeoCoordinate> path);

private:
    enum Throttled { RawLevel = 0, JitterLevel = 1, L1Level = 2 };

    void runStageA();
    void runStageB();
    void runStageC();

    void clearStageA();
    void processPoint(const TrackPoint& p);
    void coarsenL4();
    void emitThrottled(Throttled level);
    void emitLevelNow(Throttled level);
    void emitL2();
    void emitL3();
    void emitL4();

    template <typename Container>
    static QList<QGeoCoordinate> toPath(const Container& points);
    static QList<QGeoCoordinate> toPath(const std::vector<TrackSegment>& segments);

    // Each fclear starts a new generation. A batch carries the generation its
    // points belong to, and a stage drops batches of an older one, so points taken
    // before a clear never reach a level after it.
    std::atomic<uint64_t> m_generation{0};
    uint64_t m_generationA = 0;   // of the points stage A works on (stage A only)

    // Input side (UI thread -> stage A).
    std::mutex m_inputMutex;
    std::condition_variable m_inputCv;
    std::vector<TrackPoint> m_input;

    // Stage A levels.
    std::deque<TrackPoint> m_raw;
    std::vector<TrackPoint> m_jitter;
    std::vector<TrackPoint> m_l1;
    std::vector<TrackPoint> m_l2;
    std::optional<TrackPoint> m_lastPassed;   // last point through the de-jitter step
    int64_t m_lastEmitNs[3] = {0, 0, 0};
    bool m_pending[3] = {false, false, false};

    // Stage B.
    std::mutex m_handoffBMutex;
    std::condition_variable m_handoffBCv;
    std::vector<TrackPoint> m_handoffB;
    uint64_t m_handoffBGeneration = 0;
    std::vector<TrackPoint> m_l3;

    // Stage C.
    std::mutex m_handoffCMutex;
    std::condition_variable m_handoffCCv;
    std::vector<TrackPoint> m_handoffC;
    uint64_t m_handoffCGeneration = 0;
    std::vector<TrackSegment> m_l4;
    double m_l4CoarseTolerance = 0.0;   // last tolerance level 4 was coarsened with
    double m_l2CoarseTolerance = 0.0;   // the same for levels 2 and 3 until handed on
    double m_l3CoarseTolerance = 0.0;

    std::atomic<bool> m_runningA{true}, m_runningB{true}, m_runningC{true};
    std::atomic<bool> m_clearA{false}, m_clearB{false}, m_clearC{false};
    std::atomic<bool> m_l2Compressing{false}, m_l3Busy{false}, m_l4Busy{false};
    // Set while a stage works on something it has taken (for isIdle).
    std::atomic<bool> m_workingA{false}, m_workingB{false}, m_workingC{false};

    std::thread m_stageA, m_stageB, m_stageC;
};
