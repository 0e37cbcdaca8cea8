// The packet header's byte layout: every field at its wire offset.
#include "sdk/packageInfo.h"

#include <QtTest>
#include <cstring>

using ZkSideScanSDK::packageInfo;

// Fills a header record with known values, reinterprets it as raw bytes and compares slices of
// those bytes with expected ones, so a moved, resized or reordered field fails on its own named
// row. The layout data function lists offset and bytes per field, and the layout test rebuilds the
// same record for each row. The remaining tests check how a device name is cut out of its fixed
// field, which size each sample width code gives, and that the record can be looked up as a Qt
// meta type.
class TstPackageInfo : public QObject
{
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void deviceNameUnterminated();
    void widthCodes();
    void metaType();
};

namespace {

// Fills every field with a distinct value and returns its wire image.
packageInfo distinctRecord()
{
    packageInfo p;
    // Bytes that no assignment below touches stay 0xEE, which is what the row for offset 255 looks
    // for.
    std::memset(&p, 0xEE, sizeof p);
    p.packType = 0x11;
    p.dataWidth = 0x12;
    // The two bytes of a multi-byte value differ, so a swapped byte order shows up as well as a
    // wrong offset.
    p.numPerRow = 0x2122;
    p.numPerCol = 0x2324;
    p.rowNumPerPack = 0x2526;
    p.rowSerialNum = 0x2728;
    p.packSerialNum = 0x292A;
    p.packNumPerFrame = 0x2B2C;
    p.frameSerialNum = 0x31323334;
    // Copies 15 characters without the literal's terminating zero, so the name fills its field
    // completely.
    std::memcpy(p.deviceName, "ABCDEFGHIJKLMNO", 15);
    p.acousticVelocity = 1500.25f;
    p.dataHeight = 0x41424344;
    p.maxDist = 150.5f;
    p.distReso = 0.075f;
    p.longitude = 121.123456789;
    p.latitude = -31.987654321;
    p.yaw = 1.5f;
    p.pitch = -2.5f;
    p.roll = 3.25f;
    p.speed = 2.75f;
    p.direction = 271.5f;
    p.workCycle = 0.2f;
    p.power = 0x51;
    p.sigModel = 0x52;
    p.tvgSet = 0x53;
    p.TVGA = 10.5f;
    p.TVGB = 20.25f;
    p.TVGC = -30.125f;
    p.brightness = 0x54;
    p.dynImprove = 0x55;
    p.press = 1234.5f;
    p.chirpPulstT = 0x61626364;
    return p;
}

// Takes the value by copy, so fields at odd offsets can be passed without binding a reference to
// them. The length of the result follows T, so a float literal needs its f suffix to give 4 bytes
// instead of 8.
template <typename T>
QByteArray le(T v)
{
    QByteArray b(sizeof v, 0);
    std::memcpy(b.data(), &v, sizeof v);   // little-endian host
    return b;
}

} // namespace

