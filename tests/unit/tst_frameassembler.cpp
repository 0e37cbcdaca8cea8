// Frame assembler: packet sequences in, results and the taken frame out.
#include "processClass/FrameAssembler.h"
#include "sdk/packageInfo.h"

#include <QtTest>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using ZkSideScanSDK::packageInfo;

namespace {

// One packet, written in the tables as "F.S/N" (frame F, packet S of N) followed by
// optional ":wW" (width code), ":rR" (rows per packet), ":cC" (numPerRow) and
// ":lL" (bytes actually handed to the assembler). Every data byte of a packet is
// fillOf(F, S), so each block of a taken frame shows which packet it came from.
struct PacketSpec {
    uint32_t frame = 0;
    uint16_t serial = 0;
    uint16_t count = 1;
    // Code 0 stands for one-byte samples here; the tables also use codes 1 (two bytes), 19
    // (sixteen bytes) and 5, which is expected to be dropped.
    uint8_t width = 0;
    uint16_t rows = 253;      // 253 rows of 3 one-byte samples fill 759 of 760 bytes
    uint16_t perRow = 3;
    int length = -1;          // -1: a full packet
};

// The + 1 keeps frame 0, packet 0 from looking like a zeroed missing block. Packet 7.1 gives 7 *
// 16 + 1 + 1 = 114 and 8.0 gives 129. The sum wraps at 256, so fills are distinct just for small
// numbers such as those in the blocks column.
uint8_t fillOf(uint32_t frame, uint16_t serial)
{
    return static_cast<uint8_t>(frame * 16 + serial + 1);
}

// Splits at ':' first, then takes frame, serial and count from the first part. "9.1/2:w19:r15"
// becomes frame 9, serial 1, count 2, width 19, 15 rows and the default 3 per row. The '.' and '/'
// must be present, since the parts are indexed unchecked; an unknown option letter is ignored.
PacketSpec parseSpec(const QString& token)
{
    PacketSpec p;
    const QStringList parts = token.split(':');
    const QStringList fs = parts[0].split('.');
    const QStringList sn = fs[1].split('/');
    p.frame = fs[0].toUInt();
    p.serial = static_cast<uint16_t>(sn[0].toUInt());
    p.count = static_cast<uint16_t>(sn[1].toUInt());
    for (int i = 1; i < parts.size(); ++i) {
        const int v = parts[i].mid(1).toInt();
        switch (parts[i][0].toLatin1()) {
        case 'w': p.width = static_cast<uint8_t>(v); break;
        case 'r': p.rows = static_cast<uint16_t>(v); break;
        case 'c': p.perRow = static_cast<uint16_t>(v); break;
        case 'l': p.length = v; break;
        }
    }
    return p;
}

// Builds a full-size packet whatever the spec's length says; sequences() applies that length when
// it hands the packet over. Header fields not set here stay zero, so the position is 0,0 unless
// the caller patches it.
std::vector<uint8_t> makePacket(const PacketSpec& s)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(ZkSideScanSDK::packetSize), 0);
    packageInfo h{};
    h.dataWidth = s.width;
    h.numPerRow = s.perRow;
    h.rowNumPerPack = s.rows;
    h.packSerialNum = s.serial;
    h.packNumPerFrame = s.count;
    h.frameSerialNum = s.frame;
    h.dataHeight = 600;
    std::memcpy(bytes.data(), &h, sizeof h);
    // Fills everything behind the header, including the byte that 253 rows of 3 leave over.
    std::memset(bytes.data() + sizeof h, fillOf(s.frame, s.serial), bytes.size() - sizeof h);
    return bytes;
}

} // namespace

