// Track pipeline: levels, hand-offs and clears as seen by the map, plus the two
// simplifiers on shapes whose answer is known.
// ctest-labels: tsan
#include "processClass/GpsTrackPipeline.h"
#include "processClass/TrackSimplifier.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <random>

namespace {

// Drives GpsTrackPipeline with made-up tracks and checks what each level hands to the map, and
// checks the two simplifiers alone on small shapes. A test pushes points from its own thread, the
// stages work on theirs, and LevelRecorder keeps the latest path and the number of emissions of
// each level under one mutex. waitIdle shows only that the input is digested; throttled signals
// may still follow, so tests then poll the recorder with QTRY. Two tests of a clear use new points
// far from the old ones, so that leftovers show by their coordinates.
TrackPoint pt(double lon, double lat)
{
    TrackPoint p;
    p.longitude = lon;
    p.latitude = lat;
    return p;
}

// Collects what each level last handed to the map, from the stage threads.
class LevelRecorder
{
public:
    // Count sizes the arrays below, so it stays last; a new level also needs its hook() call in
    // the constructor.
    enum Level { Raw, Jitter, L1, L2, L3, L4, LeftL4, RightL4, Count };

    explicit LevelRecorder(GpsTrackPipeline& p)
    {
        hook(p, &GpsTrackPipeline::sigRawReady, Raw);
        hook(p, &GpsTrackPipeline::sigJitterReady, Jitter);
        hook(p, &GpsTrackPipeline::sigL1Ready, L1);
        hook(p, &GpsTrackPipeline::sigL2Ready, L2);
        hook(p, &GpsTrackPipeline::sigL3Ready, L3);
        hook(p, &GpsTrackPipeline::sigL4Ready, L4);
        hook(p, &GpsTrackPipeline::sigLeftL4Ready, LeftL4);
        hook(p, &GpsTrackPipeline::sigRightL4Ready, RightL4);
    }
    QList<QGeoCoordinate> last(Level l)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_last[l];
    }
    int emissions(Level l)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_count[l];
    }
    // The size of each L4 path since the last reset, in order of emission; last() alone would hide
    // a path that was too long for a moment.
    QList<int> l4Sizes()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_l4Sizes;
    }
    // Lets a test tell new emissions from old ones: after this, a count above zero means that the
    // level has spoken again.
    void reset()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        for (int i = 0; i < Count; ++i) {
            m_count[i] = 0;
            m_last[i].clear();
        }
        m_l4Sizes.clear();
    }

private:
    template <typename Signal>
    void hook(GpsTrackPipeline& p, Signal sig, Level l)
    {
        // With a direct connection the lambda runs in the emitting thread, with no need of an
        // event loop in the test, and so it must lock.
        QObject::connect(&p, sig, &p, [this, l](const QList<QGeoCoordinate>& path) {
            std::lock_guard<std::mutex> lk(m_mutex);
            m_last[l] = path;
            ++m_count[l];
            if (l == L4)
                m_l4Sizes.append(int(path.size()));
        }, Qt::DirectConnection);
    }

    std::mutex m_mutex;
    QList<QGeoCoordinate> m_last[Count];
    int m_count[Count] = {};
    QList<int> m_l4Sizes;
};

// Polls every 5 ms and gives up with false after 30 s, so a stuck stage fails the test instead of
// hanging it. The sleep does not run the event loop.
bool waitIdle(GpsTrackPipeline& p)
{
    QDeadlineTimer deadline(30000);
    while (!p.isIdle()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

// A winding walk with sharp turns at every scale, so every stage keeps corners.
std::vector<TrackPoint> windingTrack(size_t n)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> turn(-2.0, 2.0);
    std::vector<TrackPoint> out;
    double lon = 114.0, lat = 30.0, heading = 0.0;
    for (size_t i = 0; i < n; ++i) {
        // A new heading every seventh point, up to 2 rad to either side; each step is 1e-4 degrees
        // long, so n points never stray more than n * 1e-4 degrees from the start.
        if (i % 7 == 0)
            heading += turn(rng);
        lon += 1e-4 * std::cos(heading);
        lat += 1e-4 * std::sin(heading);
        out.push_back(pt(lon, lat));
    }
    return out;
}

using Points = QList<QPointF>;   // (longitude, latitude)

} // namespace