void TstPackageInfo::layout_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    const packageInfo p = distinctRecord();
    QTest::newRow("packType") << 0 << le(p.packType);
    QTest::newRow("dataWidth") << 1 << le(p.dataWidth);
    // Spelled out by hand instead of through le(): 0x2122 must lie on the wire with its low byte
    // 0x22 first.
    QTest::newRow("numPerRow") << 8 << QByteArray("\x22\x21", 2);
    QTest::newRow("numPerCol") << 10 << le(p.numPerCol);
    QTest::newRow("rowNumPerPack") << 12 << le(p.rowNumPerPack);
    QTest::newRow("rowSerialNum") << 14 << le(p.rowSerialNum);
    QTest::newRow("packSerialNum") << 16 << le(p.packSerialNum);
    QTest::newRow("packNumPerFrame") << 18 << le(p.packNumPerFrame);
    QTest::newRow("frameSerialNum") << 20 << QByteArray("\x34\x33\x32\x31", 4);
    QTest::newRow("deviceName") << 32 << QByteArray("ABCDEFGHIJKLMNO");
    QTest::newRow("acousticVelocity") << 48 << le(1500.25f);
    QTest::newRow("dataHeight") << 52 << le(p.dataHeight);
    QTest::newRow("maxDist") << 56 << le(150.5f);
    QTest::newRow("distReso") << 60 << le(0.075f);
    QTest::newRow("longitude") << 72 << le(121.123456789);
    QTest::newRow("latitude") << 80 << le(-31.987654321);
    QTest::newRow("yaw") << 88 << le(1.5f);
    QTest::newRow("pitch") << 92 << le(-2.5f);
    QTest::newRow("roll") << 96 << le(3.25f);
    QTest::newRow("speed") << 100 << le(2.75f);
    QTest::newRow("direction") << 104 << le(271.5f);
    // 109 is not a multiple of 4, so this row holds only while the struct is packed; natural
    // alignment would push the float to 112.
    QTest::newRow("workCycle") << 109 << le(0.2f);
    QTest::newRow("power") << 113 << le(p.power);
    QTest::newRow("sigModel") << 114 << le(p.sigModel);
    QTest::newRow("tvgSet") << 115 << le(p.tvgSet);
    QTest::newRow("TVGA") << 121 << le(10.5f);
    QTest::newRow("TVGB") << 125 << le(20.25f);
    QTest::newRow("TVGC") << 129 << le(-30.125f);
    QTest::newRow("brightness") << 133 << le(p.brightness);
    QTest::newRow("dynImprove") << 134 << le(p.dynImprove);
    QTest::newRow("press") << 136 << le(1234.5f);
    QTest::newRow("chirpPulstT") << 172 << QByteArray("\x64\x63\x62\x61", 4);
    // Reserved areas keep what they were given.
    QTest::newRow("reserve9 end") << 255 << QByteArray("\xEE", 1);
}

void TstPackageInfo::layout()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    const packageInfo p = distinctRecord();
    // Checked first because the offsets of the rows mean something only within a record of exactly
    // 256 bytes.
    QCOMPARE(int(sizeof p), 256);
    const QByteArray wire(reinterpret_cast<const char*>(&p), sizeof p);
    QCOMPARE(wire.mid(offset, bytes.size()), bytes);
}

void TstPackageInfo::deviceNameUnterminated()
{
    packageInfo p;
    std::memset(&p, 0, sizeof p);
    std::memcpy(p.deviceName, "SSS-900-ABCDEFG", 15);
    // With no zero inside the 15 bytes, a reader that looks for a terminator would run on into
    // this X.
    p.reserve3 = 'X';   // the byte after the name is not part of it
    const QByteArray wire(reinterpret_cast<const char*>(&p), sizeof p);
    QCOMPARE(wire.mid(32, 15), QByteArray("SSS-900-ABCDEFG"));
    QCOMPARE(ZkSideScanSDK::deviceNameOf(p), QByteArray("SSS-900-ABCDEFG"));
    // A shorter name ends at its first zero byte, so the padding must not appear in the result.
    std::memcpy(p.deviceName, "abc\0\0\0\0\0\0\0\0\0\0\0\0", 15);
    QCOMPARE(ZkSideScanSDK::deviceNameOf(p), QByteArray("abc"));
}

void TstPackageInfo::widthCodes()
{
    // Pairs of width code and bytes per sample, for example code 17 gives 4. Codes that are not
    // listed must give 0.
    const int expected[][2] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {16, 2}, {17, 4}, {18, 8},
                               {19, 16}, {48, 2}, {49, 4}, {50, 8}};
    int known = 0;
    for (int code = 0; code < 256; ++code) {
        const int b = ZkSideScanSDK::bytesPerSample(uint8_t(code));
        int want = 0;
        for (const auto& e : expected)
            if (e[0] == code)
                want = e[1];
        QCOMPARE(b, want);
        known += b ? 1 : 0;
    }
    QCOMPARE(known, 11);
    QCOMPARE(ZkSideScanSDK::packetSize, 1016);
}

void TstPackageInfo::metaType()
{
    // Registration has to come first, since the lookup below goes by the name string, written
    // without the namespace.
    ZkSideScanSDK::registerPackageInfoMetaType();
    const QMetaType t = QMetaType::fromName("packageInfo");
    QVERIFY(t.isValid());
    QCOMPARE(t.sizeOf(), 256);
}

QTEST_GUILESS_MAIN(TstPackageInfo)
#include "tst_packageinfo.moc"
