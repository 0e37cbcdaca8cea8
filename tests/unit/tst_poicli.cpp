// ctest-link: oq_sidescan_cli
// sidescan-cli poi: table and CSV listing, PNG thumbnails through a palette, and a
// damaged file listed up to the damage with a non-zero exit.
#include "CliRun.h"
#include "showClass/PoiFile.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Records differ only in id and image size, so an expected CSV row can be written by hand. A size
// of 0x0 gives an empty image, the case of a POI without a thumbnail.
PoiRecord poi(int id, int w, int h)
{
    PoiRecord p;
    p.id = id;
    p.latitude = 30.1234567;
    p.longitude = 114.7654321;
    p.acrossTrack = -12.25;
    p.pathOffset = 830.5;
    p.imageWidth = w;
    p.imageHeight = h;
    // One byte per pixel, all the same palette index; widening w first makes the product 64-bit.
    p.image = QByteArray(qsizetype(w) * h, char(254));
    return p;
}

} // namespace

class TstPoiCli : public QObject
{
    Q_OBJECT
    QTemporaryDir m_tmp;

private slots:
    void listsAndExports()
    {
        const QString file = m_tmp.filePath("targets.POI");
        QVERIFY(PoiFile::write({poi(3, 16, 12), poi(4, 0, 0)}, file));
        CliRun r = runCli({"poi", file, "--csv", "--png", m_tmp.filePath("png"), "--palette", "6"});
        QCOMPARE(r.rc, 0);
        const QStringList lines = r.out.trimmed().split('\n');
        // Header plus two records. trimmed() drops the final newline, which would otherwise split
        // into an extra empty entry.
        QCOMPARE(lines.size(), 3);
        // Positions carry seven decimals and offsets two, so 830.5 is listed as 830.50.
        QCOMPARE(lines[1], QString("3,30.1234567,114.7654321,-12.25,830.50,16,12"));
        QCOMPARE(lines[2], QString("4,30.1234567,114.7654321,-12.25,830.50,0,0"));
        const QImage png(m_tmp.filePath("png/POI_3.png"));
        QCOMPARE(png.size(), QSize(16, 12));
        QCOMPARE(QColor(png.pixel(5, 5)), QColor(253, 253, 48));   // index 254 in BlackRedGreen
        QVERIFY(!QFile::exists(m_tmp.filePath("png/POI_4.png")));  // no thumbnail, no PNG

        r = runCli({"poi", file});
        QCOMPARE(r.rc, 0);
        QVERIFY(r.out.contains("16x12"));
        QVERIFY(r.out.contains("none"));
    }

    // One rule for "no position", the target report's: NaN, the 0,0 of older
    // files and points off the earth are listed without coordinates.
    void positionRule_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("targets");   // what `targets` says of the same file
        QTest::newRow("placed") << 30.5 << 114.25 << "1,30.5000000,114.2500000" << "0 without position";
        QTest::newRow("no position") << qQNaN() << qQNaN() << "1,," << "1 without position";
        QTest::newRow("0, 0") << 0.0 << 0.0 << "1,," << "1 without position";
        QTest::newRow("latitude off the earth") << 95.0 << 10.0 << "1,," << "1 without position";
        QTest::newRow("longitude off the earth") << 10.0 << 200.0 << "1,," << "1 without position";
    }
    void positionRule()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, row);
        QFETCH(QString, targets);
        PoiRecord p = poi(1, 0, 0);
        p.latitude = lat;
        p.longitude = lon;
        const QString file = m_tmp.filePath("rule.POI");
        QVERIFY(PoiFile::write({p}, file));
        const CliRun r = runCli({"poi", file, "--csv"});
        QCOMPARE(r.rc, 0);
        // The added comma closes the longitude field: "1,," alone would also match "1,,114.25", a
        // row that still has a longitude. value(1) gives an empty string when there is no second
        // line, so the check fails with the output printed.
        QVERIFY2(r.out.split('\n').value(1).startsWith(row + ","), qPrintable(r.out));
        const CliRun t = runCli({"targets", file, "--csv", m_tmp.filePath("rule.csv")});
        QVERIFY2(t.out.contains(targets), qPrintable(t.out));
    }

    void damagedAndBadArguments()
    {
        const QString file = m_tmp.filePath("cut.POI");
        QVERIFY(PoiFile::write({poi(1, 16, 12), poi(2, 16, 12)}, file));
        QFile f(file);
        // The cut has to damage the second record and leave the first readable; the counts below
        // depend on that.
        QVERIFY(f.resize(f.size() - 50));
        CliRun r = runCli({"poi", file, "--csv"});
        QCOMPARE(r.rc, 1);
        QCOMPARE(r.out.trimmed().split('\n').size(), 2);   // header + the first POI
        // One newline on stderr means the damage is reported in a single line.
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(r.err.contains("damaged after 1"));

        QCOMPARE(runCli({"poi"}).rc, 2);
        // This file is still the damaged one, which gives 1 when listed. Getting 2 shows that a
        // bad palette number decides the exit code, not the damage.
        QCOMPARE(runCli({"poi", file, "--palette", "9"}).rc, 2);
        QCOMPARE(runCli({"poi", m_tmp.filePath("missing.POI")}).rc, 1);
        const QString notPoi = m_tmp.filePath("x.POI");
        QFile n(notPoi);
        QVERIFY(n.open(QIODevice::WriteOnly));
        n.write("hello world, this is not a POI file at all....");
        // Closing flushes the text to disk before the command reads the file.
        n.close();
        r = runCli({"poi", notPoi});
        QCOMPARE(r.rc, 1);
        QVERIFY(r.err.contains("not a POI file"));
    }
};

// QImage and QColor work without a QGuiApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstPoiCli)
#include "tst_poicli.moc"