class TstGpsTrackPipeline : public QObject
{
    Q_OBJECT
private slots:
    void simplifiers_data();
    void simplifiers();
    void firstSixtyOnlyInRaw();
    void standingStillAddsNothing();
    void l1BatchBecomesSegments_data();
    void l1BatchBecomesSegments();
    void l4BoundedUntilClear();
    void pointsAfterClearSurvive();
    void clearInBurstLeavesNothingOld();
    void noisyStandstillStaysBounded();
};

void TstGpsTrackPipeline::simplifiers_data()
{
    QTest::addColumn<bool>("pairFit");
    QTest::addColumn<Points>("points");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<Points>("ends");   // start and end of each segment, in order

    Points straight;
    for (int i = 0; i < 50; ++i)
        straight << QPointF(i * 1e-4, 0.5 * i * 1e-4);
    Points corner;
    for (int i = 0; i <= 10; ++i)
        corner << QPointF(i * 1e-3, 0);
    // Starts at 1 because the corner itself, (1e-2, 0), is already in: 21 points in all.
    for (int i = 1; i <= 10; ++i)
        corner << QPointF(1e-2, i * 1e-3);
    const Points same(5, QPointF(1, 1));

    // For these shapes both methods must agree; fewer than two points make no segment.
    for (bool pf : {false, true}) {
        const char* name = pf ? "pair fit" : "opening window";
        QTest::addRow("%s: straight line", name) << pf << straight << 1e-6 << Points{straight.first(), straight.last()};
        QTest::addRow("%s: empty", name) << pf << Points{} << 1e-6 << Points{};
        QTest::addRow("%s: one point", name) << pf << Points{QPointF(1, 2)} << 1e-6 << Points{};
    }
    QTest::newRow("opening window: standing still") << false << same << 1e-6 << Points{QPointF(1, 1), QPointF(1, 1)};
    // The opening window shares the corner between its segments...
    QTest::newRow("opening window: corner") << false << corner << 1e-5
                                            << Points{QPointF(0, 0), QPointF(1e-2, 0), QPointF(1e-2, 0), QPointF(1e-2, 1e-2)};
    // ...the pair fit starts the next segment at the point that broke the fit.
    QTest::newRow("pair fit: corner") << true << corner << 1e-5
                                      << Points{QPointF(0, 0), QPointF(1e-2, 0), QPointF(1e-2, 1e-3), QPointF(1e-2, 1e-2)};
    // The corner lies 0.0071 off the line from first to last point, far below 1.0, so it is
    // dropped.
    QTest::newRow("opening window: wide tolerance") << false << corner << 1.0 << Points{QPointF(0, 0), QPointF(1e-2, 1e-2)};
}

void TstGpsTrackPipeline::simplifiers()
{
    QFETCH(bool, pairFit);
    QFETCH(Points, points);
    QFETCH(double, tolerance);
    QFETCH(Points, ends);

    std::vector<TrackPoint> in;
    for (const QPointF& p : points)
        in.push_back(pt(p.x(), p.y()));
    const std::vector<TrackSegment> out = pairFit ? TrackSimplifier::pairFit(in.data(), in.size(), tolerance)
                                                  : TrackSimplifier::openingWindow(in, tolerance);
    // Two entries per segment, so a corner shared by neighbours appears twice.
    Points got;
    for (const TrackSegment& s : out)
        got << QPointF(s.start.longitude, s.start.latitude) << QPointF(s.end.longitude, s.end.latitude);
    QCOMPARE(got, ends);
}

void TstGpsTrackPipeline::firstSixtyOnlyInRaw()
{
    GpsTrackPipeline pipeline;
    LevelRecorder rec(pipeline);
    for (int i = 0; i < 60; ++i)
        pipeline.pushPoint(pt(114 + i * 1e-4, 30));
    QVERIFY(waitIdle(pipeline));
    // Throttled emissions are flushed once stage A has nothing to do.
    QTRY_COMPARE(rec.last(LevelRecorder::Raw).size(), 60);
    QVERIFY(rec.last(LevelRecorder::Jitter).isEmpty());
    QVERIFY(rec.last(LevelRecorder::L1).isEmpty());
    QCOMPARE(rec.emissions(LevelRecorder::L2), 0);

    // The 61st point pushes the oldest out into L1; raw keeps 60 and now begins with the second
    // point.
    pipeline.pushPoint(pt(114 + 60 * 1e-4, 30));
    QTRY_COMPARE(rec.last(LevelRecorder::L1).size(), 1);
    // QGeoCoordinate takes latitude first, pt() longitude first.
    QCOMPARE(rec.last(LevelRecorder::L1).first(), QGeoCoordinate(30, 114));
    QTRY_COMPARE(rec.last(LevelRecorder::Raw).first(), QGeoCoordinate(30, 114 + 1e-4));
    QCOMPARE(rec.last(LevelRecorder::Raw).size(), 60);
}

