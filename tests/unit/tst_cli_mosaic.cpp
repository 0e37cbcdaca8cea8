// ctest-runs-gdal
// ctest-link: oq_sidescan_cli
// sidescan-cli mosaic on a real survey from other software (an XTF line over a
// wreck): the products are there and what GDAL reads of them agrees with the
// counts printed; bad arguments are refused before anything is written, and an
// interrupted run leaves no half-written product and the old file whole.
#include "CliRun.h"
#include "SignalDuringWrite.h"
#include "MosaicUpdater.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <gdal_priv.h>

#include <csignal>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// OQ_SHARED_DATA replaces the default folder whenever it is set, even to an empty text. The
// default is relative, so it depends on the directory the test is started from.
QString sharedXtf(const char* name)
{
    return qEnvironmentVariable("OQ_SHARED_DATA", QStringLiteral("../shared/data")) + QStringLiteral("/xtf/")
        + QLatin1String(name);
}

// A dataset is given back through GDALClose. unique_ptr calls this only for a non-null pointer, so
// a failed GDALOpen needs no extra check here.
struct GdalCloser {
    void operator()(GDALDataset* d) const { GDALClose(d); }
};

// A file that cannot be opened and an empty file both give an empty array. A comparison of two
// results therefore proves something only if one of them is known to hold data.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The first three tests run the command-line tool through runCli and judge it by exit code,
// printed text and the files in a fresh temporary folder. The last one drives MosaicUpdater inside
// this process. All of them use the survey in m_wreck, whose 461 pings are the figure expected in
// the reports.
class TestCliMosaic : public QObject
{
    Q_OBJECT
    QString m_wreck;

private slots:
    void initTestCase()
    {
        // GDALOpen finds no driver and returns null until the drivers are registered, so this runs
        // once before the tests.
        GDALAllRegister();
        m_wreck = sharedXtf("scotsman-iver2.xtf");
        QVERIFY2(QFile::exists(m_wreck), qPrintable(m_wreck));
    }

