// ctest-link: oq_sidescan_cli
// sidescan-cli convert, info and render on recordings made in code and on the
// real XTF files; bad input gives a non-zero exit and a one-line reason.
#include "DbFixture.h"
#include "CliRun.h"
#include "TestSupport.h"
#include "showClass/ColorTable.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds small DB recordings, runs convert, info and render on them and compares the "key: value"
// lines and the image that come out. One recording is made before the tests and shared by them,
// with a known number of defects that info has to count. The conversion test writes an XTF file
// beside it and reads that back with info, so both formats are held to the same figures. Real XTF
// files are checked too where they are available.
QString lineOf(const QString& text, const QString& key)
{
    // Matching from the start of the line keeps "frames" from finding "incomplete frames". The two
    // extra characters skipped are the colon and the space.
    for (const QString& l : text.split('\n'))
        if (l.startsWith(key + ": "))
            return l.mid(key.size() + 2);
    // A key that is not there gives a null string, which compares equal to "". realFiles() uses
    // this for lines that must not be shown.
    return QString();
}

// What info says of the fixture's first and last time and position, and of
// the frames that have none.
void checkTimesAndPositions(const QString& out, const QString& positionNote, const QString& timeNote)
{
    // Frames 1 and 2 have no position, so the first is that of frame 3. The longitude grows by
    // 0.00001 a frame: 0.00003 at frame 3 and 0.0002 at frame 20. A failed comparison leaves only
    // this helper; the caller runs on, though the test counts as failed.
    QCOMPARE(lineOf(out, "first position"), QString("30.0000000, 120.0000300"));
    QCOMPARE(lineOf(out, "last position"), QString("30.0000000, 120.0002000"));
    QCOMPARE(lineOf(out, "pings without position"), QString("2") + positionNote);
    // Frame 3 is stamped 3 x 0.1 s after 10:30:00 and frame 20 is 20 x 0.1 s after it, hence .300
    // and 02.000.
    QCOMPARE(lineOf(out, "first ping time"), QString("2026-12-09 10:30:00.300 UTC"));
    QCOMPARE(lineOf(out, "last ping time"), QString("2026-12-09 10:30:02.000 UTC"));
    QCOMPARE(lineOf(out, "pings without time"), QString("2") + timeNote);
}

} // namespace

class TestSidescanCliFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set once in initTestCase(). The tests only read this recording, so they do not depend on
    // each other's order.
    QString m_db;

