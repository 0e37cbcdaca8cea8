// ctest-labels: tsan
// ctest-link: oq_sidescan_cli
// The one frame reader behind playback, the GeoTIFF export and `sidescan-cli info`:
// the same file gives the same frames and the same counts of what was skipped to
// all of them (the largest record taken included; a damaged header in the middle
// skipped; a record cut by the end of the file), and a read that fails (a file
// that shrinks while it is read, a directory) is an error every caller reports.
#include "DbFixture.h"
#include "InfoCommand.h"
#include "processClass/DrawingEngine.h"
#include "processClass/FileLoader.h"
#include "processClass/FrameReader.h"
#include "processClass/XtfEncoder.h"
#include "survey/GeoTiffLine.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cstring>

using ZkSideScanSDK::packageInfo;

namespace {

QByteArray bytesOf(const std::vector<uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size()));
}

// DB frames numbered as given, 3 channels of 600 rows each (3 packets).
QByteArray dbFrames(std::initializer_list<uint32_t> numbers)
{
    QByteArray out;
    for (uint32_t n : numbers) {
        DbFixture::Frame f;
        f.number = n;
        out += DbFixture::frame(f);
    }
    return out;
}

// An XTF file of our encoder: 2-channel pings.
struct XtfFile {
    XtfEncoder enc;
    QByteArray bytes;
    XtfFile()
    {
        enc.open(XtfConfig());
        bytes = bytesOf(enc.fileHeader().data);
    }
    XtfFile& ping(uint32_t n, int rows = 500)
    {
        DbFixture::Frame f;
        f.number = n;
        f.channels = 2;
        f.rows = rows;
        const packageInfo h = DbFixture::headerOf(f, 0);
        std::vector<uint8_t> d(size_t(rows) * 2);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 2; ++c)
                d[size_t(r) * 2 + c] = DbFixture::sampleOf(n, r, c);
        bytes += bytesOf(enc.encodeFrame({reinterpret_cast<const uint8_t*>(&h), d.data(), int(d.size())}).data);
        return *this;
    }
    // A 2-channel ping record of exactly `size` bytes (256 + 2 * (64 + rows)).
    XtfFile& pingOfSize(uint32_t n, qint64 size) { return ping(n, int((size - 256) / 2 - 64)); }
};

// Playback of a file into an engine, every header it announced kept.
struct Playback {
    DrawingEngine engine{128u << 20};
    FileLoader loader{&engine};
    QSignalSpy headers{&loader, &FileLoader::sigpackageInfo};
    QSignalSpy problems{&loader, &FileLoader::sigloadProblem};

    Playback() { loader.setChunkPauseMs(0); }
    bool load(const QString& path)
    {
        const bool ok = loader.startLoad(path);
        loader.waitForFinished();
        return ok;
    }
    QList<uint> numbers() const
    {
        QList<uint> out;
        for (const auto& args : headers)
            out << args.first().value<packageInfo>().frameSerialNum;
        return out;
    }
    QString problemText() const
    {
        QStringList out;
        for (const auto& args : problems)
            out << args.first().toString();
        return out.join('|');
    }
};

GeoTiffLine::Report exportLine(const QString& in, const QString& out, const GeoTiffLine::Progress& progress = {})
{
    GeoTiffLine::Options o;
    o.resolution = 0.5;
    std::atomic<bool> go{true};
    return GeoTiffLine::run(in, out, o, go, progress);
}

} // namespace

class TestFrameReader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        DbFixture::writeFile(path, bytes);
        return path;
    }

