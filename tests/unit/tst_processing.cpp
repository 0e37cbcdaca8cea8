// ctest-labels: tsan
// Frame processing worker: packets pushed into the ring come out as engine rows and
// signals; the speed rule, refused packets and the missing engine.
#include "netClass/PacketRing.h"
#include "processClass/DrawingEngine.h"
#include "processClass/Processing.h"
#include "sdk/packageInfo.h"
#include "showClass/InformationCenter.h"

#include <QtTest>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

using ZkSideScanSDK::packageInfo;

namespace {

// Guards g_processingLog, since a message handler runs in whichever thread logs while the test
// thread counts and clears.
std::mutex g_logMutex;
QStringList g_processingLog;
QtMessageHandler g_previousHandler = nullptr;

// Keeps messages of the one category and passes all of them on. The lock ends with the inner
// block, so the previous handler runs without it; the category may be null and is tested first.
void captureLog(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    if (ctx.category && QByteArray(ctx.category) == "oq.processing") {
        std::lock_guard<std::mutex> guard(g_logMutex);
        g_processingLog << msg;
    }
    if (g_previousHandler)
        g_previousHandler(type, ctx, msg);
}

// Counts entries equal to the whole text; a message that merely contains it is not counted.
int logCount(const QString& text)
{
    std::lock_guard<std::mutex> guard(g_logMutex);
    return int(g_processingLog.count(text));
}

// Builds one packet of a frame split into count packets. Each carries 253 samples of 3 bytes, 759
// bytes in all, so a three-packet frame has dataHeight 759 and a distReso of 50/759.
std::vector<uint8_t> packet(uint32_t frame, uint16_t serial, uint16_t count, float speed = 1.0f,
                            uint8_t width = 0)
{
    packageInfo h{};
    h.dataWidth = width;
    h.numPerRow = 3;
    h.rowNumPerPack = 253;
    h.packSerialNum = serial;
    h.packNumPerFrame = count;
    h.frameSerialNum = frame;
    h.dataHeight = 253u * count;
    h.maxDist = 50.0f;
    h.distReso = 50.0f / float(h.dataHeight);
    h.workCycle = 0.1f;
    h.speed = speed;
    h.direction = 45.0f;
    h.yaw = 2.0f;
    h.longitude = 18.5;
    h.latitude = 54.5;
    // The fill comes first and the header is copied over its front. The bytes behind it keep 0x40
    // + serial, which tells later which packet a sample came from.
    std::vector<uint8_t> p(1016, uint8_t(0x40 + serial));
    std::memcpy(p.data(), &h, sizeof h);
    return p;
}

} // namespace

class TstProcessing : public QObject
{
    Q_OBJECT

    std::unique_ptr<InformationCenter> m_info;
    std::unique_ptr<PacketRing> m_ring;
    std::unique_ptr<DrawingEngine> m_engine;
    std::unique_ptr<Processing> m_processing;
    QStringList m_events;               // signals in arrival order
    // Copies of the reported headers for field checks; m_events keeps the order across both
    // signals.
    QList<packageInfo> m_headers;

    // Signals are connected before the worker starts, so none is missed. The engine is built even
    // when withEngine is false, so a test can attach it later to a running worker.
    void create(bool withEngine = true)
    {
        m_info = std::make_unique<InformationCenter>();
        m_ring = std::make_unique<PacketRing>(200, 1016);
        m_engine = std::make_unique<DrawingEngine>(size_t(1) << 20);
        m_processing = std::make_unique<Processing>(m_ring.get(), m_info.get());
        m_events.clear();
        m_headers.clear();
        // With this as context, a signal emitted in another thread is queued to the test thread.
        // The lists therefore need no lock, but they grow only while the event loop runs, as in
        // waitHeaders().
        connect(m_processing.get(), &Processing::sigsidescanPathOffLimits, this,
                [this](double begin, double end) { m_events << QStringLiteral("limits %1 %2").arg(begin).arg(end); });
        connect(m_processing.get(), &Processing::sig_packageInfo, this, [this](packageInfo h) {
            m_events << QStringLiteral("header %1").arg(h.frameSerialNum);
            m_headers << h;
        });
        m_processing->start();
        if (withEngine)
            m_processing->setEngine(m_engine.get());
    }