class TstFrameAssembler : public QObject
{
    Q_OBJECT
private slots:
    // Recordings made before a missing position was written as NaN hold 0,0 there:
    // a frame taken from such a file has no position, never a point off Africa.
    void positionOfTakenFrame_data()
    {
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<bool>("positioned");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("old recording's 0,0") << 0.0 << 0.0 << false;
        QTest::newRow("NaN, NaN") << nan << nan << false;
        // One unusable half discards the whole position: 121.5 must come out as NaN too.
        QTest::newRow("one half NaN") << 121.5 << nan << false;
        QTest::newRow("infinite") << inf << 30.0 << false;
        // A single zero coordinate is a real place; it takes both being zero to mean a missing
        // position.
        QTest::newRow("on the equator") << 10.25 << 0.0 << true;
        QTest::newRow("on the prime meridian") << 0.0 << 51.5 << true;
        QTest::newRow("survey position") << 121.4737 << 31.2304 << true;
    }
    // Sends a one-packet frame, which completes at once, with the row's position patched into its
    // header, and checks the position in the header that takeFrame hands out.
    void positionOfTakenFrame()
    {
        QFETCH(double, longitude);
        QFETCH(double, latitude);
        QFETCH(bool, positioned);
        auto packet = makePacket(parseSpec("7.0/1"));
        packageInfo h;
        std::memcpy(&h, packet.data(), sizeof h);
        h.longitude = longitude;
        h.latitude = latitude;
        std::memcpy(packet.data(), &h, sizeof h);

        FrameAssembler assembler;
        QCOMPARE(assembler.addPacket(packet.data(), packet.size()), int(FrameAssembler::FrameComplete));
        std::vector<uint8_t> data(assembler.frameBufferSize());
        packageInfo out{};
        QVERIFY(assembler.takeFrame(&out, data.data()) > 0);
        QCOMPARE(out.frameSerialNum, 7u);
        QCOMPARE(ZkSideScanSDK::hasPosition(out), positioned);
        if (positioned) {
            QCOMPARE(out.longitude, longitude);
            QCOMPARE(out.latitude, latitude);
        } else {
            QVERIFY(std::isnan(out.longitude) && std::isnan(out.latitude));
        }
    }

    void sequences_data()
    {
        QTest::addColumn<QString>("packets");
        // One addPacket result per packet: 0 while no frame is ready, 1 when one is complete, -1
        // when the packet is dropped.
        QTest::addColumn<QString>("results");
        // The frame taken after the last packet: its header's frame and packet
        // number, the data length, and per block the packet it came from ("-" zero).
        QTest::addColumn<int>("frame");
        // The header comes from the frame's packet that arrived last, not from the one with the
        // highest serial: 5.2, 5.0, 5.1 followed by 6.0 gives 1.
        QTest::addColumn<int>("headerSerial");
        // Missing packets count towards the length, which is the packet count times the block
        // length, capped at the buffer size: 300 * 759 = 227700 becomes 203200.
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("blocks");

        QTest::newRow("in order") << "7.0/3 7.1/3 7.2/3" << "0 0 1" << 7 << 2 << 3 * 759 << "7.0 7.1 7.2";
        QTest::newRow("single packet") << "4.0/1" << "1" << 4 << 0 << 759 << "4.0";
        QTest::newRow("frame 7 interrupted by frame 8")
            << "7.0/3 7.1/3 8.0/3" << "0 0 1" << 7 << 1 << 3 * 759 << "7.0 7.1 -";
        // The packet that closes frame 7 must also be stored as the start of frame 8, or block 8.0
        // would be zero here.
        QTest::newRow("frame 8 keeps its first packet")
            << "7.0/3 7.1/3 8.0/3 8.1/3 8.2/3" << "0 0 1 0 1" << 8 << 2 << 3 * 759 << "8.0 8.1 8.2";
        // Having all three packets does not complete the frame after 5.1; it takes the next frame
        // or another packet with the last serial.
        QTest::newRow("last packet first, completed by next frame")
            << "5.2/3 5.0/3 5.1/3 6.0/3" << "0 0 0 1" << 5 << 1 << 3 * 759 << "5.0 5.1 5.2";
        QTest::newRow("last packet first, completed by its repeat")
            << "5.2/3 5.0/3 5.1/3 5.2/3" << "0 0 0 1" << 5 << 2 << 3 * 759 << "5.0 5.1 5.2";
        QTest::newRow("width 5 dropped, frame unaffected")
            << "7.0/3 7.1/3 7.2/3:w5 7.2/3" << "0 0 -1 1" << 7 << 2 << 3 * 759 << "7.0 7.1 7.2";
        // 16 bytes per sample: 15 rows of 3 samples = 720 bytes a packet.
        QTest::newRow("width 19")
            << "9.0/2:w19:r15 9.1/2:w19:r15" << "0 1" << 9 << 1 << 2 * 720 << "9.0 9.1";
        // Block 266 ends at 267 * 759 = 202653, within the 203200 bytes of the buffer.
        QTest::newRow("last block inside the buffer")
            << "7.266/300 8.0/1" << "0 1" << 7 << 266 << 200 * 1016 << "";
        // Block 267 still starts inside the buffer, at 202653, but would end at 203412. With no
        // frame stored, takeFrame returns length 0 and a header with zero frame and packet
        // numbers.
        QTest::newRow("offset beyond the buffer") << "7.267/300" << "-1" << 0 << 0 << 0 << "";
        // Zero samples per row keep the data length at 0, so the row limit is tested apart from
        // the packet size.
        QTest::newRow("3000 rows accepted") << "3.0/1:r3000:c0" << "1" << 3 << 0 << 0 << "";
        // The dropped packet must not disturb frame 3, which can still be taken.
        QTest::newRow("more than 3000 rows dropped")
            << "3.0/1 4.0/1:r3001:c0" << "1 -1" << 3 << 0 << 759 << "3.0";
        // 254 * 3 = 762 bytes, two more than a packet carries.
        QTest::newRow("data longer than the packet") << "7.0/1:r254" << "-1" << 0 << 0 << 0 << "";
        QTest::newRow("short packet") << "7.0/1:l200" << "-1" << 0 << 0 << 0 << "";
        // 380 rows of one two-byte sample are exactly 760 bytes.
        QTest::newRow("payload exactly in the packet") << "7.0/1:r380:c1:w1" << "1" << 7 << 0 << 760 << "7.0";
    }