    void mosaicOfARealLine_data()
    {
        QTest::addColumn<QStringList>("extra");
        // The last two bands are alpha and the count of lines. Grey adds one band before them, 3
        // in all; the colour table adds three, 5 in all.
        QTest::addColumn<int>("bands");
        QTest::newRow("grey, defaults") << QStringList{} << 3;
        QTest::newRow("colour table, average, not normalised, 0.2 m")
            << QStringList{"--palette", "2", "--blend", "average", "--no-normalize", "--resolution", "0.2"} << 5;
    }
    void mosaicOfARealLine()
    {
        QFETCH(QStringList, extra);
        QFETCH(int, bands);
        QTemporaryDir dir;
        const QString tif = dir.filePath("survey.tif"), kmz = dir.filePath("survey.kmz"),
                      cover = dir.filePath("cover.geojson");
        // The second input holds nothing to paint. It is there to show that one such file among
        // good ones still lets the run end with 0.
        const CliRun r = runCli(QStringList{"mosaic", m_wreck, sharedXtf("R2Testing-0001.xtf"), "--out", tif, "--kmz",
                                            kmz, "--coverage", cover}
                                + extra);
        QVERIFY2(r.rc == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains("scotsman-iver2.xtf: 461 pings used, 0 skipped without position, 1 line"),
                 qPrintable(r.out));
        // The file without side-scan pings is left out, and the operator told.
        QVERIFY2(r.out.contains("R2Testing-0001.xtf: left out"), qPrintable(r.out));
        QVERIFY2(r.err.contains("no sonar frames"), qPrintable(r.err));
        // Without the option the tool is expected to use 0.05 m. The value is checked in the
        // printed text here and again in the file's geotransform.
        const double resolution = extra.contains("--resolution") ? 0.2 : 0.05;
        QVERIFY2(r.out.contains(QStringLiteral("pixels at %1 m, EPSG:32619, 1 line, 461 pings used").arg(resolution)),
                 qPrintable(r.out));

        std::unique_ptr<GDALDataset, GdalCloser> ds(
            static_cast<GDALDataset*>(GDALOpen(QFile::encodeName(tif).constData(), GA_ReadOnly)));
        QVERIFY(ds);
        QCOMPARE(ds->GetRasterCount(), bands);
        QCOMPARE(QString(ds->GetMetadataItem("LAYOUT", "IMAGE_STRUCTURE")), QString("COG"));
        QVERIFY(r.out.contains(QStringLiteral("%1x%2 pixels").arg(ds->GetRasterXSize()).arg(ds->GetRasterYSize())));
        // Element 1 of the geotransform is the width of a pixel, in metres here because EPSG:32619
        // is a UTM zone.
        double gt[6];
        QCOMPARE(ds->GetGeoTransform(gt), CE_None);
        QCOMPARE(gt[1], resolution);
        // One line: every painted pixel counted once, and painted where alpha says.
        const int w = ds->GetRasterXSize(), h = ds->GetRasterYSize();
        std::vector<uint8_t> alpha(size_t(w) * size_t(h)), count(alpha.size());
        // GDAL numbers bands from 1. With 3 bands alpha is band 2 and the count band 3; with 5
        // bands they are 4 and 5.
        QCOMPARE(ds->GetRasterBand(bands - 1)->RasterIO(GF_Read, 0, 0, w, h, alpha.data(), w, h, GDT_Byte, 0, 0),
                 CE_None);
        QCOMPARE(ds->GetRasterBand(bands)->RasterIO(GF_Read, 0, 0, w, h, count.data(), w, h, GDT_Byte, 0, 0), CE_None);
        qint64 painted = 0;
        for (size_t i = 0; i < count.size(); ++i) {
            // A pixel is either counted once with alpha at exactly 255, or not counted with some
            // other alpha. A partly transparent pixel with a count of 1 would fail.
            QVERIFY(count[i] <= 1);
            QCOMPARE(count[i] == 1, alpha[i] == 255);
            painted += count[i];
        }
        // An empty picture would pass the loop above, so more than a quarter of the pixels must be
        // painted.
        QVERIFY(painted > qint64(count.size() / 4));
        QVERIFY(QFileInfo(kmz).size() > 0);
        QVERIFY(QFileInfo(cover).size() > 0);
        // Nothing left beside the products.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }

    void refusedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<QStringList>("args");   // "@" is the folder
        // The rows expect 2 where the arguments alone show the mistake, and 1 where a file has to
        // be opened to find it.
        QTest::addColumn<int>("rc");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no file") << QStringList{"--out", "@/s.tif"} << 2 << "no FILE given";
        QTest::newRow("no --out") << QStringList{"@/in.xtf"} << 2 << "--out SURVEY.tif is required";
        QTest::newRow("unknown blend") << QStringList{"@/in.xtf", "--out", "@/s.tif", "--blend", "median"} << 2
                                       << "--blend must be priority, average, max or last";
        QTest::newRow("palette 8") << QStringList{"@/in.xtf", "--out", "@/s.tif", "--palette", "8"} << 2
                                   << "--palette must be 0 to 7";
        QTest::newRow("--out is the input") << QStringList{"@/in.xtf", "--out", "@/in.xtf"} << 2
                                            << "is one of the inputs";
        // The name in.xtf does not end in .kmz, so the refusal expected here is the one about the
        // ending, not the one about inputs.
        QTest::newRow("--kmz is the input") << QStringList{"@/in.xtf", "--out", "@/s.tif", "--kmz", "@/in.xtf"} << 2
                                            << "--kmz must be a file name ending in .kmz";
        QTest::newRow("--coverage is --out") << QStringList{"@/in.xtf", "--out", "@/s.tif", "--coverage", "@/s.tif"}
                                             << 2 << "given for two products";
        QTest::newRow("area not a polygon") << QStringList{"@/in.xtf", "--out", "@/s.tif", "--area", "@/in.xtf"} << 1
                                            << "not a vector file";
        QTest::newRow("nothing to mosaic")
            << QStringList{sharedXtf("R2Testing-0001.xtf"), "--out", "@/s.tif"} << 1 << "no sonar frames";
    }
    void refusedBeforeAnythingIsWritten()
    {
        QFETCH(QStringList, args);
        QFETCH(int, rc);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // The rows name the input as an output too, so they work on a copy. If a refusal failed,
        // the shared survey would stay whole.
        QVERIFY(QFile::copy(m_wreck, dir.filePath("in.xtf")));
        for (QString& a : args)
            a.replace("@", dir.path());
        const CliRun r = runCli(QStringList{"mosaic"} + args);
        QCOMPARE(r.rc, rc);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        // Hidden files are listed as well, so a temporary file with a leading dot would also fail
        // the comparison.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"in.xtf"});
        QCOMPARE(contents(dir.filePath("in.xtf")), contents(m_wreck));
    }