    void push(const std::vector<uint8_t>& p) { m_ring->push(p.data(), p.size()); }

    // Returns as soon as n headers are there, or false after five seconds. It does not show that
    // no more will follow.
    bool waitHeaders(int n)
    {
        return QTest::qWaitFor([&] { return m_headers.size() >= n; }, 5000);
    }

private slots:
    void initTestCase()
    {
        // Queued delivery of a packageInfo argument needs its metatype registered.
        ZkSideScanSDK::registerPackageInfoMetaType();
        g_previousHandler = qInstallMessageHandler(captureLog);
    }
    void cleanupTestCase() { qInstallMessageHandler(g_previousHandler); }

    // Runs before each data row too, so log counts start from zero.
    void init()
    {
        std::lock_guard<std::mutex> guard(g_logMutex);
        g_processingLog.clear();
    }

    void cleanup()
    {
        // The worker stops first and is destroyed before the engine, ring and information centre,
        // to which it was given raw pointers.
        if (m_processing)
            m_processing->stop();
        m_processing.reset();
        m_engine.reset();
        m_ring.reset();
        m_info.reset();
    }

    void speedRule_data()
    {
        QTest::addColumn<bool>("hasGps");
        QTest::addColumn<double>("userSpeed");
        QTest::addColumn<float>("headerSpeed");
        QTest::addColumn<double>("rowSpeed");

        QTest::newRow("no GPS: user speed wins") << false << 2.0 << 5.0f << 2.0;
        QTest::newRow("no GPS: user speed 0") << false << 0.0 << 5.0f << 0.01;
        QTest::newRow("GPS: header speed") << true << 2.0 << 3.5f << 3.5;
        QTest::newRow("GPS: header speed 0") << true << 2.0 << 0.0f << 0.01;
        QTest::newRow("GPS: header speed negative") << true << 2.0 << -1.0f << 0.01;
        // NaN compares false with everything, so a plain "speed <= 0" test would let it through;
        // this row pins the 0.01 fallback for it.
        QTest::newRow("GPS: header speed NaN") << true << 2.0 << float(NAN) << 0.01;
    }

    void speedRule()
    {
        QFETCH(bool, hasGps);
        QFETCH(double, userSpeed);
        QFETCH(float, headerSpeed);
        QFETCH(double, rowSpeed);

        create();
        // Both change after construction, as the operator would change them.
        m_info->setUserSpeed(userSpeed);
        m_info->setHasGps(hasGps);

        push(packet(11, 0, 1, headerSpeed));
        QVERIFY(waitHeaders(1));
        // Read right after the header arrives: the test relies on the row being in the engine
        // before its header is signalled.
        QCOMPARE(m_engine->rowCount(), 1);
        ScanRow row;
        QVERIFY(m_engine->rowAt(0, row));
        QCOMPARE(row.speed, rowSpeed);
        QCOMPARE(row.frameNumber, 11u);
        QCOMPARE(row.rowStride, 3u);
        QCOMPARE(row.sampleCount, 253);
        QCOMPARE(row.range, 50.0);
        // Divided in float and then widened, as packet() does; a division in double would differ
        // by more than QCOMPARE tolerates.
        QCOMPARE(row.rangeResolution, double(50.0f / 253.0f));
        // The sonar's own heading (yaw) before the GPS course.
        QCOMPARE(row.heading, 2.0);
        QCOMPARE(row.yaw, 2.0);
        QCOMPARE(row.pingPeriod, double(0.1f));
        QCOMPARE(row.longitude, 18.5);
        QCOMPARE(row.latitude, 54.5);
    }

