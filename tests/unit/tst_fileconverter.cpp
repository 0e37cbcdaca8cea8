// DB to XTF conversion: record sizes from range and resolution, dropped and
// clipped frames, progress, a new conversion stopping the first, and failures
// shown to the operator.
// ctest-labels: tsan
// ctest-timeout: 300
#include "DbFixture.h"
#include "XtfMiniReader.h"
#include "XtfStamps.h"
#include "processClass/DbToXtfConverter.h"
#include "processClass/FileConverter.h"
#include "processClass/XtfDecoder.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using ZkSideScanSDK::packageInfo;

namespace {

// What readXtf gathers from one converted file. A file that can't be opened leaves headerOk false
// but wellFormed true, so a test needs both flags before it trusts the lists. The three lists grow
// together, one entry per decoded record, so the same index in each belongs to the same ping.
struct XtfContents {
    bool headerOk = false;
    QList<int> recordSizes;
    QList<uint32_t> pings;
    QList<int> rows;
    bool wellFormed = true;   // records follow each other exactly to the end
};

// Walks the file through the program's own XtfDecoder, stepping from record to record by the
// length each one states. It stops at the first record it can't take and keeps the entries
// gathered before it.
XtfContents readXtf(const QString& path)
{
    XtfContents c;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return c;
    const QByteArray all = f.readAll();
    const auto* p = reinterpret_cast<const uint8_t*>(all.constData());
    XtfDecoder dec;
    c.headerOk = dec.open(p, size_t(all.size()));
    qint64 pos = 1024;
    while (c.headerOk && pos < all.size()) {
        uint32_t n = 0;
        // The length is the 4 bytes at offset 10, so 14 bytes must remain to read it. With fewer
        // left, n stays 0 and the check below ends the walk. That check also keeps a stated length
        // of 0 from looping for ever at the same position.
        if (pos + 14 <= all.size())
            std::memcpy(&n, p + pos + 10, 4);
        if (n < 14 || pos + n > all.size()) {
            c.wellFormed = false;
            break;
        }
        const XtfResult r = dec.decodePing(p + pos, n);
        if (!r.ok) {
            c.wellFormed = false;
            break;
        }
        packageInfo h;
        // The decoded bytes start with the packet header. It is copied out rather than cast,
        // because the byte buffer promises no alignment for the structure.
        std::memcpy(&h, r.data.data(), sizeof h);
        c.recordSizes << int(n);
        c.pings << h.frameSerialNum;
        c.rows << int(h.dataHeight);
        pos += n;
    }
    return c;
}

// A minimal XTF reader of the test's own, written from the file format and
// sharing nothing with the codec: the file header's channel count (sonar plus
// bathymetry), then per
// sonar record its ping number and the samples of each channel (1 byte each).
struct MiniPing {
    uint32_t ping = 0;
    QList<QByteArray> channels;
};

// Returns an empty string when the whole file was read, otherwise what was wrong and where. On an
// error, pings holds the records completed before it.
QString readMini(const QByteArray& file, int& headerChannels, QList<MiniPing>& pings)
{
    // The conversion to uint8_t matters where char is signed: a byte such as 0xFA would otherwise
    // widen to a negative number and spoil the sums below. The readers put the low byte first, so
    // the bytes CE FA give 0xFACE. They don't check their position; each caller has to make sure
    // the bytes exist.
    auto u8 = [&file](qint64 at) { return uint8_t(file[int(at)]); };
    auto u16 = [&u8](qint64 at) { return uint32_t(u8(at)) | uint32_t(u8(at + 1)) << 8; };
    auto u32 = [&u16](qint64 at) { return u16(at) | u16(at + 2) << 16; };
    if (file.size() < 1024 || u8(0) != 0x7B)
        return "no XTF file header";
    headerChannels = int(u16(166) + u16(168));   // sonar and bathymetry (downscan) channels
    // Six channel blocks of 128 bytes fill the header exactly, 256 + 6 * 128 = 1024, so a larger
    // count must not lead the loop into the records. One byte per sample is required here because
    // the ping loop below uses the sample count directly as a byte count.
    for (int c = 0; c < headerChannels && c < 6; ++c)
        if (u16(256 + 128 * c + 6) != 1)
            return QString("channel %1 is not 1 byte per sample").arg(c);
    qint64 pos = 1024;
    while (pos < file.size()) {
        if (pos + 256 > file.size() || u16(pos) != 0xFACE)
            return QString("no record header at %1").arg(pos);
        const qint64 size = u32(pos + 10);
        // A size below the 256-byte ping header is refused, which also guarantees that pos moves
        // forward on each round.
        if (size < 256 || pos + size > file.size())
            return QString("record at %1 runs past the end").arg(pos);
        // Records of another type are stepped over by their size and leave no entry in pings.
        if (u8(pos + 2) == 0) {   // sonar
            MiniPing ping;
            ping.ping = u32(pos + 28);
            qint64 at = pos + 256;
            // The number of channels comes from the ping itself, not from the file header, so a
            // test can compare the two. Both the 64-byte channel header and the samples are
            // checked against the end of this record, so a wrong count can't read on into the next
            // one.
            for (uint32_t c = 0; c < u16(pos + 4); ++c) {
                if (at + 64 > pos + size)
                    return QString("channel header past record at %1").arg(pos);
                const qint64 n = u32(at + 42);
                if (at + 64 + n > pos + size)
                    return QString("samples past record at %1").arg(pos);
                ping.channels << file.mid(int(at + 64), int(n));
                at += 64 + n;
            }
            pings << ping;
        }
        pos += size;
    }
    return QString();
}

// Rows are sent in packets of 256, so a row count that is no multiple of 256 leaves padding in the
// last packet: 1000 rows take four packets with room for 1024.
DbFixture::Frame twoChannel(uint32_t n, int rows, float maxDist, float distReso)
{
    DbFixture::Frame f;
    f.number = n;
    f.channels = 2;
    f.rows = rows;
    f.rowsPerPacket = 256;
    f.maxDist = maxDist;
    f.distReso = distReso;
    return f;
}

// A stream with what damaged or unusual recordings hold: frames of one to four
// packets, runs of one-packet frames, lost last and middle packets, packets out of
// order, repeated frame numbers, packets the assembler drops, packets claiming no
// packets per frame, unusable resolutions and frames of another channel count.
QByteArray irregularStream(uint32_t seed)
{
    // The generator's output is used directly with a remainder, not through a standard
    // distribution, whose results may differ between libraries. A seed therefore gives the same
    // stream everywhere, and a failing seed can be run again.
    std::mt19937 rng(seed);
    // Changes the header of a finished packet: copy it out, let the caller alter it, copy it back
    // over the same bytes. The samples behind it stay as they were.
    auto patch = [](QByteArray& packet, auto change) {
        packageInfo h;
        std::memcpy(&h, packet.constData(), sizeof h);
        change(h);
        std::memcpy(packet.data(), &h, sizeof h);
    };
    QByteArray out;
    uint32_t number = 1;
    for (int f = 0; f < 260; ++f) {
        const int rowChoices[] = {100, 256, 600, 1000};
        DbFixture::Frame frame = twoChannel(number, rowChoices[rng() % 4], 30.0f, 0.05f);
        // Kind 9 has no case below, so the stream opens with two whole two-channel frames. Kind 11
        // is undamaged as well.
        const int kind = f < 2 ? 9 : int(rng() % 12);
        // The frame made above is discarded here and its number is never used. With number at 10,
        // the run takes 11 to 40 and the next frame gets 41.
        if (kind == 0) {   // a run of one-packet frames: no place to cut a segment
            for (int i = 0; i < 30; ++i)
                out += DbFixture::frame(twoChannel(++number, 100, 30.0f, 0.05f));
            ++number;
            continue;
        }
        if (kind == 1)
            frame.distReso = 0.0f;
        if (kind == 2)
            frame.channels = 3;
        QList<QByteArray> packets;
        for (int i = 0; i < DbFixture::packetsOf(frame); ++i)
            packets << DbFixture::packet(frame, i);
        const int n = int(packets.size());
        // A one-packet frame that loses its last packet disappears altogether, leaving a gap in
        // the numbers. The size checks on 4 and 5 let shorter frames pass unchanged: a middle
        // packet exists from three packets on, and a swap needs two. Kinds 1 and 2 were already
        // altered before the packets were built, so they need no case.
        switch (kind) {
        case 3: packets.removeLast(); break;
        case 4: if (n >= 3) packets.removeAt(1); break;
        case 5: if (n >= 2) packets.swapItemsAt(0, n - 1); break;
        case 6: patch(packets[int(rng() % n)], [](packageInfo& h) { h.dataWidth = 0xEE; }); break;
        case 7: patch(packets[int(rng() % n)], [](packageInfo& h) { h.packNumPerFrame = 0; }); break;
        case 8: patch(packets[int(rng() % n)], [](packageInfo& h) { h.rowNumPerPack = 4000; }); break;
        }
        for (const QByteArray& p : packets)
            out += p;
        if (kind != 10)   // 10: the next frame repeats this number
            ++number;
    }
    return out;
}

} // namespace