void TstGpsTrackPipeline::standingStillAddsNothing()
{
    GpsTrackPipeline pipeline;
    LevelRecorder rec(pipeline);
    // The points jump by less than a metre: up to 4e-6 degrees in longitude and 8e-6 in latitude.
    // 200 of them leave the raw window, enough for two L1 batches of 100 if they counted, yet L1
    // must hold one.
    for (int i = 0; i < 260; ++i)
        pipeline.pushPoint(pt(114 + (i % 2) * 4e-6, 30 + (i % 3) * 4e-6));
    QVERIFY(waitIdle(pipeline));
    QTRY_COMPARE(rec.last(LevelRecorder::Raw).size(), 60);
    QTRY_COMPARE(rec.last(LevelRecorder::L1).size(), 1);
    QCOMPARE(rec.emissions(LevelRecorder::L2), 0);
}

void TstGpsTrackPipeline::l1BatchBecomesSegments_data()
{
    QTest::addColumn<bool>("turn");
    QTest::newRow("straight") << false;
    QTest::newRow("right angle") << true;
}

void TstGpsTrackPipeline::l1BatchBecomesSegments()
{
    QFETCH(bool, turn);
    GpsTrackPipeline pipeline;
    LevelRecorder rec(pipeline);
    // 160 points: 100 leave the raw window and fill one L1 batch.
    for (int i = 0; i < 160; ++i) {
        // With a turn, point 49 is the corner and point 50 the first one north of it.
        if (!turn || i < 50)
            pipeline.pushPoint(pt(114 + i * 1e-4, 30));
        else
            pipeline.pushPoint(pt(114 + 49 * 1e-4, 30 + (i - 49) * 1e-4));
    }
    QVERIFY(waitIdle(pipeline));
    QTRY_VERIFY(rec.emissions(LevelRecorder::L2) > 0);
    const QList<QGeoCoordinate> l2 = rec.last(LevelRecorder::L2);
    QTRY_VERIFY(rec.last(LevelRecorder::L1).isEmpty());
    QCOMPARE(l2.first(), QGeoCoordinate(30, 114));
    if (!turn) {
        QCOMPARE(l2.size(), 2);
        // The batch is points 0 to 99; the later 60 are still in the raw window.
        QCOMPARE(l2.last(), QGeoCoordinate(30, 114 + 99 * 1e-4));
    } else {
        QCOMPARE(l2.size(), 4);
        QCOMPARE(l2.at(1), QGeoCoordinate(30, 114 + 49 * 1e-4));
        QCOMPARE(l2.at(2), l2.at(1));   // one segment's end starts the next
        QCOMPARE(l2.last(), QGeoCoordinate(30 + 50 * 1e-4, 114 + 49 * 1e-4));
    }
}

void TstGpsTrackPipeline::l4BoundedUntilClear()
{
    GpsTrackPipeline pipeline;
    LevelRecorder rec(pipeline);
    const std::vector<TrackPoint> track = windingTrack(200000);
    for (size_t i = 0; i < track.size(); ++i) {
        pipeline.pushPoint(track[i]);
        if (i % 20000 == 0)
            QThread::msleep(20);   // let the stages interleave with the input
    }
    QVERIFY(waitIdle(pipeline));
    const QList<int> sizes = rec.l4Sizes();
    QVERIFY2(sizes.size() >= 2, qPrintable(QString::number(sizes.size())));
    for (int size : sizes)
        QVERIFY2(size_t(size) <= GpsTrackPipeline::kMaxCoordinates, qPrintable(QString::number(size)));
    QVERIFY(sizes.last() > 0);
    // L4 is a list of segment ends, two per segment, so an odd size would mean a torn pair.
    QVERIFY(sizes.last() % 2 == 0);

    // Has to come before fclear, or an emission caused by the clear could be wiped and never seen.
    rec.reset();
    pipeline.fclear();
    for (auto level : {LevelRecorder::Raw, LevelRecorder::Jitter, LevelRecorder::L1, LevelRecorder::L2,
                       LevelRecorder::L3, LevelRecorder::L4, LevelRecorder::LeftL4, LevelRecorder::RightL4}) {
        // After the reset an empty path proves nothing by itself; the level must have emitted it.
        QTRY_VERIFY(rec.emissions(level) > 0);
        QTRY_VERIFY(rec.last(level).isEmpty());
    }
}