private slots:
    void initTestCase()
    {
        // The packet size is a shared variable that can change, so it is set before any frame is
        // built.
        ZkSideScanSDK::packetSize = ZkSideScanSDK::kDefaultPacketSize;
        QVERIFY(m_dir.isValid());
        // 20 frames one packet short of complete in the middle, then a partial packet;
        // the first two recorded before a fix and before reception was stamped, the
        // others 0.1 s apart from 2026-12-09 10:30:00 UTC.
        QByteArray bytes;
        for (uint32_t n = 1; n <= 20; ++n) {
            DbFixture::Frame f;
            f.number = n;
            f.positioned = n > 2;
            // Microseconds since 1970, so 100000 is a tenth of a second; 0 stands for a frame
            // whose reception was not stamped.
            f.receptionUs = n > 2 ? 1796812200000000 + int64_t(n) * 100000 : 0;
            bytes += DbFixture::frame(f, n == 7);
        }
        // One packet of its own with its second byte overwritten; info must count it as bad and
        // not as a 21st frame.
        QByteArray bad = DbFixture::packet(DbFixture::Frame(), 0);
        bad[1] = char(7);
        // 100 bytes are less than a packet, so they must come out as ignored trailing bytes.
        bytes += bad + QByteArray(100, '\0');
        m_db = m_dir.filePath("line7.DB");
        QVERIFY(DbFixture::writeFile(m_db, bytes));
    }

    void infoOnDb()
    {
        const CliRun r = runCli({"info", m_db});
        QCOMPARE(r.rc, 0);
        QCOMPARE(lineOf(r.out, "format"), QString("DB"));
        QCOMPARE(lineOf(r.out, "device"), QString("OQ-TEST"));
        QCOMPARE(lineOf(r.out, "frames"), QString("20"));   // frame 7 is completed by frame 8
        QCOMPARE(lineOf(r.out, "channels"), QString("3"));
        QCOMPARE(lineOf(r.out, "samples per channel"), QString("600"));
        QCOMPARE(lineOf(r.out, "range (m)"), QString("30"));
        QCOMPARE(lineOf(r.out, "bad packets"), QString("1"));
        QCOMPARE(lineOf(r.out, "incomplete frames"), QString("1"));
        QCOMPARE(lineOf(r.out, "trailing bytes ignored"), QString("100"));
        // Only the sign is checked here; infoTrackLengthWithoutSpike() checks the figure.
        QVERIFY(lineOf(r.out, "track length (m)").toDouble() > 0.0);
        checkTimesAndPositions(r.out, QString(), QString());
    }

    // A GPS spike (one frame 96 m off the line) is left out of the track length
    // as the products leave it out, not run to and back; a pause of a minute
    // (a gap) adds nothing, the line on both sides of it does.
    void infoTrackLengthWithoutSpike()
    {
        QByteArray bytes;
        for (uint32_t n = 1; n <= 20; ++n) {
            DbFixture::Frame f;
            f.number = n;
            // Frames 16 to 20 are stamped 60 s later, which makes the pause between frames 15 and
            // 16.
            f.receptionUs = 1796812200000000 + int64_t(n) * 100000 + (n > 15 ? 60000000 : 0);
            QByteArray frame = DbFixture::frame(f);
            if (n == 10) {
                // Each packet of the frame carries its own copy of the position, so all of them
                // are moved; otherwise the packets of one frame would disagree.
                for (int at = 0; at < frame.size(); at += int(ZkSideScanSDK::packetSize)) {
                    double longitude = 0.0;
                    // Copied byte by byte because a double at this offset in a byte array need not
                    // be aligned.
                    memcpy(&longitude, frame.constData() + at + 72, sizeof longitude);
                    // At 30 degrees north 0.001 degrees of longitude is about 111.3 km x 0.001 x
                    // 0.866, or 96 m.
                    longitude += 0.001;
                    memcpy(frame.data() + at + 72, &longitude, sizeof longitude);
                }
            }
            bytes += frame;
        }
        const QString db = m_dir.filePath("spike.DB");
        QVERIFY(DbFixture::writeFile(db, bytes));
        const CliRun r = runCli({"info", db});
        QCOMPARE(r.rc, 0);
        // 14 + 4 steps of 1e-5 degrees of longitude at 30 degrees north: 17.4 m.
        const double length = lineOf(r.out, "track length (m)").toDouble();
        // A step is about 0.96 m and 18 of them count, with frame 9 joined to frame 11 across the
        // spike. Counting the pause as well would give 18.3 m, and leaving out both steps at the
        // spike 15.4 m; both fall outside the limits.
        QVERIFY2(length > 17.0 && length < 17.8, qPrintable(r.out));
        // The space after the 1 keeps 10 or more rejected fixes from passing.
        QVERIFY2(lineOf(r.out, "GPS fixes rejected").startsWith("1 "), qPrintable(r.out));
    }

    void convertThenInfo()
    {
        const CliRun c = runCli({"convert", m_db});
        QCOMPARE(c.rc, 0);
        // No output name was given, so the result is expected beside the input with the suffix
        // changed.
        const QString xtf = m_dir.filePath("line7.xtf");
        QVERIFY(c.out.contains(xtf));
        const CliRun r = runCli({"info", xtf});
        QCOMPARE(r.rc, 0);
        QCOMPARE(lineOf(r.out, "format"), QString("XTF"));
        QCOMPARE(lineOf(r.out, "frames"), QString("20"));
        QCOMPARE(lineOf(r.out, "device"), QString("OQ-TEST"));
        QCOMPARE(lineOf(r.out, "other records"), QString("0"));
        QCOMPARE(lineOf(r.out, "channels"), QString("3"));
        // XTF has no way here to leave a value out: unknown coordinates and times are stored as 0,
        // and info must say so instead of taking them for real ones.
        checkTimesAndPositions(r.out, " (coordinates left 0)", " (time fields left 0)");

        // Port and starboard only: the same pings, two channels.
        QCOMPARE(runCli({"convert", "--sidescan-only", m_db}).rc, 0);
        // The second conversion wrote to the same path. Two channels instead of three show that
        // the earlier file was replaced.
        const CliRun s = runCli({"info", xtf});
        QCOMPARE(s.rc, 0);
        QCOMPARE(lineOf(s.out, "frames"), QString("20"));
        QCOMPARE(lineOf(s.out, "channels"), QString("2"));
        checkTimesAndPositions(s.out, " (coordinates left 0)", " (time fields left 0)");
    }

    void realFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("rc");
        QTest::addColumn<QString>("frames");
        QTest::addColumn<QString>("duration");   // "" when not shown
        QTest::addColumn<QString>("period");
        // Its pings say 0.040 s per ping (18.4 s in all); their times span 52.2 s,
        // 0.110 s apart.
        QTest::newRow("wreck") << "scotsman-iver2.xtf" << 0 << "461" << "52.2 (first to last ping time)"
                               << "0.110 (median gap between ping times)";
        // This file has no sidescan pings to show, so info ends with 1 and prints neither duration
        // nor period.
        QTest::newRow("multibeam") << "R2Testing-0001.xtf" << 1 << "0" << "" << "";
    }
    void realFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, rc);
        QFETCH(QString, frames);
        const QString path = TestSupport::sharedDataDir() + "/xtf/" + file;
        if (!QFile::exists(path))
            QSKIP("shared XTF data not available");
        const CliRun r = runCli({"info", path});
        QCOMPARE(r.rc, rc);
        QCOMPARE(lineOf(r.out, "frames"), frames);
        QFETCH(QString, duration);
        QFETCH(QString, period);
        QCOMPARE(lineOf(r.out, "duration (s)"), duration);
        QCOMPARE(lineOf(r.out, "ping period (s)"), period);
        if (rc)
            QVERIFY(r.err.contains("nothing to show"));
    }

    void render_data()
    {
        QTest::addColumn<bool>("downscan");
        QTest::newRow("sidescan") << false;
        QTest::newRow("downscan") << true;
    }
    void render()
    {
        QFETCH(bool, downscan);
        // Each row has its own file, so an image left by the first cannot pass for that of the
        // second.
        const QString png = m_dir.filePath(downscan ? "down.png" : "side.png");
        QStringList args{"render", m_db, "--out", png, "--width", "320", "--height", "200", "--palette", "3"};
        if (downscan)
            args << "--downscan";
        const CliRun r = runCli(args);
        QVERIFY2(r.rc == 0, qPrintable(r.err));
        QImage img(png);
        QCOMPARE(img.size(), QSize(320, 200));
        // With this format each pixel byte is an index into the color table, which is what lets
        // the loop below read levels straight from the scan lines.
        QCOMPARE(img.format(), QImage::Format_Indexed8);
        QCOMPARE(img.colorTable(), ColorTable::table(3));
        // The recording is drawn, not just a black image of the right size.
        int drawn = 0;
        QSet<int> levels;
        for (int y = 0; y < img.height(); ++y) {
            const uchar* line = img.constScanLine(y);
            for (int x = 0; x < img.width(); ++x) {
                // The comparison adds 1 for each pixel whose index is not 0.
                drawn += line[x] != 0;
                levels.insert(line[x]);
            }
        }
        // A tenth of 320 x 200 is 6400 pixels. The count alone would accept one flat color, so the
        // number of different levels is checked as well.
        QVERIFY2(drawn > img.width() * img.height() / 10, qPrintable(QString::number(drawn)));
        QVERIFY2(levels.size() > 8, qPrintable(QString::number(levels.size())));
    }

    void badInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        QTest::newRow("convert nothing") << QStringList{"convert"} << "no DB file given";
        QTest::newRow("convert not DB") << QStringList{"convert", "x.xtf"} << "not a DB file";
        QTest::newRow("convert missing") << QStringList{"convert", "/nonexistent/x.DB"} << "打开文件失败";
        QTest::newRow("info two files") << QStringList{"info", "a.DB", "b.DB"} << "exactly one FILE";
        QTest::newRow("info suffix") << QStringList{"info", "x.dat"} << "suffix must be DB or XTF";
        // The reason looked for is the path itself: the message has to name the file.
        QTest::newRow("info missing") << QStringList{"info", "/nonexistent/x.DB"} << "/nonexistent/x.DB";
        QTest::newRow("render no out") << QStringList{"render", "x.DB"} << "--out IMAGE.png is required";
        QTest::newRow("render palette") << QStringList{"render", "x.DB", "--out", "a.png", "--palette", "9"}
                                        << "--palette must be 0 to 7";
        // "nan" parses as a number and fails no simple comparison with a limit, so it needs to be
        // refused explicitly.
        QTest::newRow("render gamma") << QStringList{"render", "x.DB", "--out", "a.png", "--gamma", "nan"}
                                      << "--gamma must be";
        QTest::newRow("render width") << QStringList{"render", "x.DB", "--out", "a.png", "--width", "0"}
                                      << "--width must be";
        QTest::newRow("render option") << QStringList{"render", "x.DB", "--out", "a.png", "--fast"}
                                       << "unknown option --fast";
        QTest::newRow("render missing") << QStringList{"render", "/nonexistent/x.DB", "--out", "a.png"}
                                        << "打开文件失败";
    }
    void badInput()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        const CliRun r = runCli(args);
        // The rows mix bad arguments with files that cannot be read, which have different codes,
        // so any non-zero code will do here.
        QVERIFY(r.rc != 0);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QCOMPARE(r.err.count('\n'), 1);
    }
};

// Runs with a core application only, so no display is needed even though images are drawn. The moc
// file is included below because the class with Q_OBJECT is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestSidescanCliFiles)
#include "tst_sidescancli_files.moc"