private slots:
    void initTestCase()
    {
        ZkSideScanSDK::packetSize = ZkSideScanSDK::kDefaultPacketSize;
        ZkSideScanSDK::registerPackageInfoMetaType();
        QVERIFY(m_dir.isValid());
    }

    void sameFramesEverywhere_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<uint>>("frames");   // frame numbers in file order
        QTest::addColumn<int>("bad");              // packets or pings refused
        QTest::addColumn<int>("damaged");          // XTF headers skipped
        QTest::addColumn<int>("oversize");         // XTF pings over the maximum
        QTest::addColumn<bool>("cut");             // XTF record cut by the end

        // Frame 3 completes frame 2 (no end of frame marks a DB file), so the last
        // frame of a DB file ends with the file.
        QTest::newRow("DB clean") << "clean.DB" << dbFrames({1, 2, 3, 4}) << QList<uint>{1, 2, 3, 4} << 0 << 0 << 0
                                  << false;
        {
            QByteArray b = dbFrames({1, 2, 3, 4});
            QByteArray bad = DbFixture::packet(DbFixture::Frame(), 0);
            bad[1] = char(5);   // an unknown sample width: the packet is refused
            b.insert(3 * ZkSideScanSDK::packetSize, bad);
            b += QByteArray(300, '\x01');
            QTest::newRow("DB refused packet, partial packet at the end")
                << "damaged.DB" << b << QList<uint>{1, 2, 3, 4} << 1 << 0 << 0 << false;
        }
        {
            DbFixture::Frame big;
            big.number = 7;
            big.rows = ZkSideScanSDK::kFramePackets * big.rowsPerPacket;   // a frame buffer's worth of packets
            QCOMPARE(DbFixture::packetsOf(big), ZkSideScanSDK::kFramePackets);
            QTest::newRow("DB frame of the most packets taken")
                << "big.DB" << DbFixture::frame(big) + dbFrames({8}) << QList<uint>{7, 8} << 0 << 0 << 0 << false;
        }
        QTest::newRow("XTF clean") << "clean.xtf" << XtfFile().ping(1).ping(2).ping(3).bytes << QList<uint>{1, 2, 3} << 0
                                   << 0 << 0 << false;
        {
            XtfFile x;
            x.ping(1).ping(2);
            x.bytes += QByteArray(40, '\x11');   // no 0xFACE: skipped up to ping 3
            x.ping(3);
            QByteArray shortRecord(20, '\0');    // 0xFACE, but a size shorter than a header
            shortRecord[0] = char(0xCE);
            shortRecord[1] = char(0xFA);
            shortRecord[10] = char(5);
            x.bytes += shortRecord;
            x.ping(4);
            QTest::newRow("XTF damaged headers in the middle")
                << "damaged.xtf" << x.bytes << QList<uint>{1, 2, 3, 4} << 0 << 2 << 0 << false;
        }
        {
            XtfFile x;
            x.ping(1).ping(2);
            x.bytes.chop(100);
            QTest::newRow("XTF ping cut by the end") << "cut.xtf" << x.bytes << QList<uint>{1} << 0 << 0 << 0 << true;
        }
        QTest::newRow("XTF ping of the largest size taken")
            << "largest.xtf" << XtfFile().ping(1).pingOfSize(2, FrameReader::maxRecordBytes()).ping(3).bytes
            << QList<uint>{1, 2, 3} << 0 << 0 << 0 << false;
        QTest::newRow("XTF ping over the largest size skipped")
            << "over.xtf" << XtfFile().ping(1).pingOfSize(2, FrameReader::maxRecordBytes() + 2).ping(3).bytes
            << QList<uint>{1, 3} << 0 << 0 << 1 << false;
    }
    void sameFramesEverywhere()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QList<uint>, frames);
        QFETCH(int, bad);
        QFETCH(int, damaged);
        QFETCH(int, oversize);
        QFETCH(bool, cut);
        const QString path = write(name, bytes);

        FrameReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.error()));
        QList<uint> read;
        FrameReader::Frame frame;
        while (reader.next(frame)) {
            read << frame.header.frameSerialNum;
            QCOMPARE(frame.size, size_t(frame.header.dataHeight) * frame.header.numPerRow);
        }
        QCOMPARE(read, frames);
        QVERIFY2(!reader.failed(), qPrintable(reader.error()));
        QCOMPARE(reader.counts().badRecords, qint64(bad));
        QCOMPARE(reader.counts().damagedHeaders, qint64(damaged));
        QCOMPARE(reader.counts().oversizeRecords, qint64(oversize));
        QCOMPARE(reader.counts().cutAt >= 0, cut);
        QCOMPARE(reader.warning().isEmpty(), damaged == 0 && oversize == 0 && !cut);

        Playback p;
        QVERIFY(p.load(path));
        QCOMPARE(p.numbers(), frames);
        QCOMPARE(p.engine.rowCount(), frames.size());
        QCOMPARE(p.problemText().contains("读取文件失败"), false);

        InfoCommand::Summary s;
        QString error;
        QVERIFY2(InfoCommand::scan(path, s, error), qPrintable(error));
        QCOMPARE(s.frames, qint64(frames.size()));
        QCOMPARE(s.badPackets, qint64(bad));
        QCOMPARE(s.damagedHeaders, qint64(damaged));
        QCOMPARE(s.oversizeRecords, qint64(oversize));

        if (GeoTiffLine::available()) {
            const GeoTiffLine::Report r = exportLine(path, m_dir.filePath(name + ".tif"));
            QCOMPARE(r.frames, qint64(frames.size()));
            QCOMPARE(r.badRecords, qint64(bad));
            QCOMPARE(r.warning.isEmpty(), damaged == 0 && oversize == 0 && !cut);
            if (r.ok)   // XTF of our encoder carries no positions: nothing to place
                QCOMPARE(r.pingsUsed, qint64(frames.size()));
        }
    }

    // A file that shrinks while it is read (after `keep` bytes stay) ends reading
    // with an error for every caller; the frames read before are kept.
    void readFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("keep");
        QByteArray db;
        for (uint32_t n = 1; n <= 800; ++n)   // 2400 packets: more than one chunk
            db += dbFrames({n});
        QTest::newRow("DB shrinks") << "shrink.DB" << db << qint64(2000) * ZkSideScanSDK::packetSize;
        XtfFile x;
        for (uint32_t n = 1; n <= 200; ++n)
            x.ping(n);
        QTest::newRow("XTF shrinks") << "shrink.xtf" << x.bytes << qint64(x.bytes.size() / 2);
    }
    void readFailures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, keep);
        const QString path = m_dir.filePath(name);
        auto shrink = [&] { QVERIFY(QFile::resize(path, keep)); };

        QVERIFY(DbFixture::writeFile(path, bytes));
        FrameReader reader;
        QVERIFY(reader.open(path));
        FrameReader::Frame frame;
        QVERIFY(reader.next(frame));
        shrink();
        qint64 frames = 1;
        while (reader.next(frame))
            ++frames;
        QVERIFY(reader.failed());
        QVERIFY2(reader.error().contains("ended"), qPrintable(reader.error()));
        QVERIFY(frames > 1);

        QVERIFY(DbFixture::writeFile(path, bytes));
        Playback p;
        bool shrunk = false;
        QObject::connect(&p.loader, &FileLoader::sigpackageInfo, &p.loader, [&] {
            if (!std::exchange(shrunk, true))
                QFile::resize(path, keep);
        }, Qt::DirectConnection);
        QVERIFY(p.load(path));
        QVERIFY2(p.problemText().contains("读取文件失败"), qPrintable(p.problemText()));
        QVERIFY(p.headers.size() > 1);

        QVERIFY(DbFixture::writeFile(path, bytes));
        InfoCommand::Summary s;
        QString error;
        shrunk = false;
        QVERIFY(!InfoCommand::scan(path, s, error, [&](double) {
            if (!std::exchange(shrunk, true))
                shrink();
        }));
        QVERIFY2(error.contains("ended"), qPrintable(error));

        if (GeoTiffLine::available() && name.endsWith(".DB")) {
            // Shrunk in the first pass, between the passes (at the end of the first
            // one) and in the second pass.
            const QList<QPair<double, QString>> cases{{0.0, "ended"}, {0.25, "changed"}, {0.3, "ended"}};
            for (const auto& [at, reason] : cases) {
                QVERIFY(DbFixture::writeFile(path, bytes));
                shrunk = false;
                const QString tif = m_dir.filePath("shrink.tif");
                const GeoTiffLine::Report r = exportLine(path, tif, [&](double f) {
                    if (f >= at && !std::exchange(shrunk, true))
                        shrink();
                });
                QVERIFY(!r.ok);
                QVERIFY2(r.error.contains(reason), qPrintable(r.error));
                QVERIFY(!QFile::exists(tif));
            }
        }
    }

    void directoryRefused()
    {
        const QString path = m_dir.filePath("folder.DB");
        QVERIFY(QDir().mkpath(path));
        FrameReader reader;
        QVERIFY(!reader.open(path));
        QVERIFY(!reader.error().isEmpty());

        Playback p;
        QVERIFY(!p.load(path));
        QVERIFY2(p.problemText().contains(path), qPrintable(p.problemText()));

        InfoCommand::Summary s;
        QString error;
        QVERIFY(!InfoCommand::scan(path, s, error));
        QVERIFY(!error.isEmpty());

        if (GeoTiffLine::available()) {
            const GeoTiffLine::Report r = exportLine(path, m_dir.filePath("folder.tif"));
            QVERIFY(!r.ok);
            QVERIFY2(r.error.contains("cannot be read"), qPrintable(r.error));
        }
    }
};

QTEST_GUILESS_MAIN(TestFrameReader)
#include "tst_framereader.moc"