class TestFileConverter : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // An existing file of that name is meant to be replaced: the rows of a data table reuse one
    // name, such as sizes.DB, and convert it anew each time.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        DbFixture::writeFile(path, bytes);
        return path;
    }

private slots:
    // Runs once before the other tests. The packet size is a variable shared by the whole process,
    // so it is set before the first packet is built or read.
    void initTestCase()
    {
        ZkSideScanSDK::packetSize = ZkSideScanSDK::kDefaultPacketSize;
        QVERIFY(m_dir.isValid());
    }

    void outputName_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("DB") << "D:/rec/line7.DB" << "D:/rec/line7.xtf";
        QTest::newRow("last dot") << "/rec/a.b.DB" << "/rec/a.b.xtf";
        QTest::newRow("no dot") << "/rec/line7" << "/rec/line7.xtf";
    }
    void outputName()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(DbToXtfConverter::outputPathFor(in), out);
    }

    // A record is a 256-byte ping header plus, for each of the two channels, a 64-byte header and
    // one byte per sample, with no padding at the end: 1000 samples give 256 + 2 * (64 + 1000) =
    // 2384. Where frames are dropped, samples and recordSize are 0 and are not compared.
    void recordSizes_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<float>("maxDist");
        QTest::addColumn<float>("distReso");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("recordSize");
        QTest::addColumn<int>("dropped");
        QTest::newRow("64 / 0.0625") << 1024 << 64.0f << 0.0625f << 1024 << 2432 << 0;
        // (600 rows in three packets of 256 rows: 768 rows are taken)
        // 50 / 0.05f in single precision is just below 1000: the farthest row stays
        QTest::newRow("50 / 0.05f") << 1000 << 50.0f << 0.05f << 1000 << 2384 << 0;
        // 30 / 0.07 is about 428.57 and must come out as 428, not 429. Together with the row
        // before, this pins down the rounding: a quotient a hair below a whole number counts as
        // that number, a real fraction is cut off.
        QTest::newRow("30 / 0.07f, a real fraction") << 600 << 30.0f << 0.07f << 428 << 256 + 2 * (64 + 428) << 0;
        QTest::newRow("size beyond the data is clipped") << 600 << 100.0f << 0.05f << 768 << 256 + 2 * (64 + 768) << 0;
        QTest::newRow("resolution 0 dropped") << 600 << 30.0f << 0.0f << 0 << 0 << 3;
        QTest::newRow("negative resolution dropped") << 600 << 30.0f << -0.05f << 0 << 0 << 3;
        QTest::newRow("NaN resolution dropped") << 600 << 30.0f << std::numeric_limits<float>::quiet_NaN() << 0 << 0 << 3;
        QTest::newRow("infinite range clipped") << 600 << std::numeric_limits<float>::infinity() << 0.05f << 768
                                                << 256 + 2 * (64 + 768) << 0;
    }
    void recordSizes()
    {
        QFETCH(int, rows);
        QFETCH(float, maxDist);
        QFETCH(float, distReso);
        QFETCH(int, samples);
        QFETCH(int, recordSize);
        QFETCH(int, dropped);
        QByteArray bytes;
        for (uint32_t n = 1; n <= 3; ++n)
            bytes += DbFixture::frame(twoChannel(n, rows, maxDist, distReso));
        const QString in = write("sizes.DB", bytes);
        std::atomic<bool> go{true};
        // Each ignoreMessage call covers one message, and the test fails if that message never
        // comes. The loop thus also checks that each dropped frame gives its own warning.
        if (dropped)
            for (int i = 0; i < dropped; ++i)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Dropped frame: invalid distReso"));
        const auto report = DbToXtfConverter::run(in, DbToXtfConverter::outputPathFor(in), go);
        QVERIFY2(report.ok, qPrintable(report.error));
        QCOMPARE(int(report.framesDropped), dropped);
        const XtfContents x = readXtf(m_dir.filePath("sizes.xtf"));
        // This holds for the dropped rows too: with all three frames refused, the output is still
        // a readable file with a header and no records.
        QVERIFY(x.headerOk && x.wellFormed);
        QCOMPARE(x.recordSizes.size(), 3 - dropped);
        for (int i = 0; i < x.recordSizes.size(); ++i) {
            QCOMPARE(x.recordSizes[i], recordSize);
            QCOMPARE(x.rows[i], samples);
        }
    }

    // Every sample of the XTF against the recording's frames: port stored from
    // its far end, starboard and downscan from the near end, rows past the frame
    // (packet padding) as 0, rows past the range not at all.
    void samplesMatchTheRecording_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("rowsPerPacket");
        QTest::addColumn<float>("maxDist");
        QTest::addColumn<int>("samples");
        // (range / resolution in single precision: 30 / 0.05f is just below 600,
        // and the farthest row is still kept)
        QTest::newRow("3 channels, whole frame") << 3 << 600 << 200 << 30.0f << 600;
        // 20 / 0.05 asks for 400 of the 600 rows, so the range sets the length. In the next row
        // 100 / 0.05 asks for 2000 and the 333 rows there are set it.
        QTest::newRow("3 channels, range shorter") << 3 << 600 << 200 << 20.0f << 400;
        QTest::newRow("3 channels, odd count") << 3 << 333 << 111 << 100.0f << 333;
        QTest::newRow("2 channels, whole frame") << 2 << 1000 << 256 << 50.0f << 1000;
        QTest::newRow("2 channels, padding taken") << 2 << 600 << 256 << 100.0f << 768;
    }
    void samplesMatchTheRecording()
    {
        QFETCH(int, channels);
        QFETCH(int, rows);
        QFETCH(int, rowsPerPacket);
        QFETCH(float, maxDist);
        QFETCH(int, samples);
        QByteArray bytes;
        // The numbers start at 11, so a ping number taken from the position in the file would not
        // match.
        const uint32_t first = 11;
        const int frames = 5;
        for (uint32_t n = first; n < first + frames; ++n) {
            DbFixture::Frame f = twoChannel(n, rows, maxDist, 0.05f);
            f.channels = channels;
            f.rowsPerPacket = rowsPerPacket;
            bytes += DbFixture::frame(f);
        }
        const QString in = write("samples.DB", bytes);
        std::atomic<bool> go{true};
        const auto report = DbToXtfConverter::run(in, DbToXtfConverter::outputPathFor(in), go);
        QVERIFY2(report.ok, qPrintable(report.error));
        QFile f(m_dir.filePath("samples.xtf"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        int headerChannels = 0;
        QList<MiniPing> pings;
        const QString why = readMini(f.readAll(), headerChannels, pings);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QCOMPARE(headerChannels, channels);
        QCOMPARE(pings.size(), frames);
        for (int i = 0; i < frames; ++i) {
            const uint32_t n = first + uint32_t(i);
            QCOMPARE(pings[i].ping, n);
            QCOMPARE(pings[i].channels.size(), channels);
            for (int c = 0; c < channels; ++c) {
                const QByteArray& got = pings[i].channels[c];
                QCOMPARE(got.size(), samples);
                for (int j = 0; j < samples; ++j) {
                    // With 600 rows padded to 768 samples, port sample 0 is row 767 and expects 0,
                    // sample 168 is row 599 and the last sample is row 0. On the other channels
                    // samples 0 to 599 carry the rows and 600 to 767 are 0.
                    const int row = c == 0 ? samples - 1 - j : j;
                    const uint8_t want = row < rows ? DbFixture::sampleOf(n, row, c) : 0;
                    if (uint8_t(got[j]) != want)
                        QFAIL(qPrintable(QString("ping %1 channel %2 sample %3 is %4, the recording has %5 (row %6)")
                                             .arg(n).arg(c).arg(j).arg(uint8_t(got[j])).arg(want).arg(row)));
                }
            }
        }
    }

    // The input is cut into segments converted side by side; wherever the cuts
    // fall, the file and the counts must be those of one pass through the input.
    void segmentsGiveTheOnePassFile()
    {
        // The rules apply to the whole process. They silence the many warnings these damaged
        // streams cause, and must end with this test, since channelMismatchDropped waits for a
        // warning.
        QLoggingCategory::setFilterRules(QStringLiteral("oq.files.debug=false\noq.files.warning=false\noq.xtf.warning=false"));
        for (uint32_t seed : {1u, 2u, 3u}) {
            const QString in = write(QStringLiteral("irregular%1.DB").arg(seed), irregularStream(seed));
            const QString out = m_dir.filePath(QStringLiteral("irregular%1.xtf").arg(seed));
            std::atomic<bool> go{true};
            // The reference run: a segment too large to be reached means no cuts, and one thread
            // means no concurrency.
            DbToXtfConverter::Tuning onePass;
            onePass.segmentPackets = std::numeric_limits<int>::max();
            onePass.threads = 1;
            const auto expected = DbToXtfConverter::run(in, out, go, {}, onePass);
            QVERIFY(expected.ok);
            // Makes sure that the stream really led to written frames, dropped frames and bad
            // packets. Otherwise the comparisons below could agree without having tested anything.
            QVERIFY(expected.framesWritten > 100 && expected.framesDropped > 0 && expected.badPackets > 0);
            // The reference has to be taken into memory here, because each run in the loop writes
            // to the same output path.
            const QByteArray file = xtfWithoutTimes(out);
            // One packet a segment puts a cut between all packets, also inside frames. Segments up
            // to 13 can lie wholly within a run of 30 one-packet frames, while 64 is longer than
            // such a run.
            for (int segment : {1, 2, 3, 5, 8, 13, 64}) {
                for (int threads : {1, 2, 3}) {
                    DbToXtfConverter::Tuning cut;
                    cut.segmentPackets = segment;
                    cut.threads = threads;
                    QList<double> progress;   // calls come one at a time, from either thread
                    const auto got = DbToXtfConverter::run(in, out, go, [&progress](double p) { progress << p; }, cut);
                    const QByteArray what = QStringLiteral("seed %1, %2 packets a segment, %3 threads")
                                                .arg(seed).arg(segment).arg(threads).toUtf8();
                    QVERIFY2(got.ok, what);
                    QVERIFY2(got.framesWritten == expected.framesWritten, what);
                    QVERIFY2(got.framesDropped == expected.framesDropped, what);
                    QVERIFY2(got.badPackets == expected.badPackets, what);
                    QVERIFY2(xtfWithoutTimes(out) == file, what);
                    // One call for each frame, written or dropped, and a closing one: 200 written
                    // and 40 dropped give 241. Bad packets are not reported as steps of their own.
                    // The calls must also rise steadily when several threads convert.
                    QVERIFY2(progress.size() == got.framesWritten + got.framesDropped + 1, what);
                    QVERIFY2(std::is_sorted(progress.begin(), progress.end()) && progress.last() == 1.0, what);
                }
            }
        }
        QLoggingCategory::setFilterRules(QString());
    }

    // What other software reads: ping times from the reception stamps, positions
    // in the declared units, 0 where a frame had none, every sample row, in the
    // default layout and in the sidescan-only one.
    void georeferencedPings_data()
    {
        QTest::addColumn<bool>("sidescanOnly");
        QTest::newRow("port, starboard and down") << false;
        QTest::newRow("sidescan only") << true;
    }
    void georeferencedPings()
    {
        QFETCH(bool, sidescanOnly);
        struct Stamp {
            int64_t us;
            bool positioned;
            int year, month, day, hour, minute, second, hundredths, julian;
        };
        const Stamp stamps[] = {
            {0, false, 0, 0, 0, 0, 0, 0, 0, 0},                               // recorded without GPS, before stamping
            {1735648496789000, true, 2024, 12, 31, 12, 34, 56, 78, 366},      // leap year's last day
            {1740787200505000, true, 2025, 3, 1, 0, 0, 0, 50, 60},
            {1740787201000000, false, 2025, 3, 1, 0, 0, 1, 0, 60},            // no fix: the last held 0.5 s
        };
        QByteArray bytes;
        for (uint32_t n = 1; n <= 4; ++n) {
            DbFixture::Frame f;
            f.number = n;
            f.rows = 1000;
            f.rowsPerPacket = 250;
            f.maxDist = 50.0f;
            f.distReso = 0.05f;
            f.receptionUs = stamps[n - 1].us;
            f.positioned = stamps[n - 1].positioned;
            bytes += DbFixture::frame(f);
        }
        const QString in = write(QStringLiteral("geo%1.DB").arg(sidescanOnly), bytes);
        std::atomic<bool> go{true};
        DbToXtfConverter::Tuning tuning;
        tuning.sidescanOnly = sidescanOnly;
        const QString out = DbToXtfConverter::outputPathFor(in);
        QVERIFY(DbToXtfConverter::run(in, out, go, {}, tuning).ok);

        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray all = file.readAll();
        const XtfMiniReader::File x =
            XtfMiniReader::read(reinterpret_cast<const uint8_t*>(all.constData()), size_t(all.size()));
        QVERIFY2(x.ok, x.error.c_str());
        QCOMPARE(x.navUnits, uint16_t(3));   // latitude/longitude
        QCOMPARE(x.sonarChannels, uint16_t(2));
        QCOMPARE(x.bathymetryChannels, uint16_t(sidescanOnly ? 0 : 1));
        QCOMPARE(int(x.channelTypes[2]), sidescanOnly ? 0 : 3);
        QCOMPARE(int(x.pings.size()), 4);
        const int channels = sidescanOnly ? 2 : 3;
        for (int i = 0; i < 4; ++i) {
            const XtfMiniReader::Ping& p = x.pings[size_t(i)];
            const Stamp& s = stamps[i];
            const uint32_t n = uint32_t(i + 1);
            QCOMPARE(p.pingNumber, n);
            QCOMPARE(int(p.year), s.year);
            QCOMPARE(int(p.month), s.month);
            QCOMPARE(int(p.day), s.day);
            QCOMPARE(int(p.hour), s.hour);
            QCOMPARE(int(p.minute), s.minute);
            QCOMPARE(int(p.second), s.second);
            QCOMPARE(int(p.hundredths), s.hundredths);
            QCOMPARE(int(p.julianDay), s.julian);
            // The last ping lies within 2 s of the one before: it keeps that fix.
            const bool placed = s.positioned || n == 4;
            const double lon = placed ? 120.0 + (n == 4 ? 3 : n) * 1e-5 : 0.0;
            const double lat = placed ? 30.0 : 0.0;
            QCOMPARE(p.shipX, lon);
            QCOMPARE(p.shipY, lat);
            QCOMPARE(p.sensorX, lon);
            QCOMPARE(p.sensorY, lat);
            QCOMPARE(int(p.channels.size()), channels);
            for (int c = 0; c < channels; ++c) {
                const XtfMiniReader::Channel& ch = p.channels[size_t(c)];
                QCOMPARE(ch.numSamples, 1000u);
                // Port runs from its far end inwards; the farthest row is there too.
                for (int r : {0, 1, 500, 998, 999}) {
                    const int stored = c == 0 ? 999 - r : r;
                    QCOMPARE(ch.samples[size_t(stored)], DbFixture::sampleOf(n, r, c));
                }
            }
        }

        // Played back: the program's decoder takes these pings even under a file
        // header that counts a bathymetry channel, and gives back time and position.
        XtfDecoder dec;
        QByteArray header = all.left(1024);
        header[168] = 1;   // NumberOfBathymetryChannels
        QVERIFY(dec.open(reinterpret_cast<const uint8_t*>(header.constData()), 1024));
        qint64 pos = 1024;
        for (int i = 0; i < 4; ++i) {
            uint32_t len = 0;
            std::memcpy(&len, all.constData() + pos + 10, 4);
            const XtfResult r = dec.decodePing(reinterpret_cast<const uint8_t*>(all.constData()) + pos, len);
            QVERIFY2(r.ok, r.error.c_str());
            packageInfo h;
            std::memcpy(&h, r.data.data(), sizeof h);
            QCOMPARE(int(h.numPerRow), channels);
            QCOMPARE(ZkSideScanSDK::receptionTimeUs(h), stamps[i].us / 10000 * 10000);
            QCOMPARE(ZkSideScanSDK::hasPosition(h), stamps[i].positioned || i == 3);
            pos += len;
        }
    }

    // 15 pings a second under a 1 Hz GPS, 2 m/s due north, every ping stamped with
    // the last fix: each ping's ship fields get the antenna at its own time (no
    // two alike, in order, within a centimetre of the truth), and towed on 50 m of
    // cable at 30 m the sensor fields lie 40 m behind along the track.
    void placedThroughNavigation()
    {
        constexpr double kMetresPerDegree = 110852.4;   // of latitude at 30 N
        constexpr int64_t kStart = 1780000000000000;
        QByteArray bytes;
        for (uint32_t n = 0; n < 150; ++n) {
            DbFixture::Frame f;
            f.number = n + 1;
            f.receptionUs = kStart + int64_t(n) * 1000000 / 15;
            const double fixSeconds = std::floor(n / 15.0);
            for (int p = 0; p < DbFixture::packetsOf(f); ++p) {
                ZkSideScanSDK::packageInfo h = DbFixture::headerOf(f, p);
                h.latitude = 30.0 + 2.0 * fixSeconds / kMetresPerDegree;
                h.longitude = 120.0;
                h.yaw = 0.0f;
                QByteArray packet = DbFixture::packet(f, p);
                std::memcpy(packet.data(), &h, sizeof h);
                bytes += packet;
            }
        }
        const QString in = write(QStringLiteral("towed.DB"), bytes);
        std::atomic<bool> go{true};
        DbToXtfConverter::Tuning tuning;
        tuning.navigation.towed = true;
        tuning.navigation.cableOut = 50.0;
        tuning.navigation.towfishDepth = 30.0;
        const QString out = DbToXtfConverter::outputPathFor(in);
        QVERIFY(DbToXtfConverter::run(in, out, go, {}, tuning).ok);
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray all = file.readAll();
        const XtfMiniReader::File x =
            XtfMiniReader::read(reinterpret_cast<const uint8_t*>(all.constData()), size_t(all.size()));
        QVERIFY2(x.ok, x.error.c_str());
        QCOMPARE(int(x.pings.size()), 150);
        double previous = 0.0;
        for (int i = 15; i < 150; ++i) {
            const XtfMiniReader::Ping& p = x.pings[size_t(i)];
            const double north = (p.shipY - 30.0) * kMetresPerDegree;
            QVERIFY2(std::abs(north - 2.0 * i / 15.0) < 0.01, qPrintable(QStringLiteral("%1: %2").arg(i).arg(north)));
            QVERIFY(p.shipY > previous);
            previous = p.shipY;
            const double behind = (p.shipY - p.sensorY) * kMetresPerDegree;
            QVERIFY2(std::abs(behind - 40.0) < 0.05, qPrintable(QStringLiteral("%1: %2").arg(i).arg(behind)));
            QCOMPARE(p.sensorX, 120.0);
        }
    }

    // The first frame settles the output at two channels. The three-channel frame after it is
    // dropped with a warning, and the conversion goes on and still reports success.
    void channelMismatchDropped()
    {
        QByteArray bytes = DbFixture::frame(twoChannel(1, 600, 30.0f, 0.05f));
        DbFixture::Frame three;
        three.number = 2;
        bytes += DbFixture::frame(three);
        bytes += DbFixture::frame(twoChannel(3, 600, 30.0f, 0.05f));
        const QString in = write("mismatch.DB", bytes);
        std::atomic<bool> go{true};
        QTest::ignoreMessage(QtWarningMsg,
                             "Dropped frame: Channel count mismatch: Input has 3 channels, Encoder configured for 2.");
        const auto report = DbToXtfConverter::run(in, DbToXtfConverter::outputPathFor(in), go);
        QVERIFY(report.ok);
        const XtfContents x = readXtf(m_dir.filePath("mismatch.xtf"));
        QCOMPARE(x.pings, (QList<uint32_t>{1, 3}));
    }

    void progressEndsWithOne()
    {
        QByteArray bytes;
        for (uint32_t n = 1; n <= 2000; ++n)   // two chunks and a bit
            bytes += DbFixture::frame(twoChannel(n, 256, 30.0f, 0.05f));
        bytes += QByteArray(100, '\0');        // and a trailing partial packet
        const QString in = write("progress.DB", bytes);
        FileConverter conv;
        QSignalSpy progress(&conv, &FileConverter::sigconversionProgress);
        QSignalSpy dialogs(&conv, &FileConverter::sigmessageDialog);
        QVERIFY(conv.fdbToXtf(QUrl::fromLocalFile(in).toString()));
        conv.waitForFinished();
        QVERIFY(!conv.fisBusy());
        // The spies record in the thread that emits, so after waitForFinished the counts are
        // complete without an event loop. The trailing partial packet causes neither a dialog nor
        // a progress step.
        QCOMPARE(dialogs.size(), 0);
        QCOMPARE(progress.size(), 2000 + 1);
        double last = 0.0;
        for (const auto& args : progress) {
            const double p = args.first().toDouble();
            QVERIFY(p >= last && p <= 1.0);
            last = p;
        }
        QVERIFY(progress.at(1999).first().toDouble() > 0.99);   // the last chunk's frames too
        QCOMPARE(progress.last().first().toDouble(), 1.0);
        QCOMPARE(readXtf(m_dir.filePath("progress.xtf")).pings.size(), 2000);
    }

    void newConversionStopsTheFirst()
    {
        QByteArray big;
        for (uint32_t n = 1; n <= 20000; ++n)
            big += DbFixture::frame(twoChannel(n, 256, 30.0f, 0.05f));
        const QString first = write("first.DB", big);
        const QString second = write("second.DB", DbFixture::frame(twoChannel(1, 256, 30.0f, 0.05f)));
        FileConverter conv;
        QSignalSpy progress(&conv, &FileConverter::sigconversionProgress);
        // Hold the first conversion after its first frame until the second request
        // has asked it to stop, so it is certainly stopped midway.
        std::atomic<bool> held{false};
        // The direct connection runs this in the converting thread, which is what holds the
        // conversion up; a queued one would run in the test's thread and hold nothing. The
        // exchange lets just the first call wait. Later calls, including those of the second
        // conversion, pass at once.
        connect(&conv, &FileConverter::sigconversionProgress, &conv, [&conv, &held](double) {
            if (held.exchange(true))
                return;
            while (conv.fisBusy())
                QThread::msleep(1);
        }, Qt::DirectConnection);
        QVERIFY(conv.fdbToXtf(first));
        // The second request must not come before the first conversion has reported its frame, or
        // there might be no frame to find in first.xtf.
        QTRY_VERIFY(held.load());
        QVERIFY(conv.fdbToXtf(second));
        conv.waitForFinished();
        // the stopped conversion reported its one frame and never claimed to be
        // complete (by then each of its two threads may have read a chunk); the
        // second reported its frame and its end
        QCOMPARE(progress.size(), 3);
        QVERIFY(progress.at(0).first().toDouble() < 0.02);
        QCOMPARE(progress.at(2).first().toDouble(), 1.0);
        const XtfContents a = readXtf(m_dir.filePath("first.xtf"));
        // A stop may shorten the file but must not cut through a record.
        QVERIFY(a.headerOk && a.wellFormed);
        QCOMPARE(a.pings.size(), 1);   // the records written before the stop are kept
        QCOMPARE(readXtf(m_dir.filePath("second.xtf")).pings.size(), 1);
    }

    // The column started is what fdbToXtf returns. A wrong suffix is refused at once; the other
    // failures appear after the conversion has started and reach the operator through the signal
    // alone. The message is compared as a beginning, so details may follow it.
    void failuresReachTheOperator_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("started");
        QTest::newRow("suffix") << 0 << "读取文件失败，文件后缀必须为DB 或XTF" << false;
        QTest::newRow("missing input") << 1 << "打开文件失败" << true;
        QTest::newRow("16-bit first packet") << 2 << "无法转换" << true;
        QTest::newRow("output not writable") << 3 << "无法写入文件" << true;
        QTest::newRow("xtf input would be overwritten") << 4 << "输出文件与输入文件相同" << true;
    }
    void failuresReachTheOperator()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(bool, started);
        QTemporaryDir dir;
        QString in = dir.filePath("in.DB");
        DbFixture::Frame f = twoChannel(1, 256, 30.0f, 0.05f);
        switch (kind) {
        case 0: in = dir.filePath("in.txt"); DbFixture::writeFile(in, DbFixture::frame(f)); break;
        case 1: in = dir.filePath("missing.DB"); break;
        case 2: f.dataWidth = 1; DbFixture::writeFile(in, DbFixture::frame(f)); break;
        // A directory already standing at the output path can't be opened as a file, whatever
        // rights the user running the test has.
        case 3: DbFixture::writeFile(in, DbFixture::frame(f)); QDir(dir.path()).mkdir("in.xtf"); break;
        // The output name for in.XTF is in.xtf, which differs in case alone and is the same file
        // on some file systems. The test expects a refusal on all of them.
        case 4: in = dir.filePath("in.XTF"); DbFixture::writeFile(in, DbFixture::frame(f)); break;
        }
        // The fixture builds the same bytes from the same frame, so this equals what the switch
        // wrote and shows in case 4 that the input was left untouched.
        const QByteArray before = DbFixture::frame(f);
        FileConverter conv;
        QSignalSpy dialogs(&conv, &FileConverter::sigmessageDialog);
        QCOMPARE(conv.fdbToXtf(QUrl::fromLocalFile(in).toString()), started);
        conv.waitForFinished();
        QCOMPARE(dialogs.size(), 1);
        QVERIFY2(dialogs.first().at(0).toString().startsWith(message), qPrintable(dialogs.first().at(0).toString()));
        QCOMPARE(dialogs.first().at(1).toString(), QString("提示"));
        if (kind == 2)
            QVERIFY(!QFile::exists(dir.filePath("in.xtf")));   // no output at all
        if (kind == 4) {
            QFile again(in);
            QVERIFY(again.open(QIODevice::ReadOnly));
            QCOMPARE(again.readAll(), before);
        }
    }
};

// Sets up a core application without a GUI, which provides the event loop QTRY_VERIFY uses and
// needs no display.
QTEST_GUILESS_MAIN(TestFileConverter)
#include "tst_fileconverter.moc"