    // SIGINT while the GeoTIFF is being written: exit 6, the old file kept, nothing half-written.
    void interruptedLeavesNothingHalfWritten()
    {
        QTemporaryDir dir;
        const QString tif = dir.filePath("survey.tif");
        {
            // The block closes the file, so the old text is on disk before the tool starts.
            QFile old(tif);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old survey");
        }
        CliRun r;
        {
            // It has to be in place before runCli, which comes back only when the tool has ended.
            // join() then tells whether a write was seen at all; without one the checks below
            // would prove nothing.
            SignalDuringWrite interrupt(dir.path(), SIGINT);
            // Pixels of 0.02 m instead of 0.05 m make 6.25 times as many for the same area, so the
            // writing lasts longer and the signal has time to land in it.
            r = runCli({"mosaic", m_wreck, "--out", tif, "--resolution", "0.02"});
            QVERIFY2(interrupt.join(), "the product was never begun");
        }
        QCOMPARE(r.rc, 6);
        QVERIFY2(r.err.contains("interrupted (SIGINT)"), qPrintable(r.err));
        QCOMPARE(contents(tif), QByteArray("old survey"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"survey.tif"});
    }

    // record --mosaic's updater: each closed part is taken on a thread of its
    // own (never the caller's), the product then holds every part; abandoned,
    // it says so and the last complete product stays.
    void updaterTakesPartsOffTheCaller()
    {
        QTemporaryDir dir;
        const QString tif = dir.filePath("live.tif");
        SurveyMosaic::Options o;
        o.out = tif;
        o.resolution = 0.1;
        // The log callback runs on the updater's thread, so the variables it writes are guarded.
        std::mutex lock;
        QStringList lines;
        std::thread::id logThread;
        {
            MosaicUpdater updater(o, [&](const QString& line) {
                const std::lock_guard<std::mutex> guard(lock);
                lines << line;
                logThread = std::this_thread::get_id();
            });
            updater.partClosed(m_wreck);
            // The report is taken after the part was handed over and must already count all its
            // pings.
            const SurveyMosaic::Report r = updater.finish();
            QVERIFY2(r.ok, qPrintable(r.error));
            QCOMPARE(r.pingsUsed, qint64(461));
            QVERIFY(updater.upToDate());
        }
        // A default id means no thread, which would show that the callback was never called. The
        // second half rules out the calling thread.
        QVERIFY(logThread != std::thread::id() && logThread != std::this_thread::get_id());
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains("updated: 1 parts, 461 pings"), qPrintable(lines.first()));
        const QByteArray first = contents(tif);
        // Checked because an unreadable file also gives an empty array, and the comparison at the
        // end would then pass without a product.
        QVERIFY(!first.isEmpty());

        MosaicUpdater updater(o, {});
        // Abandoned before the part is handed over, so that part must not reach the product. The
        // report is then not ok but marked as stopped, and the file stays the same byte for byte.
        updater.abandon();
        updater.partClosed(m_wreck);
        const SurveyMosaic::Report r = updater.finish();
        QVERIFY(!r.ok);
        QVERIFY(r.stopped);
        QCOMPARE(contents(tif), first);
    }
};

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestCliMosaic)
#include "tst_cli_mosaic.moc"