    void refusedPacketIsLoggedOnce()
    {
        create();
        push(packet(20, 0, 1, 1.0f, 5));   // width code 5 is unknown
        push(packet(21, 0, 1));            // a good frame behind it
        // The header of frame 21 shows that the worker is already past the refused packet, so the
        // counts below are final.
        QVERIFY(waitHeaders(1));
        QCOMPARE(logCount(QStringLiteral("数据位宽错误，什么也不做，正常情况不会进入这个判断")), 1);
        QCOMPARE(m_engine->rowCount(), 1);
        QCOMPARE(m_headers.first().frameSerialNum, 21u);
        QCOMPARE(m_processing->droppedPacketCount(), quint64(1));
    }

    void threePacketFrame()
    {
        create();
        push(packet(7, 0, 3));
        push(packet(7, 1, 3));
        push(packet(7, 2, 3));
        push(packet(8, 0, 1));   // a one-packet frame marks the end of the first
        QVERIFY(waitHeaders(2));
        QTest::qWait(20);        // nothing else may follow

        QCOMPARE(m_engine->rowCount(), 2);
        const auto limits = m_engine->pathOffLimits();
        QCOMPARE(m_events.size(), 4);
        // Only the prefix is checked, because the engine's limits are read after both rows are in;
        // they are compared in full with the second signal.
        QVERIFY(m_events[0].startsWith("limits "));
        QCOMPARE(m_events[1], QStringLiteral("header 7"));
        QCOMPARE(m_events[2], QStringLiteral("limits %1 %2").arg(limits.first).arg(limits.second));
        QCOMPARE(m_events[3], QStringLiteral("header 8"));
        QCOMPARE(m_headers[0].packSerialNum, uint16_t(2));   // header of the last packet

        // All three blocks reached the engine, back to back.
        std::vector<uint8_t> samples(3 * 759);
        // Three blocks of 759 bytes make 2277, the whole row.
        QCOMPARE(m_engine->rowSamples(0, samples.data(), samples.size()), samples.size());
        // Looks at bytes 100, 859 and 1618, which must be 0x40, 0x41 and 0x42; a lost or swapped
        // block shows up here.
        for (int b = 0; b < 3; ++b)
            QCOMPARE(samples[size_t(b) * 759 + 100], uint8_t(0x40 + b));
    }

    void framesBeforeTheEngineAreDropped()
    {
        create(false);
        push(packet(30, 0, 1));
        // A dropped frame sends no header, so the log line is the sign that it was handled.
        // Setting the engine before that could let frame 30 through.
        QTRY_COMPARE(logCount(QStringLiteral("绘图引擎未设置，不进行任何操作")), 1);
        QVERIFY(m_headers.isEmpty());

        m_processing->setEngine(m_engine.get());
        push(packet(31, 0, 1));
        QVERIFY(waitHeaders(1));
        QCOMPARE(m_headers.first().frameSerialNum, 31u);
        QCOMPARE(m_engine->rowCount(), 1);
    }

    // Headless recording: no engine, yet every complete frame is counted and its
    // header reported (the ping rate and the silence of the sonar come from them).
    void headlessCountsFramesWithoutAnEngine()
    {
        create(false);
        // Set before the first push, so that no frame meets the worker with neither an engine nor
        // headless mode.
        m_processing->setHeadless(true);
        push(packet(40, 0, 1));
        push(packet(41, 0, 1));
        QVERIFY(waitHeaders(2));
        QCOMPARE(m_headers[0].frameSerialNum, 40u);
        QCOMPARE(m_headers[1].frameSerialNum, 41u);
        QCOMPARE(m_processing->frameCount(), quint64(2));
        // In headless mode a missing engine is expected and must not be logged.
        QCOMPARE(logCount(QStringLiteral("绘图引擎未设置，不进行任何操作")), 0);
    }
};

// The QCoreApplication made here is enough for the event loop that delivers queued signals.
QTEST_GUILESS_MAIN(TstProcessing)
#include "tst_processing.moc"