void TstGpsTrackPipeline::pointsAfterClearSurvive()
{
    GpsTrackPipeline pipeline;
    LevelRecorder rec(pipeline);
    for (int i = 0; i < 30; ++i)
        pipeline.pushPoint(pt(100, 10 + i * 1e-4));
    // No wait before the clear: old points may still be queued, and those pushed after it must not
    // go with them.
    pipeline.fclear();
    for (int i = 0; i < 5; ++i)
        pipeline.pushPoint(pt(114 + i * 1e-4, 30));
    QVERIFY(waitIdle(pipeline));
    QTRY_COMPARE(rec.last(LevelRecorder::Raw).size(), 5);
    QCOMPARE(rec.last(LevelRecorder::Raw).first(), QGeoCoordinate(30, 114));
}

// A burst still being digested when fclear comes: nothing of it may show up in
// any level afterwards, however the stages were interleaved. Several rounds,
// since the interleaving differs each time.
void TstGpsTrackPipeline::clearInBurstLeavesNothingOld()
{
    const std::vector<TrackPoint> before = windingTrack(60000);   // around 114 E
    for (int round = 0; round < 6; ++round) {
        GpsTrackPipeline pipeline;
        LevelRecorder rec(pipeline);
        for (const TrackPoint& p : before)
            pipeline.pushPoint(p);
        // 0, 7, up to 35 ms, so the clear meets the stages at different depths of the burst.
        QThread::msleep(round * 7);
        pipeline.fclear();
        for (int i = 0; i < 2000; ++i)   // far away: 10 E
            pipeline.pushPoint(pt(10 + (i % 50) * 1e-3, 50 + (i / 50) * 1e-3));
        QVERIFY(waitIdle(pipeline));
        // The old track starts at 114 E and 60000 steps of 1e-4 degrees move it by 6 degrees at
        // most, so a longitude below 20 marks a new point. An empty level passes too.
        for (auto level : {LevelRecorder::Raw, LevelRecorder::Jitter, LevelRecorder::L1, LevelRecorder::L2,
                           LevelRecorder::L3, LevelRecorder::L4}) {
            // Throttled levels reach their final state within a second.
            QTRY_VERIFY2(std::all_of(rec.last(level).cbegin(), rec.last(level).cend(),
                                     [](const QGeoCoordinate& c) { return c.longitude() < 20; }),
                         qPrintable(QStringLiteral("round %1 level %2").arg(round).arg(int(level))));
        }
    }
}

// A vessel standing still with 3 m of position noise at 10 Hz: its noise is not
// track, so no level may keep growing with it (here 8 hours' worth of fixes in
// bursts of 100 s).
void TstGpsTrackPipeline::noisyStandstillStaysBounded()
{
    GpsTrackPipeline pipeline;
    LevelRecorder rec(pipeline);
    std::atomic<int> largest{0};
    for (auto sig : {&GpsTrackPipeline::sigL1Ready, &GpsTrackPipeline::sigL2Ready, &GpsTrackPipeline::sigL3Ready,
                     &GpsTrackPipeline::sigL4Ready}) {
        QObject::connect(&pipeline, sig, &pipeline, [&largest](const QList<QGeoCoordinate>& path) {
            int cur = largest.load();
            // A failed exchange reloads cur, so the loop ends when this size is stored or another
            // thread has stored one at least as large.
            while (int(path.size()) > cur && !largest.compare_exchange_weak(cur, int(path.size()))) {
            }
        }, Qt::DirectConnection);
    }
    std::mt19937 rng(3);
    // 3 m in degrees of latitude; longitude is divided by cos(30) below to give the same 3 m
    // eastwards.
    std::normal_distribution<double> noise(0.0, 3.0 / 111320.0);
    const int fixes = 8 * 3600 * 10;
    for (int i = 0; i < fixes; ++i) {
        pipeline.pushPoint(pt(114 + noise(rng) / std::cos(30 * M_PI / 180), 30 + noise(rng)));
        if (i % 1000 == 999)
            QVERIFY(waitIdle(pipeline));
    }
    QVERIFY(waitIdle(pipeline));
    // 288000 fixes go in, so a level that kept even 2 percent of them would pass 5000.
    QVERIFY2(largest.load() <= 5000, qPrintable(QString::number(largest.load())));
    // Shows that points did reach the last level, so the bound was not met by empty paths.
    QVERIFY(!rec.last(LevelRecorder::L4).isEmpty());
}

QTEST_GUILESS_MAIN(TstGpsTrackPipeline)
#include "tst_gpstrackpipeline.moc"
