// XTF encoder and decoder: file header and ping layouts byte by byte, refused
// frames and pings, round trips, 16-bit samples and the real files in shared data.
// Runs once per kernel set of the channel split (OQ_SIMD); on a CPU without
// AVX-512 VBMI both entries run the plain split.
// ctest-simd-paths: scalar avx512
#include "processClass/XtfDecoder.h"
#include "processClass/XtfEncoder.h"
#include "processClass/XtfRecords.h"
#include "sdk/packageInfo.h"
#include "TestSupport.h"

#include <QFile>
#include <QtTest>
#include <cstring>

using ZkSideScanSDK::packageInfo;

namespace {

// The copy through memcpy lets a field be read at an offset its type isn't aligned for, such as
// the four-byte record size at offset 10 of a ping. There is no bounds check, so offset plus the
// size of T must stay within b.
template <typename T>
T at(const std::vector<uint8_t>& b, size_t offset)
{
    T v;
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

// Reads up to the first zero byte, or the whole width when the field is full and has no
// terminator.
std::string textAt(const std::vector<uint8_t>& b, size_t offset, size_t width)
{
    const char* p = reinterpret_cast<const char*>(b.data() + offset);
    return std::string(p, strnlen(p, width));
}

packageInfo frameHeader(int channels, uint32_t frame = 7)
{
    packageInfo h;
    // Clears every byte first, so fields not set below reach the encoder as zero rather than as
    // stack leftovers.
    std::memset(&h, 0, sizeof h);
    h.numPerRow = uint16_t(channels);
    h.frameSerialNum = frame;
    h.acousticVelocity = 1480.0f;
    h.maxDist = 60.0f;
    // With maxDist 60 this equals the range per row only at 1200 rows. Other row counts show
    // whether the decoder copies the value or works it out again.
    h.distReso = 0.05f;
    h.longitude = 120.123456789;
    h.latitude = 30.987654321;
    h.speed = 2.5f;
    h.direction = 45.5f;
    h.yaw = 44.0f;
    h.pitch = -1.5f;
    h.roll = 2.25f;
    h.workCycle = 0.1f;
    return h;
}

// Builds the interleaved payload of a frame: row by row, one byte per channel. Row 1 of channel 2
// holds 7 + 100 = 107. A column repeats only after 256 rows and channels in one row differ by
// multiples of 50, so a swapped channel or shifted row changes the bytes.
std::vector<uint8_t> rows(int channels, int n)
{
    std::vector<uint8_t> d(size_t(channels) * size_t(n));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < channels; ++c)
            d[size_t(r) * channels + c] = uint8_t((r * 7 + c * 50) & 0xFF);
    return d;
}

// Everything but the channel count keeps its XtfConfig default, and several tests rely on that,
// for example on 2048 samples of one byte in the file header.
XtfConfig configOf(int channels)
{
    XtfConfig c;
    c.channels = channels;
    return c;
}

// A file header as other software writes it: the sample count left at zero.
std::vector<uint8_t> foreignHeader(int sonar, int bathy, int activeIndex, int bytesPerSample)
{
    Xtf::XTFFILEHEADER h;
    std::memset(&h, 0, sizeof h);
    h.FileFormat = 123;
    h.NumberOfSonarChannels = uint16_t(sonar);
    h.NumberOfBathymetryChannels = uint16_t(bathy);
    // A negative index leaves all channel entries at type 0, which gives a header without an
    // active channel.
    if (activeIndex >= 0) {
        h.ChanInfo[activeIndex].TypeOfChannel = 1;
        h.ChanInfo[activeIndex].BytesPerSample = uint16_t(bytesPerSample);
        // The count carries the index of the entry, so entry 3 gives 103 and a test can tell which
        // entry the decoder read.
        h.ChanInfo[activeIndex].SamplesPerChannel = uint32_t(100 + activeIndex);
    }
    std::vector<uint8_t> b(sizeof h);
    std::memcpy(b.data(), &h, sizeof h);
    return b;
}

// One ping whose channel c has counts[c] samples of `bytes` bytes, value
// (sample index + c) in the low byte.
std::vector<uint8_t> foreignPing(const std::vector<uint32_t>& counts, int bytes, uint32_t pingNumber = 9)
{
    // The 256-byte ping header, then for each channel a 64-byte header and its samples. Counts {4,
    // 4} at two bytes give 256 + 72 + 72 = 400.
    size_t size = 256;
    for (uint32_t n : counts)
        size += 64 + size_t(n) * bytes;
    std::vector<uint8_t> b(size, 0);
    Xtf::XTFPINGHEADER p;
    std::memset(&p, 0, sizeof p);
    p.MagicNumber = 0xFACE;
    p.NumChansToFollow = uint16_t(counts.size());
    p.NumBytesThisRecord = uint32_t(size);
    p.PingNumber = pingNumber;
    p.SoundVelocity = 750.0f;
    std::memcpy(b.data(), &p, sizeof p);
    size_t pos = 256;
    for (size_t c = 0; c < counts.size(); ++c) {
        Xtf::XTFPINGCHANHEADER ch;
        std::memset(&ch, 0, sizeof ch);
        ch.ChannelNumber = uint16_t(c);
        ch.SlantRange = 30.0f;
        ch.SecondsPerPing = 0.25f;
        ch.NumSamples = counts[c];
        std::memcpy(b.data() + pos, &ch, sizeof ch);
        pos += 64;
        for (uint32_t s = 0; s < counts[c]; ++s) {
            // Only the low byte is written; with two-byte samples the high byte stays zero from
            // the fill of b. Values wrap at 256, so sample 999 of channel 0 is 231.
            b[pos + s * bytes] = uint8_t(s + c);
        }
        pos += size_t(counts[c]) * bytes;
    }
    return b;
}

} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once per row
// of that table. Each test builds its own encoder and decoder, so the tests can run in any order;
// the one thing they share is the packet size set in initTestCase.
class TestXtfCodec : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so the global packet size has a known value
    // for all of them.
    void initTestCase() { ZkSideScanSDK::packetSize = ZkSideScanSDK::kDefaultPacketSize; }

    void fileHeader_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("sonarChannels");
        QTest::addColumn<int>("bathyChannels");
        QTest::addColumn<QList<int>>("types");
        QTest::newRow("one channel") << 1 << 1 << 0 << QList<int>{1, 0, 0, 0, 0, 0};
        QTest::newRow("two channels") << 2 << 2 << 0 << QList<int>{1, 2, 0, 0, 0, 0};
        // The third channel is counted as bathymetry, not sonar, and its entry has type 3. The
        // decoder has to add both counts to get back to three.
        QTest::newRow("three channels") << 3 << 2 << 1 << QList<int>{1, 2, 3, 0, 0, 0};
    }
    void fileHeader()
    {
        QFETCH(int, channels);
        QFETCH(int, sonarChannels);
        QFETCH(int, bathyChannels);
        QFETCH(QList<int>, types);

        XtfEncoder enc;
        XtfConfig cfg = configOf(channels);
        cfg.sonarName = "A sonar name longer than fifteen";
        QVERIFY(enc.open(cfg));
        const XtfResult r = enc.fileHeader();
        QVERIFY(r.ok);
        QCOMPARE(r.data.size(), size_t(1024));
        const auto& b = r.data;
        QCOMPARE(b[0], uint8_t(123));
        QCOMPARE(b[1], uint8_t(1));
        // The eight characters fill the field, and the next one starts right behind it at offset
        // 10, so the text is compared by length and not by terminator.
        QCOMPARE(std::string(reinterpret_cast<const char*>(&b[2]), 8), std::string("QtXtfEnc"));
        QCOMPARE(textAt(b, 10, 8), std::string("1.00"));
        QCOMPARE(textAt(b, 18, 16), std::string("A sonar name lo"));   // 15 bytes + terminator
        QCOMPARE(textAt(b, 100, 64), std::string("output.xtf"));
        QCOMPARE(at<uint16_t>(b, 164), uint16_t(3));
        QCOMPARE(int(at<uint16_t>(b, 166)), sonarChannels);
        QCOMPARE(int(at<uint16_t>(b, 168)), bathyChannels);
        static const char* const names[3] = {"Port Side", "Starboard Side", "Down Scan"};
        for (int i = 0; i < 6; ++i) {
            // Entries are 128 bytes apart. The last of the six starts at 896 and ends at 1024,
            // exactly the end of the header.
            const size_t o = 256 + 128 * size_t(i);
            QCOMPARE(int(b[o]), types[i]);
            QCOMPARE(at<uint16_t>(b, o + 2), uint16_t(1));
            QCOMPARE(at<uint16_t>(b, o + 4), uint16_t(1));
            QCOMPARE(at<uint16_t>(b, o + 6), uint16_t(1));
            // Unused entries carry the sample count and the other constant fields too; they differ
            // in type, name, frequency and the values at 36 and 40.
            QCOMPARE(at<uint32_t>(b, o + 8), uint32_t(2048));
            const bool used = types[i] != 0;
            QCOMPARE(textAt(b, o + 12, 16), std::string(used ? names[i] : "Unused"));
            QCOMPARE(at<float>(b, o + 28), 5.0f);
            QCOMPARE(at<float>(b, o + 32), used ? (i == 2 ? 200000.0f : 500000.0f) : 0.0f);
            QCOMPARE(at<float>(b, o + 36), used ? (i == 2 ? 1.0f : 120.0f) : 0.0f);
            QCOMPARE(at<float>(b, o + 40), (used && i == 2) ? 90.0f : 0.0f);
            QCOMPARE(b[o + 74], uint8_t(8));
        }
    }

    // Each row breaks one setting and leaves the others valid, so a refusal can be traced to a
    // single check. 4 is the first channel count above the allowed range.
    void openRefusesBadConfig_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("bytes");
        QTest::newRow("0 channels") << 0 << 2048 << 1;
        QTest::newRow("4 channels") << 4 << 2048 << 1;
        QTest::newRow("0 samples") << 2 << 0 << 1;
        QTest::newRow("0 bytes") << 2 << 2048 << 0;
    }
    void openRefusesBadConfig()
    {
        QFETCH(int, channels);
        QFETCH(int, samples);
        QFETCH(int, bytes);
        XtfEncoder enc;
        XtfConfig cfg;
        cfg.channels = channels;
        cfg.samplesPerChannel = samples;
        cfg.bytesPerSample = bytes;
        QVERIFY(!enc.open(cfg));
        // A refused open must leave the encoder closed, so asking for the header gives an error
        // and no half-configured bytes.
        QVERIFY(!enc.fileHeader().ok);
        QCOMPARE(enc.fileHeader().error, std::string("Encoder not open."));
    }

    void encodeRefused_data()
    {
        QTest::addColumn<int>("configChannels");
        QTest::addColumn<int>("configBytes");
        QTest::addColumn<int>("frameChannels");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("error");
        // The frame has one channel as well, so the mismatch check can't be what refuses it.
        // Opening with one channel works, and the limit to 2 or 3 applies only to frames.
        QTest::newRow("one channel opens but frames are refused") << 1 << 1 << 1 << 100
            << "Unsupported channel count: 1. Only 2 or 3 channels supported.";
        // 300 bytes divide evenly by three channels, which leaves the channel count as the only
        // thing wrong.
        QTest::newRow("channel mismatch") << 2 << 1 << 3 << 300
            << "Channel count mismatch: Input has 3 channels, Encoder configured for 2.";
        // 100 bytes are 25 whole rows of two 2-byte samples, so the refusal comes from the sample
        // width and not from the alignment.
        QTest::newRow("16-bit") << 2 << 2 << 2 << 100
            << "Current implementation only supports 8-bit (1 byte) conversion.";
        // 301 is 100 full rows of three bytes and one byte over.
        QTest::newRow("alignment") << 3 << 1 << 3 << 301
            << "Data alignment error: Payload size (301 bytes) is not divisible by channel layout "
               "(3 channels * 1 bytes). This indicates corrupted or truncated data.";
        QTest::newRow("empty") << 2 << 1 << 2 << 0 << "Invalid input DB frame.";
    }
    void encodeRefused()
    {
        QFETCH(int, configChannels);
        QFETCH(int, configBytes);
        QFETCH(int, frameChannels);
        QFETCH(int, size);
        QFETCH(QString, error);
        XtfEncoder enc;
        XtfConfig cfg = configOf(configChannels);
        cfg.bytesPerSample = configBytes;
        QVERIFY(enc.open(cfg));
        const packageInfo h = frameHeader(frameChannels);
        // At least one byte is allocated, so the "empty" row passes a usable pointer with size 0
        // and the refusal comes from the size alone.
        std::vector<uint8_t> data(size_t(std::max(size, 1)), 1);
        const XtfResult r = enc.encodeFrame({reinterpret_cast<const uint8_t*>(&h), data.data(), size});
        QVERIFY(!r.ok);
        QCOMPARE(QString::fromStdString(r.error), error);
        QVERIFY(r.data.empty());
        QVERIFY(enc.isOpen());   // a refused frame leaves the encoder usable
    }

    // Both limits, 1000 and 2000, are themselves replaced by 1500, so a velocity has to lie
    // strictly between them to be written as it is. Zero, as in a header that was never filled in,
    // gets the same replacement.
    void soundVelocity_data()
    {
        QTest::addColumn<float>("velocity");
        QTest::addColumn<float>("written");
        QTest::newRow("1000") << 1000.0f << 1500.0f;
        QTest::newRow("2000") << 2000.0f << 1500.0f;
        QTest::newRow("1480") << 1480.0f << 1480.0f;
        QTest::newRow("0") << 0.0f << 1500.0f;
    }
    void soundVelocity()
    {
        QFETCH(float, velocity);
        QFETCH(float, written);
        XtfEncoder enc;
        QVERIFY(enc.open(configOf(2)));
        packageInfo h = frameHeader(2);
        h.acousticVelocity = velocity;
        const auto d = rows(2, 10);
        const XtfResult r = enc.encodeFrame({reinterpret_cast<const uint8_t*>(&h), d.data(), int(d.size())});
        QVERIFY(r.ok);
        QCOMPARE(at<float>(r.data, 32), written);
    }

    // Checks the ping against fixed byte offsets instead of the record structs, so a change in a
    // struct's packing or field order can't pass unnoticed.
    void pingLayout()
    {
        XtfEncoder enc;
        QVERIFY(enc.open(configOf(3)));
        packageInfo h = frameHeader(3, 4242);
        ZkSideScanSDK::setReceptionTimeUs(h, 1709251199990000);   // 2024-02-29 23:59:59.99 UTC
        const auto d = rows(3, 1500);
        const XtfResult r = enc.encodeFrame({reinterpret_cast<const uint8_t*>(&h), d.data(), int(d.size())});
        QVERIFY2(r.ok, r.error.c_str());
        const auto& b = r.data;
        // 256 for the ping header plus three times 64 + 1500 for the channels. The same number
        // must stand in the record size at offset 10, because readers step from record to record
        // with it.
        QCOMPARE(b.size(), size_t(4948));
        QCOMPARE(at<uint16_t>(b, 0), uint16_t(0xFACE));
        QCOMPARE(b[2], uint8_t(0));
        QCOMPARE(at<uint16_t>(b, 4), uint16_t(3));
        QCOMPARE(at<uint32_t>(b, 10), uint32_t(4948));
        // The time the packet was received: year to hundredths and day of the year.
        QCOMPARE(at<uint16_t>(b, 14), uint16_t(2024));
        QCOMPARE(QList<int>({b[16], b[17], b[18], b[19], b[20], b[21]}), QList<int>({2, 29, 23, 59, 59, 99}));
        // 31 days of January plus 29 of February: the leap day counts.
        QCOMPARE(at<uint16_t>(b, 22), uint16_t(60));
        QCOMPARE(at<uint32_t>(b, 28), uint32_t(4242));
        QCOMPARE(at<float>(b, 120), 2.5f);
        QCOMPARE(at<float>(b, 124), 45.5f);
        QCOMPARE(at<double>(b, 128), 30.987654321);
        QCOMPARE(at<double>(b, 136), 120.123456789);
        QCOMPARE(at<double>(b, 160), 30.987654321);   // the sensor, where nothing better is known
        QCOMPARE(at<double>(b, 168), 120.123456789);
        QCOMPARE(at<float>(b, 204), -1.5f);
        QCOMPARE(at<float>(b, 208), 2.25f);
        QCOMPARE(at<float>(b, 212), 44.0f);
        // The same frequencies as in the file header, but in kHz rather than Hz.
        const uint16_t khz[3] = {500, 500, 200};
        for (int c = 0; c < 3; ++c) {
            // The channel blocks start at 256, 1820 and 3384, and the last one ends at 4948.
            const size_t o = 256 + size_t(c) * (64 + 1500);
            QCOMPARE(at<uint16_t>(b, o), uint16_t(c));
            QCOMPARE(at<float>(b, o + 4), 60.0f);
            QCOMPARE(at<float>(b, o + 20), 0.1f);
            QCOMPARE(at<uint16_t>(b, o + 26), khz[c]);
            QCOMPARE(at<uint32_t>(b, o + 42), uint32_t(1500));
            // port runs from its far end inwards, the others outwards
            QCOMPARE(b[o + 64], c == 0 ? d[1499 * 3] : d[size_t(c)]);
            // With the pattern of rows(), row 1499 of port is 253 and row 0 is 0, so the port
            // block starts with 253 and ends with 0. Starboard starts with 50 and ends with 47.
            QCOMPARE(b[o + 64 + 1499], c == 0 ? d[0] : d[1499 * 3 + size_t(c)]);
        }
    }

    void roundTrip_data()
    {
        // Sample counts around the 64-row blocks of the channel split.
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("n");
        QTest::newRow("2 x 1200") << 2 << 1200;
        QTest::newRow("3 x 1200") << 3 << 1200;
        QTest::newRow("3 x 64") << 3 << 64;
        // 63 is one row short of a block and 129 is two blocks and one row, so the code for the
        // leftover rows runs both alone and after full blocks.
        QTest::newRow("2 x 63") << 2 << 63;
        QTest::newRow("3 x 129") << 3 << 129;
        QTest::newRow("3 x 1") << 3 << 1;
    }
    // The encoder reverses the port channel and the decoder has to reverse it back. If only one of
    // them did so, the payload comparison at the end would fail.
    void roundTrip()
    {
        QFETCH(int, channels);
        QFETCH(int, n);
        XtfEncoder enc;
        QVERIFY(enc.open(configOf(channels)));
        const packageInfo h = frameHeader(channels, 123456);
        const auto d = rows(channels, n);
        const XtfResult ping = enc.encodeFrame({reinterpret_cast<const uint8_t*>(&h), d.data(), int(d.size())});
        QVERIFY(ping.ok);

        XtfDecoder dec;
        const XtfResult fh = enc.fileHeader();
        // The decoder learns the channel count from the encoder's own file header, so this also
        // checks that the two agree on how three channels are split into sonar and bathymetry.
        QVERIFY(dec.open(fh.data.data(), fh.data.size()));
        const XtfResult back = dec.decodePing(ping.data.data(), ping.data.size());
        QVERIFY2(back.ok, back.error.c_str());
        QCOMPARE(back.data.size(), size_t(256) + d.size());
        packageInfo o;
        std::memcpy(&o, back.data.data(), sizeof o);
        QCOMPARE(o.frameSerialNum, h.frameSerialNum);
        QCOMPARE(int(o.numPerRow), channels);
        // The row count comes from the ping itself: the file header says 2048 samples, whatever n
        // is.
        QCOMPARE(int(o.dataHeight), n);
        QCOMPARE(o.dataWidth, uint8_t(0));
        QCOMPARE(o.maxDist, h.maxDist);
        // The resolution is worked out from range and row count, not carried over. 64 rows give 60
        // / 64 = 0.9375, although the input header said 0.05.
        QCOMPARE(o.distReso, h.maxDist / float(n));
        QCOMPARE(o.longitude, h.longitude);
        QCOMPARE(o.latitude, h.latitude);
        QCOMPARE(o.speed, h.speed);
        QCOMPARE(o.direction, h.direction);
        QCOMPARE(o.yaw, h.yaw);
        QCOMPARE(o.pitch, h.pitch);
        QCOMPARE(o.roll, h.roll);
        QCOMPARE(float(o.workCycle), float(h.workCycle));   // copies: the field is misaligned
        QCOMPARE(o.acousticVelocity, h.acousticVelocity);
        QCOMPARE(QByteArray(o.deviceName, 12), QByteArray("GenericSonar"));
        QVERIFY(std::equal(d.begin(), d.end(), back.data.begin() + 256));
    }

    void decoderOpen_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("bytes");
        // QByteArray copies the bytes, so the table rows stay valid after the vectors are gone.
        auto bytesOf = [](const std::vector<uint8_t>& v) {
            return QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size()));
        };
        // One byte short of a full header. In the rows that expect a refusal the three zeros are
        // placeholders, since the test returns before it compares them.
        QTest::newRow("too small") << bytesOf(foreignHeader(2, 0, 0, 1)).left(1023) << false << 0 << 0 << 0;
        auto bad = foreignHeader(2, 0, 0, 1);
        bad[0] = 122;
        QTest::newRow("bad file format") << bytesOf(bad) << false << 0 << 0 << 0;
        QTest::newRow("no active channel") << bytesOf(foreignHeader(2, 0, -1, 1)) << false << 0 << 0 << 0;
        // Sample count and width come from the first active entry wherever it is, here 103 and 2
        // from entry 3, while the channel count is the sum 2 + 1 from the header.
        QTest::newRow("only CHANINFO 3 active") << bytesOf(foreignHeader(2, 1, 3, 2)) << true << 3 << 103 << 2;
        // 4 + 2 would be six channels; the decoder reports 3 and still accepts the file.
        QTest::newRow("channels capped at 3") << bytesOf(foreignHeader(4, 2, 0, 1)) << true << 3 << 100 << 1;
        QTest::newRow("4-byte samples") << bytesOf(foreignHeader(2, 0, 0, 4)) << false << 0 << 0 << 0;
        auto zero = foreignHeader(2, 0, 1, 2);
        // Entry 1 starts at 256 + 128 and its sample count lies 8 bytes in.
        std::memset(zero.data() + 256 + 128 + 8, 0, 4);   // sample count left at 0, as others write it
        QTest::newRow("sample count 0 accepted") << bytesOf(zero) << true << 2 << 0 << 2;
    }
    void decoderOpen()
    {
        QFETCH(QByteArray, header);
        QFETCH(bool, ok);
        QFETCH(int, channels);
        QFETCH(int, samples);
        QFETCH(int, bytes);
        XtfDecoder dec;
        QCOMPARE(dec.open(reinterpret_cast<const uint8_t*>(header.constData()), size_t(header.size())), ok);
        QCOMPARE(dec.isOpen(), ok);
        if (!ok)
            return;
        QCOMPARE(dec.config().channels, channels);
        QCOMPARE(dec.config().samplesPerChannel, samples);
        QCOMPARE(dec.config().bytesPerSample, bytes);
    }

    void decodeRefused_data()
    {
        QTest::addColumn<int>("cut");        // bytes kept of a good 2-channel ping (-1 all)
        QTest::addColumn<int>("patchAt");    // byte patched (-1 none)
        QTest::addColumn<int>("patchValue");
        QTest::addColumn<QString>("error");
        // good ping: 256 + 64 + 100 + 64 + 100 = 584 bytes
        QTest::newRow("short") << 255 << -1 << 0 << "Ping data too small.";
        // Offset 0 is the low byte of the magic number, so 0xFACE becomes 0xFA00.
        QTest::newRow("magic") << -1 << 0 << 0x00 << "Invalid Magic Number.";
        QTest::newRow("not sonar") << -1 << 2 << 3 << "Invalid not sidescan data.";
        QTest::newRow("channel count") << -1 << 4 << 3
            << "Ping channel count (3) mismatches decoder config (2).";
        QTest::newRow("channel header cut") << 256 + 63 << -1 << 0 << "Unexpected end of data at Channel Header.";
        QTest::newRow("payload cut") << 256 + 64 + 99 << -1 << 0 << "Unexpected end of data at Channel Payload.";
        QTest::newRow("second header cut") << 256 + 64 + 100 + 10 << -1 << 0
            << "Unexpected end of data at Channel Header.";
        // Patches the top byte of the first channel's sample count, turning 100 into 4278190180.
        // Taken as a signed 32-bit number that is negative and would slip past a simple length
        // comparison.
        QTest::newRow("huge sample count") << -1 << 256 + 42 + 3 << 0xFF << "Unexpected end of data at Channel Payload.";
    }
    void decodeRefused()
    {
        QFETCH(int, cut);
        QFETCH(int, patchAt);
        QFETCH(int, patchValue);
        QFETCH(QString, error);
        XtfDecoder dec;
        const auto h = foreignHeader(2, 0, 0, 1);
        QVERIFY(dec.open(h.data(), h.size()));
        auto ping = foreignPing({100, 100}, 1);
        // Patching comes before cutting, since patchAt is an offset into the complete ping.
        if (patchAt >= 0)
            ping[size_t(patchAt)] = uint8_t(patchValue);
        if (cut >= 0)
            ping.resize(size_t(cut));
        // decode from an exactly sized copy so a read past the end shows under ASan
        std::unique_ptr<uint8_t[]> exact(new uint8_t[std::max<size_t>(ping.size(), 1)]);
        std::memcpy(exact.get(), ping.data(), ping.size());
        const XtfResult r = dec.decodePing(exact.get(), ping.size());
        QVERIFY(!r.ok);
        QCOMPARE(QString::fromStdString(r.error), error);
        QVERIFY(dec.isOpen());

        // Without a successful open the decoder has no layout to go by, and every ping gets this
        // error, whether it is intact or not.
        XtfDecoder closed;
        QCOMPARE(closed.decodePing(ping.data(), ping.size()).error, std::string("Decoder not open."));
    }

    // The longest channel sets the number of rows, and the shorter one is filled with zeros at the
    // far end, here in starboard rows 800 to 999.
    void unevenChannelsArePadded()
    {
        XtfDecoder dec;
        const auto h = foreignHeader(2, 0, 0, 1);
        QVERIFY(dec.open(h.data(), h.size()));
        const auto ping = foreignPing({1000, 800}, 1);
        const XtfResult r = dec.decodePing(ping.data(), ping.size());
        QVERIFY2(r.ok, r.error.c_str());
        QCOMPARE(r.data.size(), size_t(256 + 1000 * 2));
        const uint8_t* d = r.data.data() + 256;
        QCOMPARE(d[0], uint8_t(999 & 0xFF));        // port row 0 is its last sample
        QCOMPARE(d[1], uint8_t(1));                  // starboard sample 0 (+1)
        QCOMPARE(d[799 * 2 + 1], uint8_t((799 + 1) & 0xFF));
        for (int j = 800; j < 1000; ++j)
            QCOMPARE(d[j * 2 + 1], uint8_t(0));
        packageInfo o;
        std::memcpy(&o, r.data.data(), sizeof o);
        QCOMPARE(o.frameSerialNum, 9u);
        QCOMPARE(o.maxDist, 30.0f);
        QCOMPARE(o.distReso, 30.0f / 1000.0f);
        QCOMPARE(float(o.workCycle), 0.25f);

        // Decoded into a result that held a larger ping before (a reader reuses
        // its buffer): the same bytes, the padding zero again.
        XtfResult reused;
        const auto larger = foreignPing({1000, 1000}, 1);   // starboard 800.. not zero
        QVERIFY(dec.decodePing(larger.data(), larger.size(), reused));
        // Both pings decode to 2256 bytes, so resizing the buffer would clear nothing. Without
        // explicit zeroing, starboard row 800 would keep the 33 of the ping before.
        QVERIFY(dec.decodePing(ping.data(), ping.size(), reused));
        QCOMPARE(reused.data, r.data);
        // After a failure the old ping must be gone from the reused result and the error set, or a
        // caller could take the stale rows for new ones.
        QVERIFY(!dec.decodePing(ping.data(), 100, reused));
        QVERIFY(reused.data.empty());
        QVERIFY(!reused.error.empty());
    }

    // The expected values are square roots rounded down: 181 for 32767, because 181 squared is
    // 32761, and 255 for 65535. That fits the full 16-bit range into one byte and keeps small
    // values apart.
    void sixteenBitSamples_data()
    {
        QTest::addColumn<int>("sample");
        QTest::addColumn<int>("mapped");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("255") << 255 << 15;
        QTest::newRow("256") << 256 << 16;
        QTest::newRow("32767") << 32767 << 181;
        QTest::newRow("65535") << 65535 << 255;
    }
    void sixteenBitSamples()
    {
        QFETCH(int, sample);
        QFETCH(int, mapped);
        QCOMPARE(int(XtfDecoder::mapSample16(uint16_t(sample))), mapped);

        XtfDecoder dec;
        const auto h = foreignHeader(2, 0, 0, 2);
        QVERIFY(dec.open(h.data(), h.size()));
        auto ping = foreignPing({4, 4}, 2);
        // Past the ping header, the port header, four port samples of two bytes and the starboard
        // header, then two samples further: offset 396.
        const size_t starboardSample2 = 256 + 64 + 8 + 64 + 2 * 2;
        ping[starboardSample2] = uint8_t(sample & 0xFF);
        // Samples are stored low byte first.
        ping[starboardSample2 + 1] = uint8_t(sample >> 8);
        const size_t portSample0 = 256 + 64;
        ping[portSample0] = uint8_t(sample & 0xFF);
        ping[portSample0 + 1] = uint8_t(sample >> 8);
        const XtfResult r = dec.decodePing(ping.data(), ping.size());
        QVERIFY2(r.ok, r.error.c_str());
        QCOMPARE(r.data.size(), size_t(256 + 4 * 2));
        // Row 2, column 1 in the interleaved output, where every sample has shrunk to one byte.
        QCOMPARE(int(r.data[256 + 2 * 2 + 1]), mapped);
        // The port channel runs from the far end inwards in the file: its first
        // sample is the last row, its last sample (3) the first.
        QCOMPARE(int(r.data[256 + 3 * 2]), mapped);
        // Port sample 3 still has the value 3 from foreignPing, and its square root rounded down
        // is 1.
        QCOMPARE(int(r.data[256 + 0 * 2]), 1);
        packageInfo o;
        std::memcpy(&o, r.data.data(), sizeof o);
        QCOMPARE(o.dataHeight, 4u);
    }

    void realFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("pings");
        QTest::addColumn<int>("others");
        QTest::newRow("wreck survey, 16-bit side-scan") << "scotsman-iver2.xtf" << 461 << 0;
        QTest::newRow("multibeam, no side-scan") << "R2Testing-0001.xtf" << 0 << 1204 + 1203 + 923;
    }
    void realFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, pings);
        QFETCH(int, others);
        // The test files are optional: if one can't be opened, the row is skipped and doesn't
        // count as a failure.
        QFile f(TestSupport::sharedDataDir() + "/xtf/" + file);
        if (!f.open(QIODevice::ReadOnly))
            QSKIP("shared XTF data not available");
        const QByteArray all = f.readAll();
        const auto* p = reinterpret_cast<const uint8_t*>(all.constData());
        XtfDecoder dec;
        QVERIFY(dec.open(p, size_t(all.size())));
        int decoded = 0, skipped = 0;
        size_t pos = 1024;
        // 14 bytes are the least that hold a record's size field, which takes bytes 10 to 13.
        while (pos + 14 <= size_t(all.size())) {
            uint32_t n;
            std::memcpy(&n, p + pos + 10, 4);
            // The lower limit also guarantees progress, since a size of 0 would keep the loop at
            // the same place for ever. The upper one keeps the decoder inside the file.
            QVERIFY(n >= 14 && pos + n <= size_t(all.size()));
            // Byte 2 is the record type and 0 means side-scan. Other types are counted and stepped
            // over, as decodePing would refuse them.
            if (p[pos + 2] != 0) {
                ++skipped;
            } else {
                const XtfResult r = dec.decodePing(p + pos, n);
                QVERIFY2(r.ok, r.error.c_str());
                packageInfo o;
                std::memcpy(&o, r.data.data(), sizeof o);
                QCOMPARE(int(o.numPerRow), 2);
                QCOMPARE(o.dataHeight, 1024u);
                // The pings of this file are numbered from 0 without gaps, so the counter must be
                // compared before it is raised.
                QCOMPARE(o.frameSerialNum, uint32_t(decoded));
                QVERIFY(qAbs(o.maxDist - 29.98f) < 0.01f);
                QCOMPARE(r.data.size(), size_t(256 + 1024 * 2));
                ++decoded;
            }
            pos += n;
        }
        // The loop also ends quietly when fewer than 14 bytes are left, so these totals are what
        // reveals a file that stops early.
        QCOMPARE(decoded, pings);
        QCOMPARE(skipped, others);
    }
};

// Runs the tests with a core application, so no display is needed. The moc file has to be included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestXtfCodec)
#include "tst_xtfcodec.moc"
