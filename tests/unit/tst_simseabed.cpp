// ctest-link: oq_sonar_sim
// The simulator's seabed picture and its request framing, without sockets.

#include "SimCommandParser.h"
#include "SimSeabed.h"

#include <QImage>
#include <QtTest>
#include <numeric>

namespace {

// Mean of one channel over rows [from, to) of `pings` pings.
double meanLevel(const sim::SonarSettings& s, int channel, double from, double to, uint32_t pings = 40)
{
    // Samples lie interleaved, three bytes to a row: channel c of row r is at r * 3 + c, so 800
    // rows need 2400 bytes.
    const uint32_t rows = 800;
    std::vector<uint8_t> buf(rows * 3);
    const sim::SimSeabed seabed;
    double sum = 0;
    int n = 0;
    for (uint32_t p = 0; p < pings; ++p) {
        seabed.renderPing(1000 + p * 7, s, rows, buf.data());
        // The fractions are cut down to whole rows: 0.3 to 1.0 covers rows 240 to 799, or 560
        // samples a ping and 22400 over the default 40 pings.
        for (uint32_t r = uint32_t(from * rows); r < uint32_t(to * rows); ++r, ++n)
            sum += buf[r * 3 + uint32_t(channel)];
    }
    // A range too narrow to hold a row leaves n at 0 and the result NaN, which fails whatever
    // comparison the caller makes.
    return sum / n;
}

} // namespace

// Renders pings straight into byte buffers and checks their brightness by region, then feeds raw
// bytes to the request parser and checks what comes out. The seabed tests measure levels through
// meanLevel, or build a whole image and measure that. Expected positions come from
// SimSeabed::altitudeAt, so the dark and bright zones follow the simulated bottom instead of fixed
// rows. The tests share no state and can run in any order.
class TestSimSeabed : public QObject
{
    Q_OBJECT

private slots:
    void deterministic()
    {
        sim::SonarSettings s;
        std::vector<uint8_t> a(2000 * 3), b(2000 * 3);
        // A new SimSeabed for each call shows that the picture depends on the ping number and
        // settings, not on what an instance rendered before.
        sim::SimSeabed().renderPing(123, s, 2000, a.data());
        sim::SimSeabed().renderPing(123, s, 2000, b.data());
        QVERIFY(a == b);
        // The next ping must differ, or a renderer that ignores the ping number would pass the
        // check above.
        sim::SimSeabed().renderPing(124, s, 2000, b.data());
        QVERIFY(a != b);
    }

    void waterColumnAndFirstReturn()
    {
        sim::SonarSettings s;
        s.range = 50;
        // meanLevel starts at ping 1000, and with one ping that is the whole sample, so the
        // altitude has to be taken at the same ping.
        const double alt = sim::SimSeabed::altitudeAt(1000 * sim::SimSeabed::kPingSpacing, s.range);
        const double altRow = alt / s.range;
        QVERIFY(meanLevel(s, 0, 0.0, altRow * 0.8, 1) < 20);                 // dark water
        // The window of 0.004 is 3.2 of the 800 rows, so it holds at least three rows wherever the
        // bottom falls.
        QVERIFY(meanLevel(s, 2, altRow, altRow + 0.004, 1) > 150);           // bright bottom below
        QVERIFY(meanLevel(s, 1, altRow * 1.3, 1.0, 1) > 40);                  // seabed visible
    }

