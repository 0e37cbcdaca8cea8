// ctest-labels: tsan
// Playback loader: which files load, what reaches the drawing engine from DB and
// XTF files (ours and other software's), and how bad files end.
#include "DbFixture.h"
#include "TestSupport.h"
#include "processClass/DrawingEngine.h"
#include "processClass/FileLoader.h"
#include "processClass/XtfEncoder.h"
#include "processClass/XtfRecords.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <cstring>

using ZkSideScanSDK::packageInfo;

namespace {

// 64 << 20 is 67,108,864. Each DrawingEngine built in these tests gets this size, the one in
// secondLoadEndsTheFirst included.
constexpr size_t kStore = 64u << 20;

// Makes a deep copy, so the result stays valid after the encoder's vector is gone. The length goes
// through int, which is ample for the small files built here.
QByteArray bytesOf(const std::vector<uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size()));
}

// An XTF file written by our encoder: 2-channel pings numbered from 1.
struct XtfFile {
    // One encoder writes both the file header and the pings. The constructor opens it and puts the
    // header at the front of bytes; ping() and record() then only append, so call order is file
    // order.
    XtfEncoder enc;
    QByteArray bytes;
    XtfFile()
    {
        enc.open(XtfConfig());
        bytes = bytesOf(enc.fileHeader().data);
    }
    // Builds one ping whose samples come from sampleOf(n, row, channel), so a test can work out
    // the expected value of any sample after loading. With the default 500 rows the payload is 500
    // * 2 = 1000 bytes.
    void ping(uint32_t n, int rows = 500)
    {
        DbFixture::Frame f;
        f.number = n;
        f.channels = 2;
        f.rows = rows;
        const packageInfo h = DbFixture::headerOf(f, 0);
        std::vector<uint8_t> d(size_t(rows) * 2);
        // Samples are interleaved: both channels of row 0, then both of row 1. Row 10 of channel 1
        // lands at 10 * 2 + 1 = 21, the index xtfRecords reads back.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 2; ++c)
                d[size_t(r) * 2 + c] = DbFixture::sampleOf(n, r, c);
        // The encoder gets raw pointers to h and d, which live only until this function returns.
        // The encoded result is copied into bytes within the same statement.
        bytes += bytesOf(enc.encodeFrame({reinterpret_cast<const uint8_t*>(&h), d.data(), int(d.size())}).data);
    }
    // Appends a zero-filled record with a valid magic. size is the length the record claims,
    // actualBytes the length really written; -1 makes them equal. record(3, 5000, 100) claims 5000
    // bytes but adds 100, which is how a record reaching past the end of the file is made.
    void record(uint8_t type, uint32_t size, int actualBytes = -1)
    {
        // The buffer must hold at least 14 bytes, because the length field below is written to
        // bytes 10 to 13.
        QByteArray r(actualBytes < 0 ? int(size) : actualBytes, '\0');
        const uint16_t magic = 0xFACE;
        std::memcpy(r.data(), &magic, 2);
        r[2] = char(type);
        std::memcpy(r.data() + 10, &size, 4);
        bytes += r;
    }
};

// An engine, a loader and a spy on each signal the tests check, made fresh for every load so that
// counts start at zero.
struct Loader {
    // Member order matters: the loader takes the engine's address and the spies take the loader's.
    // Destruction runs the other way, so the spies go first and the engine outlives the loader.
    DrawingEngine engine{kStore};
    FileLoader loader{&engine};
    QSignalSpy headers{&loader, &FileLoader::sigpackageInfo};
    QSignalSpy limits{&loader, &FileLoader::sigsidescanPathOffLimits};
    QSignalSpy problems{&loader, &FileLoader::sigloadProblem};
    QSignalSpy finished{&loader, &FileLoader::sigloadFinished};