    // Feeds a row's packets to one assembler in order, since each result depends on those before
    // it, then takes the frame once at the end and compares it block by block.
    void sequences()
    {
        QFETCH(QString, packets);
        QFETCH(QString, results);
        QFETCH(int, frame);
        QFETCH(int, headerSerial);
        QFETCH(int, bytes);
        QFETCH(QString, blocks);

        FrameAssembler assembler;
        QCOMPARE(assembler.frameBufferSize(), size_t(200 * 1016));
        const QStringList tokens = packets.split(' ');
        const QStringList expected = results.split(' ');
        // Guards the indexing of expected below.
        QCOMPARE(tokens.size(), expected.size());
        for (int i = 0; i < tokens.size(); ++i) {
            const PacketSpec spec = parseSpec(tokens[i]);
            const auto packet = makePacket(spec);
            const size_t length = spec.length < 0 ? packet.size() : size_t(spec.length);
            QCOMPARE(assembler.addPacket(packet.data(), length), expected[i].toInt());
        }

        // 0xEE is neither zero nor a fill expected in the tables, so a missing block passes only
        // if takeFrame really writes zeros there.
        std::vector<uint8_t> data(assembler.frameBufferSize(), 0xEE);
        packageInfo header;
        std::memset(&header, 0xEE, sizeof header);
        const size_t n = assembler.takeFrame(&header, data.data());
        QCOMPARE(int(n), bytes);
        QCOMPARE(int(header.frameSerialNum), frame);
        QCOMPARE(int(header.packSerialNum), headerSerial);
        // Nothing beyond the frame's length is written.
        if (n < data.size())
            QCOMPARE(data[n], uint8_t(0xEE));

        if (!blocks.isEmpty()) {
            const QStringList want = blocks.split(' ');
            // Assumes equal blocks: 2277 bytes over three names give 759 each.
            const size_t blockLength = n / size_t(want.size());
            for (int b = 0; b < want.size(); ++b) {
                uint8_t fill = 0;
                if (want[b] != "-") {
                    const QStringList fs = want[b].split('.');
                    fill = fillOf(fs[0].toUInt(), static_cast<uint16_t>(fs[1].toUInt()));
                }
                const uint8_t* block = data.data() + size_t(b) * blockLength;
                for (size_t k = 0; k < blockLength; ++k) {
                    if (block[k] != fill)
                        QFAIL(qPrintable(QStringLiteral("block %1 byte %2: %3, expected %4")
                                             .arg(b).arg(k).arg(block[k]).arg(fill)));
                }
            }
        }

        // Taking again hands out the same frame.
        std::vector<uint8_t> again(assembler.frameBufferSize(), 0xEE);
        packageInfo header2;
        QCOMPARE(assembler.takeFrame(&header2, again.data()), n);
        // Comparing bytes also works for the NaN position these 0,0 packets end up with, which
        // would never equal itself as a number.
        QVERIFY(std::memcmp(&header, &header2, sizeof header) == 0);
        QVERIFY(std::equal(data.begin(), data.begin() + long(n), again.begin()));
    }
};

QTEST_APPLESS_MAIN(TstFrameAssembler)
#include "tst_frameassembler.moc"