    void settingsChangeIntensity_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("brighter");
        QTest::newRow("brightness 16") << "brightness" << 0.3 << 1.0 << true;
        QTest::newRow("brightness 0") << "brightness0" << 0.3 << 1.0 << false;
        QTest::newRow("power 10") << "power" << 0.3 << 1.0 << false;
        // Measured from row 560 of 800 on, so the near rows do not dilute the change.
        QTest::newRow("TVG A 2, far range") << "tvgA" << 0.7 << 1.0 << true;
        QTest::newRow("TVG C -12 dB") << "tvgC" << 0.3 << 1.0 << false;
        QTest::newRow("dynamic improvement") << "dyn" << 0.3 << 1.0 << true;
    }

    void settingsChangeIntensity()
    {
        QFETCH(QString, field);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(bool, brighter);
        sim::SonarSettings base;
        // One field differs from the defaults. A field name that matches none of the lines below
        // leaves both means equal, and the check fails in either direction.
        sim::SonarSettings s = base;
        if (field == "brightness") s.brightness = 16;
        if (field == "brightness0") s.brightness = 0;
        if (field == "power") s.power = 10;
        if (field == "tvgA") s.tvgA = 2.0f;
        if (field == "tvgC") s.tvgC = -12.0f;
        if (field == "dyn") s.dynImprove = 1;
        const double before = meanLevel(base, 1, from, to), after = meanLevel(s, 1, from, to);
        // The change must exceed a tenth: from a mean of 100, brighter means above 110 and darker
        // means below 90.
        QVERIFY2(brighter ? after > before * 1.1 : after < before * 0.9,
                 qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    }

    // A picture to look at: port flipped to the left, starboard right, downscan at
    // the far right, one line per ping.
    void preview()
    {
        const uint32_t rows = 700, pings = 900;
        sim::SonarSettings s;
        s.range = 50;
        // The width is 1400 + 8 + 350 = 1758: port in columns 0 to 699, starboard in 700 to 1399,
        // a gap of 8, downscan from 1408.
        QImage img(int(rows * 2 + 8 + rows / 2), int(pings), QImage::Format_Grayscale8);
        // QImage does not clear its memory, and the gap columns are not written below.
        img.fill(0);
        std::vector<uint8_t> buf(rows * 3);
        const sim::SimSeabed seabed;
        for (uint32_t p = 0; p < pings; ++p) {
            seabed.renderPing(p, s, rows, buf.data());
            uchar* line = img.scanLine(int(pings - 1 - p));
            for (uint32_t r = 0; r < rows; ++r) {
                // Port runs backwards: its row 0 lands in column 699 beside starboard's row 0 in
                // column 700, which puts the track in the middle.
                line[rows - 1 - r] = buf[r * 3];
                line[rows + r] = buf[r * 3 + 1];
                if (r % 2 == 0)
                    line[rows * 2 + 8 + r / 2] = buf[r * 3 + 2];
            }
        }
        const QString path = QDir(QString::fromLocal8Bit(qgetenv("OQ_BINARY_DIR"))).filePath("sonar-sim-preview.png");
        QVERIFY(img.save(path));
        // The loaded file may come back in another pixel format, so it is converted before the
        // comparison.
        QCOMPARE(QImage(path).convertToFormat(QImage::Format_Grayscale8), img);

        // The picture shows what the pings hold where they belong: on both sides
        // of the track dark water down to each ping's altitude, seabed beyond it,
        // and the bright bottom in the downscan strip.
        double water = 0, ground = 0, bottom = 0;
        long long nWater = 0, nGround = 0, nBottom = 0;
        for (uint32_t p = 0; p < pings; ++p) {
            const uchar* line = img.constScanLine(int(pings - 1 - p));
            // The altitude in image rows. At altitude 10 and range 50 this is 140: rows below 112
            // count as water, rows above 182 as ground, and the band between them is left out.
            const double altRow = sim::SimSeabed::altitudeAt(p * sim::SimSeabed::kPingSpacing, s.range) / s.range * rows;
            for (uint32_t r = 0; r < rows; ++r) {
                const double port = line[rows - 1 - r];
                const double star = line[rows + r];
                if (r < altRow * 0.8) {
                    water += port + star;
                    nWater += 2;
                } else if (r > altRow * 1.3) {
                    ground += port + star;
                    nGround += 2;
                }
                // Odd rows have no downscan column, so the three rows from the bottom on give one
                // or two samples a ping.
                if (r % 2 == 0 && r >= altRow && r < altRow + 3)
                    bottom += line[rows * 2 + 8 + r / 2], ++nBottom;
            }
        }
        QVERIFY(nWater > 0 && nGround > 0 && nBottom > 0);
        QVERIFY2(water / nWater < 20, qPrintable(QString::number(water / nWater)));
        QVERIFY2(ground / nGround > 40, qPrintable(QString::number(ground / nGround)));
        QVERIFY2(bottom / nBottom > 150, qPrintable(QString::number(bottom / nBottom)));
    }

    void requestFraming_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<int>>("codes");        // -1 unknown code, -2 bad firmware head
        QTest::addColumn<int>("skipped");
        using C = QList<QByteArray>;
        // Builds a firmware request: code 165, a 4-byte total and a 2-byte index in the host's
        // byte order, then n filler bytes.
        auto fw = [](quint32 total, quint16 index, int n) {
            QByteArray a("CMD\xA5", 4);
            a += QByteArray(reinterpret_cast<const char*>(&total), 4) + QByteArray(reinterpret_cast<const char*>(&index), 2);
            return a + QByteArray(n, 'x');
        };
        // The literal is split because a hex escape takes in every hex digit that follows, and the
        // C of CMD is one. The length is 5 + 4 = 9 bytes.
        QTest::newRow("two requests in one chunk") << C{QByteArray("CMD\x06\x01" "CMD\x19", 9)} << QList<int>{6, 25} << 0;
        // Explicit lengths keep the zero bytes, which would otherwise end the string.
        QTest::newRow("split everywhere") << C{"C", "M", QByteArray("D\x09\x00", 3), QByteArray("\x00\x48", 2), "B"} << QList<int>{9} << 0;
        QTest::newRow("garbage first") << C{QByteArray("xxCMD\x1F", 6)} << QList<int>{31} << 2;
        QTest::newRow("unknown code") << C{QByteArray("CMD\x63" "CMD\x1E", 8)} << QList<int>{-1, 30} << 0;
        // The firmware rows fit packets of 768 bytes: a total of 769 leaves one byte for index 1,
        // while 768 leaves nothing for it.
        QTest::newRow("last firmware packet") << C{fw(769, 1, 1)} << QList<int>{165} << 0;
        QTest::newRow("firmware index past the end") << C{fw(768, 1, 0) + QByteArray("CMD\x1F", 4)} << QList<int>{-2, 31} << 0;
        QTest::newRow("firmware total too large") << C{fw(0xA00000, 0, 0)} << QList<int>{-2} << 0;
        // An unfinished request yields nothing, and its bytes do not count as skipped.
        QTest::newRow("incomplete") << C{QByteArray("CMD\x17\x00\x00", 6)} << QList<int>{} << 0;
    }

    void requestFraming()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<int>, codes);
        QFETCH(int, skipped);
        sim::SimCommandParser parser;
        QList<int> got;
        for (const QByteArray& c : chunks) {
            parser.feed(reinterpret_cast<const uint8_t*>(c.constData()), size_t(c.size()));
            sim::SimRequest r;
            // The parser is drained after each chunk, since one chunk may complete several
            // requests or none.
            while (parser.next(r))
                got << (r.kind == sim::SimRequest::UnknownCode ? -1
                        : r.kind == sim::SimRequest::BadFirmwareHead ? -2 : int(r.code));
        }
        QCOMPARE(got, codes);
        QCOMPARE(int(parser.skippedBytes()), skipped);
    }
};

QTEST_GUILESS_MAIN(TestSimSeabed)
#include "tst_simseabed.moc"