    // Returns what startLoad answered, not whether the content was good: a file with damaged
    // content still gives true and reports through problems. The wait comes before the return so
    // that callers can compare spy counts at once.
    bool load(const QString& path)
    {
        const bool ok = loader.startLoad(QUrl::fromLocalFile(path).toString());
        loader.waitForFinished();
        return ok;
    }
    QStringList problemTexts() const
    {
        QStringList out;
        for (const auto& args : problems)
            out << args.first().toString();
        return out;
    }
    // The index must be below headers.size(), so tests compare the count first.
    // value<packageInfo>() unpacks the QVariant in which the spy stored the signal's argument.
    packageInfo header(int i) const { return headers.at(i).first().value<packageInfo>(); }
};

} // namespace

// DB input comes from DbFixture and XTF input from XtfFile, both written into one temporary
// directory that is removed with the test object. Each test then loads its file and compares
// signals and engine rows with the values it wrote.
class TestFileLoader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Frames are numbered from 1, so engine row i holds frame i + 1. The name is used as given,
    // which lets suffixes() store DB content under another suffix.
    QString dbWithFrames(const QString& name, int frames)
    {
        QByteArray bytes;
        for (int i = 0; i < frames; ++i) {
            DbFixture::Frame f;
            f.number = uint32_t(i + 1);
            bytes += DbFixture::frame(f);
        }
        const QString path = m_dir.filePath(name);
        DbFixture::writeFile(path, bytes);
        return path;
    }

private slots:
    void initTestCase()
    {
        // packetSize is shared state. dbDamage uses it as a byte offset, so it has to be set
        // before any test runs.
        ZkSideScanSDK::packetSize = ZkSideScanSDK::kDefaultPacketSize;
        // QSignalSpy can only record a packageInfo argument whose type is known to Qt's meta-type
        // system.
        ZkSideScanSDK::registerPackageInfoMetaType();
        QVERIFY(m_dir.isValid());
    }

    void suffixes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loads");
        QTest::newRow("DB") << "x.DB" << true;
        QTest::newRow("db") << "x.db" << true;
        QTest::newRow("Db") << "x.Db" << true;
        QTest::newRow("xtf") << "x.xtf" << true;
        QTest::newRow("XTF") << "x.XTF" << true;
        QTest::newRow("dat") << "x.dat" << false;
    }
    void suffixes()
    {
        QFETCH(QString, name);
        QFETCH(bool, loads);
        const QString path = m_dir.filePath(name);
        if (name.endsWith("xtf", Qt::CaseInsensitive)) {
            XtfFile x;
            x.ping(1);
            x.ping(2);
            DbFixture::writeFile(path, x.bytes);
        } else {
            // x.dat gets well-formed DB frames too, so its refusal can only come from the suffix
            // and not from the content.
            dbWithFrames(name, 2);
        }
        Loader l;
        QCOMPARE(l.load(path), loads);
        QCOMPARE(l.headers.size(), loads ? 2 : 0);
        QCOMPARE(l.engine.rowCount(), loads ? 2 : 0);
        QCOMPARE(l.problems.size(), loads ? 0 : 1);
        if (!loads)
            QCOMPARE(l.problemTexts().first(), QString("读取文件失败，文件后缀必须为DB 或XTF"));
    }

    void refusedOnTheCallingThread_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << QByteArray() << "missing.DB";
        // 1023 bytes is one short of the limit. The next row has exactly 1024, so there the
        // content has to be the reason for refusal.
        QTest::newRow("XTF shorter than 1024 bytes") << QByteArray(1023, '\x7b') << "short.xtf";
        QTest::newRow("not an XTF header") << QByteArray(1024, '\0') << "zero.xtf";
    }
    void refusedOnTheCallingThread()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        const QString path = m_dir.filePath(name);
        // The row with empty bytes writes nothing, which is what makes its file missing.
        if (!bytes.isEmpty())
            DbFixture::writeFile(path, bytes);
        Loader l;
        QVERIFY(!l.load(path));
        QCOMPARE(l.headers.size(), 0);
        QCOMPARE(l.problems.size(), 1);
        QVERIFY(l.problemTexts().first().contains(path));
    }

    void dbFramesReachTheEngine()
    {
        Loader l;
        QVERIFY(l.load(dbWithFrames("three.DB", 3)));
        QCOMPARE(l.headers.size(), 3);
        QCOMPARE(l.limits.size(), 3);
        QCOMPARE(l.finished.first().first().toLongLong(), 3);
        QCOMPARE(l.engine.rowCount(), 3);
        ScanRow row;
        // Rows count from 0, so row 2 is the third frame, number 3.
        QVERIFY(l.engine.rowAt(2, row));
        QCOMPARE(row.frameNumber, 3u);
        QCOMPARE(row.rowStride, 3u);
        QCOMPARE(row.sampleCount, 600);
        QCOMPARE(row.range, 30.0);
        // The expected value is a float widened to double. A plain 0.05 differs from it by far
        // more than QCOMPARE's tolerance for doubles and would fail.
        QCOMPARE(row.rangeResolution, double(0.05f));
        QCOMPARE(row.speed, 2.0);
        QCOMPARE(row.heading, 90.0);
        QCOMPARE(row.pingPeriod, double(0.1f));
        std::vector<uint8_t> samples(600 * 3);
        QCOMPARE(l.engine.rowSamples(2, samples.data(), samples.size()), samples.size());
        // Index 599 * 3 + 2 = 1799 is the last of the 1800 samples, so a frame cut short or with
        // swapped channels would show here.
        QCOMPARE(samples[599 * 3 + 2], DbFixture::sampleOf(3, 599, 2));
        QCOMPARE(l.limits.last().at(1).toDouble(), l.engine.pathOffLimits().second);
    }

    void dbDamage_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("problem");
        QTest::newRow("trailing partial packet ignored") << 0 << 3 << "文件末尾的数据包不完整，已忽略 500 字节";
        QTest::newRow("frame without its last packet still delivered") << 1 << 3 << "";
        QTest::newRow("unknown width code skipped") << 2 << 3 << "1 个数据包无法识别";
        QTest::newRow("nothing but a partial packet") << 3 << 0 << "文件中没有可显示的声纳数据";
    }
    void dbDamage()
    {
        QFETCH(int, damage);
        QFETCH(int, frames);
        QFETCH(QString, problem);
        QByteArray bytes;
        DbFixture::Frame f;
        if (damage != 3) {
            for (uint32_t n = 1; n <= 3; ++n) {
                f.number = n;
                // The second argument is true only for frame 2 of damage 1, and leaves out that
                // frame's last packet.
                bytes += DbFixture::frame(f, damage == 1 && n == 2);
            }
        }
        if (damage == 0 || damage == 3)
            bytes += QByteArray(500, '\x01');
        if (damage == 2) {
            // The loop has left f.number at 3, so this is a packet of frame 3 with its width code
            // overwritten.
            QByteArray bad = DbFixture::packet(f, 0);
            bad[1] = char(5);
            // Offset packetSize is right behind the first packet of frame 1, so the bad packet
            // sits inside that frame. Three frames are still expected: skipping it must not split
            // or drop frame 1.
            bytes.insert(ZkSideScanSDK::packetSize, bad);
        }
        const QString path = m_dir.filePath("damaged.DB");
        DbFixture::writeFile(path, bytes);
        Loader l;
        QVERIFY(l.load(path));
        QCOMPARE(l.headers.size(), frames);
        if (problem.isEmpty())
            QCOMPARE(l.problems.size(), 0);
        else
            QVERIFY2(l.problemTexts().join('|').contains(problem), qPrintable(l.problemTexts().join('|')));
        if (damage == 1) {
            // frame 2's last rows are zeros where its packet never came
            QCOMPARE(l.header(1).frameSerialNum, 2u);
            std::vector<uint8_t> s(600 * 3);
            l.engine.rowSamples(1, s.data(), s.size());
            QCOMPARE(s[100 * 3], DbFixture::sampleOf(2, 100, 0));
            QCOMPARE(s[599 * 3], uint8_t(0));
        }
    }

    void speedRule_data()
    {
        QTest::addColumn<float>("recorded");
        QTest::addColumn<double>("used");
        QTest::newRow("0 becomes 1.0") << 0.0f << 1.0;
        QTest::newRow("0.001 becomes 1.0") << 0.001f << 1.0;
        QTest::newRow("0.5 kept") << 0.5f << double(0.5f);
    }
    // The replacement applies only to the row handed to the engine. Recorded speeds of 0 and 0.001
    // are used as 1.0, while 0.5 passes through unchanged.
    void speedRule()
    {
        QFETCH(float, recorded);
        QFETCH(double, used);
        DbFixture::Frame f;
        f.speed = recorded;
        const QString path = m_dir.filePath("speed.DB");
        DbFixture::writeFile(path, DbFixture::frame(f));
        Loader l;
        QVERIFY(l.load(path));
        ScanRow row;
        QVERIFY(l.engine.rowAt(0, row));
        QCOMPARE(row.speed, used);
        QCOMPARE(l.header(0).speed, recorded);   // the header itself is passed on as recorded
    }

    void xtfRecords_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("problem");
        QTest::newRow("non-sonar records skipped") << 0 << 3 << "";
        QTest::newRow("record of 203,200 bytes stops") << 1 << 1 << "记录长度无效（203200 字节）";
        QTest::newRow("truncated ping stops") << 2 << 2 << "被截断";
        QTest::newRow("bad magic skipped, reading goes on") << 3 << 2 << "不是以0xFACE开头";
        QTest::newRow("non-sonar record past the end stops") << 4 << 1 << "记录损坏";
        QTest::newRow("undecodable ping skipped") << 5 << 2 << "1 个XTF声纳记录无法解码";
    }
    void xtfRecords()
    {
        QFETCH(int, layout);
        QFETCH(int, frames);
        QFETCH(QString, problem);
        XtfFile x;
        // Every layout starts with a good ping, so the checks on header 0 and row 0 at the end
        // hold whatever damage follows.
        x.ping(1);
        switch (layout) {
        case 0:
            x.record(3, 100);
            x.ping(2);
            x.record(107, 64);
            x.ping(3);
            break;
        case 1:
            // Claims 203,200 bytes but only 300 follow. Reading stops here, so the good ping 2
            // behind it is not delivered and one frame is expected.
            x.record(0, 203200, 300);
            x.ping(2);
            break;
        case 2:
            x.ping(2);
            x.ping(3);
            // Removes the last 10 bytes of ping 3; pings 1 and 2 stay whole and are delivered.
            x.bytes.chop(10);
            break;
        case 3:
            // 40 bytes without the magic. The loader has to find the start of ping 2 behind them,
            // giving two frames and a reported problem.
            x.bytes += QByteArray(40, '\x11');
            x.ping(2);
            break;
        case 4:
            x.record(3, 5000, 100);
            break;
        case 5:
            x.record(0, 200);   // a sonar record too small for its channel headers
            x.ping(3);
            break;
        }
        const QString path = m_dir.filePath("records.xtf");
        DbFixture::writeFile(path, x.bytes);
        Loader l;
        QVERIFY(l.load(path));
        QCOMPARE(l.headers.size(), frames);
        QCOMPARE(l.header(0).frameSerialNum, 1u);
        if (problem.isEmpty())
            QCOMPARE(l.problems.size(), 0);
        else
            QVERIFY2(l.problemTexts().join('|').contains(problem), qPrintable(l.problemTexts().join('|')));
        ScanRow row;
        QVERIFY(l.engine.rowAt(0, row));
        QCOMPARE(row.sampleCount, 500);
        QCOMPARE(row.rowStride, 2u);
        std::vector<uint8_t> s(1000);
        QCOMPARE(l.engine.rowSamples(0, s.data(), s.size()), size_t(1000));
        QCOMPARE(s[10 * 2], DbFixture::sampleOf(1, 10, 0));       // port back in nadir-outwards order
        QCOMPARE(s[10 * 2 + 1], DbFixture::sampleOf(1, 10, 1));
    }

    void realXtfFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("frames");
        QTest::newRow("16-bit wreck survey plays back") << "scotsman-iver2.xtf" << 461;
        QTest::newRow("multibeam file: nothing to show") << "R2Testing-0001.xtf" << 0;
    }
    void realXtfFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, frames);
        const QString path = TestSupport::sharedDataDir() + "/xtf/" + file;
        // The recordings are not part of this test's own data, so a machine without them skips the
        // row instead of failing.
        if (!QFile::exists(path))
            QSKIP("shared XTF data not available");
        Loader l;
        QVERIFY(l.load(path));
        QCOMPARE(l.headers.size(), frames);
        QCOMPARE(l.engine.rowCount(), frames);
        if (frames == 0) {
            QCOMPARE(l.problems.size(), 1);
            QVERIFY(l.problemTexts().first().startsWith("XTF文件中没有侧扫数据"));
            return;
        }
        QCOMPARE(l.problems.size(), 0);
        ScanRow row;
        QVERIFY(l.engine.rowAt(frames - 1, row));
        QCOMPARE(row.sampleCount, 1024);
        QVERIFY(qAbs(row.range - 29.98) < 0.01);
        // 16-bit samples are mapped, not cut to their low byte: the image is not empty
        std::vector<uint8_t> s(2048);
        // Reads the middle row, 461 / 2 = 230. Its 2048 bytes are 1024 samples for each of two
        // channels.
        l.engine.rowSamples(frames / 2, s.data(), s.size());
        int bright = 0;
        // The comparison adds 1 for each sample above 60, so more than 200 of the 2048 must be
        // that bright.
        for (uint8_t v : s)
            bright += v > 60;
        QVERIFY(bright > 200);
    }

    // Starts a second load while the first is still running. Loader::load() waits after each
    // start, so the engine and loader are set up by hand here.
    void secondLoadEndsTheFirst()
    {
        // Evaluated left to right: 19200 / 3 = 6400 frames. Dividing 10 by 3 first would give
        // 5760.
        const QString big = dbWithFrames("big.DB", 1920 * 10 / 3);   // ten chunks, ten pauses
        const QString small = dbWithFrames("small.DB", 4);
        DrawingEngine engine(kStore);
        FileLoader loader(&engine);
        QSignalSpy finished(&loader, &FileLoader::sigloadFinished);
        // A plain path is passed here, while Loader::load() passes a file URL; startLoad accepts
        // both.
        QVERIFY(loader.startLoad(big));
        QVERIFY(loader.startLoad(small));
        loader.waitForFinished();
        QCOMPARE(finished.size(), 2);
        // The interrupted load still emits its own finished signal, with fewer than 6400 frames,
        // and does so before the second load's signal.
        QVERIFY(finished.at(0).first().toLongLong() < 1920 * 10 / 3);
        QCOMPARE(finished.at(1).first().toLongLong(), 4);
    }

    // Without an engine the load still starts and still emits sigloadFinished once, so a caller
    // waiting for that signal is not left hanging; no headers are sent.
    void noEngineEndsTheLoad()
    {
        FileLoader loader(nullptr);
        QSignalSpy headers(&loader, &FileLoader::sigpackageInfo);
        QSignalSpy finished(&loader, &FileLoader::sigloadFinished);
        QVERIFY(loader.startLoad(dbWithFrames("noengine.DB", 3)));
        loader.waitForFinished();
        QCOMPARE(headers.size(), 0);
        QCOMPARE(finished.size(), 1);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestFileLoader)
#include "tst_fileloader.moc"
