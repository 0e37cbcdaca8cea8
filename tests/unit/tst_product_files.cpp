// ctest-link: oq_sidescan_cli
// ctest-timeout: 300
//
// The products (target reports, thumbnails, POI files, GeoTIFF lines) under what
// a hostile user and a tired surveyor do: an output that is the input, a disk
// that fills up during the write, an interruption during the write, older files
// of the same name, odd names. Whatever fails, the files that were there are
// byte for byte as before, no half-written file is left, and the message names
// the system's reason.

#include "TestSupport.h"
#include "CliRun.h"
#include "DbFixture.h"
#include "SignalDuringWrite.h"

#include "processClass/SafeFile.h"
#include "sdk/packageInfo.h"
#include "showClass/PoiFile.h"
#include "survey/GeoTiffLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Everything in a folder tree, with its bytes: what must not change.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), bytesOf(path));
    }
    return files;
}

// Files the writers leave behind when they die half-way.
QStringList leftovers(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (name.endsWith(".part") || name.contains(".tif.") || name.contains(".kmz."))
            found << name;
    }
    return found;
}

// A disk that is full for anything larger than `bytes`: the system's own write
// failure (EFBIG) at the first byte past it, as ENOSPC comes on a full medium.
struct DiskFullAfter {
    rlimit old = {};
    explicit DiskFullAfter(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = {bytes, old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~DiskFullAfter() { setrlimit(RLIMIT_FSIZE, &old); }
};

QString reasonOf(int errnum)
{
    return QString::fromLocal8Bit(std::strerror(errnum));
}

// Three targets with thumbnails, notes and positions.
QList<PoiRecord> targets()
{
    QList<PoiRecord> pois;
    for (int i = 1; i <= 3; ++i) {
        PoiRecord p;
        p.id = i;
        p.latitude = 60.0 + i * 0.001;
        p.longitude = 24.0 + i * 0.001;
        p.imageWidth = 64;
        p.imageHeight = 48;
        p.image = QByteArray(64 * 48, char(40 * i));
        p.notes = QStringLiteral("target %1").arg(i);
        p.markedMs = 1767225600000 + i;
        pois << p;
    }
    return pois;
}

// A straight line north at 1 m per ping, 30 m of range each side.
bool writeLine(const QString& path, int pings)
{
    QByteArray bytes;
    DbFixture::Frame f;
    for (int i = 0; i < pings; ++i) {
        f.number = uint32_t(i + 1);
        for (int p = 0; p < DbFixture::packetsOf(f); ++p) {
            ZkSideScanSDK::packageInfo h = DbFixture::headerOf(f, p);
            h.latitude = 60.0 + i * 9e-6;
            h.longitude = 24.5;
            h.direction = 0.0f;
            QByteArray packet = DbFixture::packet(f, p);
            std::memcpy(packet.data(), &h, sizeof h);
            bytes += packet;
        }
    }
    return DbFixture::writeFile(path, bytes);
}


} // namespace

class TstProductFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_shared;
    QString m_line;   // a DB line for the GeoTIFF cases

private slots:
    void initTestCase()
    {
        ZkSideScanSDK::packetSize = ZkSideScanSDK::kDefaultPacketSize;
        QVERIFY(m_shared.isValid());
        m_line = m_shared.filePath("line.DB");
        QVERIFY(writeLine(m_line, 200));
    }

    void sameFile_data()
    {
        QTest::addColumn<QString>("other");   // relative to the folder holding "a.bin"
        QTest::addColumn<bool>("same");
        QTest::newRow("same name") << "a.bin" << true;
        QTest::newRow("another spelling") << "sub/../a.bin" << true;
        QTest::newRow("symbolic link") << "link.bin" << true;
        QTest::newRow("hard link") << "hard.bin" << true;
        QTest::newRow("another file") << "b.bin" << false;
        QTest::newRow("not there") << "c.bin" << false;
    }
    void sameFile()
    {
        QFETCH(QString, other);
        QFETCH(bool, same);
        QTemporaryDir dir;
        put(dir.filePath("a.bin"), "a");
        put(dir.filePath("b.bin"), "a");
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        QVERIFY(QFile::link(dir.filePath("a.bin"), dir.filePath("link.bin")));
        QCOMPARE(::link(QFile::encodeName(dir.filePath("a.bin")).constData(),
                        QFile::encodeName(dir.filePath("hard.bin")).constData()),
                 0);
        QCOMPARE(SafeFile::sameFile(dir.filePath("a.bin"), dir.filePath(other)), same);
    }

    // A product written through a symbolic link replaces the file it names (the
    // link stays); a device is written as it is, never renamed over.
    void linksAndDevices()
    {
        QTemporaryDir dir;
        put(dir.filePath("real.csv"), "old");
        QVERIFY(QFile::link(dir.filePath("real.csv"), dir.filePath("link.csv")));
        QString why;
        QVERIFY2(SafeFile::write(dir.filePath("link.csv"), "new", &why), qPrintable(why));
        QVERIFY(QFileInfo(dir.filePath("link.csv")).isSymLink());
        QCOMPARE(bytesOf(dir.filePath("real.csv")), QByteArray("new"));
        QVERIFY2(SafeFile::write("/dev/null", "nothing", &why), qPrintable(why));
        QVERIFY(!QFileInfo("/dev/null").isFile() && QFileInfo("/dev/null").exists());
        QVERIFY(leftovers(dir.path()).isEmpty());
    }

    // sidescan-cli targets: every report format through the same hostile cases.
    void report_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("hostile");
        for (const char* option : {"--kml", "--kmz", "--csv", "--geojson", "--html", "--pdf"})
            for (const char* hostile : {"output is the input", "output is a link to the input", "disk full",
                                        "older report", "odd name"})
                QTest::addRow("%s %s", option + 2, hostile) << QString(option) << QString(hostile);
    }
    void report()
    {
        QFETCH(QString, option);
        QFETCH(QString, hostile);
        QTemporaryDir dir;
        const QString poi = dir.filePath("survey.POI");
        QVERIFY(PoiFile::write(targets(), poi));
        const QString suffix = option.mid(2) == "geojson" ? "geojson" : option.mid(2);
        QString out = dir.filePath("report." + suffix);
        const QByteArray old = "an older report, kept unless a new one is complete";
        put(out, old);
        put(dir.filePath("notes.txt"), "not to be touched");
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        // The older report's thumbnails, beside it.
        QVERIFY(QDir(dir.path()).mkdir("report_thumbnails"));
        put(dir.filePath("report_thumbnails/POI_1.png"), "an older thumbnail");
        if (hostile == "output is the input")
            out = dir.filePath("sub/../survey.POI");
        if (hostile == "output is a link to the input") {
            out = dir.filePath("alias." + suffix);
            QCOMPARE(::link(QFile::encodeName(poi).constData(), QFile::encodeName(out).constData()), 0);
        }
        if (hostile == "odd name")
            out = dir.filePath("survey #2 50% [a]." + suffix);
        const auto before = snapshot(dir.path());

        CliRun r;
        {
            std::unique_ptr<DiskFullAfter> full;
            if (hostile == "disk full")
                full = std::make_unique<DiskFullAfter>(64);
            r = runCli({"targets", poi, option, out});
        }
        QVERIFY(leftovers(dir.path()).isEmpty());
        if (hostile.startsWith("output is")) {
            QCOMPARE(r.rc, 2);
            QVERIFY2(r.err.contains("is the input file"), qPrintable(r.err));
            QCOMPARE(snapshot(dir.path()), before);
        } else if (hostile == "disk full") {
            QCOMPARE(r.rc, 3);
            QVERIFY2(r.err.contains(reasonOf(EFBIG)), qPrintable(r.err));
            QVERIFY2(!r.err.contains("Unknown error"), qPrintable(r.err));
            // The older report and everything else as it was (thumbnails written
            // before the failure may have been added, never changed).
            const auto after = snapshot(dir.path());
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                QCOMPARE(after.value(it.key()), it.value());
        } else {
            QVERIFY2(r.rc == 0, qPrintable(r.err));
            QVERIFY(bytesOf(out) != old);
            QVERIFY(bytesOf(out).size() > 100);
            QCOMPARE(bytesOf(dir.filePath("notes.txt")), QByteArray("not to be touched"));
            QCOMPARE(bytesOf(poi), before.value("survey.POI"));
        }
        if (hostile == "odd name" && option == "--kml") {
            // The image link is a URL: the folder's name percent-encoded, and it
            // leads to the thumbnail.
            const QString kml = QString::fromUtf8(bytesOf(out));
            QVERIFY2(kml.contains("src=&quot;survey%20%232%2050%25%20%5Ba%5D_thumbnails/POI_1.png&quot;"), qPrintable(kml));
            QVERIFY(QFile::exists(dir.filePath("survey #2 50% [a]_thumbnails/POI_1.png")));
        }
    }

    // The POI file (the window's save): a failed save keeps the older file.
    void poiFile_data()
    {
        QTest::addColumn<QString>("hostile");
        QTest::addColumn<int>("reason");
        QTest::newRow("disk full") << "disk full" << EFBIG;
        QTest::newRow("folder missing") << "folder missing" << ENOENT;
        QTest::newRow("a folder of that name") << "a folder of that name" << EISDIR;
        QTest::newRow("older file") << "older file" << 0;
    }
    void poiFile()
    {
        QFETCH(QString, hostile);
        QFETCH(int, reason);
        QTemporaryDir dir;
        QString path = dir.filePath("targets.POI");
        QVERIFY(PoiFile::write(targets().mid(0, 1), path));
        if (hostile == "folder missing")
            path = dir.filePath("gone/targets.POI");
        if (hostile == "a folder of that name") {
            path = dir.filePath("folder.POI");
            QVERIFY(QDir(dir.path()).mkdir("folder.POI"));
        }
        const auto before = snapshot(dir.path());
        QString why;
        bool ok = false;
        {
            std::unique_ptr<DiskFullAfter> full;
            if (hostile == "disk full")
                full = std::make_unique<DiskFullAfter>(1000);
            ok = PoiFile::write(targets(), path, &why);
        }
        QVERIFY(leftovers(dir.path()).isEmpty());
        if (reason == 0) {
            QVERIFY2(ok, qPrintable(why));
            QList<PoiRecord> back;
            QVERIFY(PoiFile::read(path, back));
            QCOMPARE(back.size(), 3);
            return;
        }
        QVERIFY(!ok);
        QVERIFY2(why.contains(reasonOf(reason)), qPrintable(why));
        QCOMPARE(snapshot(dir.path()), before);
    }

    // sidescan-cli poi --png: thumbnails replace older ones only when whole.
    void thumbnails_data()
    {
        QTest::addColumn<QString>("hostile");
        QTest::newRow("disk full") << "disk full";
        QTest::newRow("older thumbnails") << "older thumbnails";
        QTest::newRow("odd folder name") << "odd folder name";
    }
    void thumbnails()
    {
        QFETCH(QString, hostile);
        QTemporaryDir dir;
        const QString poi = dir.filePath("survey.POI");
        QVERIFY(PoiFile::write(targets(), poi));
        const QString pngs = dir.filePath(hostile == "odd folder name" ? "png #1 [x] 100%" : "png");
        QVERIFY(QDir().mkpath(pngs));
        const QByteArray old = "an older thumbnail";
        put(pngs + "/POI_1.png", old);
        const auto before = snapshot(dir.path());
        CliRun r;
        {
            std::unique_ptr<DiskFullAfter> full;
            if (hostile == "disk full")
                full = std::make_unique<DiskFullAfter>(100);
            r = runCli({"poi", poi, "--png", pngs});
        }
        QVERIFY(leftovers(dir.path()).isEmpty());
        if (hostile == "disk full") {
            QCOMPARE(r.rc, 3);
            QVERIFY2(r.err.contains(reasonOf(EFBIG)), qPrintable(r.err));
            QVERIFY2(!r.err.contains("Unknown error"), qPrintable(r.err));
            QCOMPARE(snapshot(dir.path()), before);
            return;
        }
        QVERIFY2(r.rc == 0, qPrintable(r.err));
        for (int id = 1; id <= 3; ++id) {
            const QByteArray png = bytesOf(pngs + QString("/POI_%1.png").arg(id));
            QVERIFY(png.startsWith("\x89PNG"));
        }
    }

    // sidescan-cli geotiff.
    void geotiff_data()
    {
        QTest::addColumn<QString>("hostile");
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("rc");
        QTest::newRow("output is the input") << "output is the input" << 0 << 2;
        QTest::newRow("output is a link to the input") << "output is a link to the input" << 0 << 2;
        QTest::newRow("disk full") << "disk full" << 0 << 3;
        QTest::newRow("SIGINT during the write") << "interrupted" << int(SIGINT) << 6;
        QTest::newRow("SIGTERM during the write") << "interrupted" << int(SIGTERM) << 6;
        QTest::newRow("SIGHUP during the write") << "interrupted" << int(SIGHUP) << 6;
        QTest::newRow("older image") << "older image" << 0 << 0;
        QTest::newRow("odd name") << "odd name" << 0 << 0;
    }
    void geotiff()
    {
        if (!GeoTiffLine::available())
            QSKIP("this build cannot write GeoTIFF files");
        QFETCH(QString, hostile);
        QFETCH(int, signal);
        QFETCH(int, rc);
        QTemporaryDir dir;
        const QString in = dir.filePath("line.DB");
        QVERIFY(QFile::copy(m_line, in));
        QString out = dir.filePath("line.tif");
        const QByteArray old = "an older GeoTIFF";
        put(out, old);
        if (hostile == "output is the input")
            out = dir.path() + "/./line.DB";
        if (hostile == "output is a link to the input") {
            out = dir.filePath("line.xtf");
            QCOMPARE(::link(QFile::encodeName(in).constData(), QFile::encodeName(out).constData()), 0);
        }
        if (hostile == "odd name")
            out = dir.filePath("line #2 50% [a].tif");
        const auto before = snapshot(dir.path());

        // A fine resolution: the write takes long enough to be interrupted.
        const QStringList args{"geotiff", in, "--out", out, "--resolution", "0.02"};
        CliRun r;
        if (signal) {
            SignalDuringWrite interrupt(dir.path(), signal);
            r = runCli(args);
            QVERIFY2(interrupt.join(), "the image was written before the signal came");
        } else {
            std::unique_ptr<DiskFullAfter> full;
            if (hostile == "disk full")
                full = std::make_unique<DiskFullAfter>(4096);
            r = runCli(args);
        }
        QVERIFY2(r.rc == rc, qPrintable(r.err));
        QVERIFY(leftovers(dir.path()).isEmpty());
        if (rc == 0) {
            QVERIFY(bytesOf(out).startsWith("II*") || bytesOf(out).startsWith("MM"));
            QCOMPARE(bytesOf(in), before.value("line.DB"));
            return;
        }
        QCOMPARE(snapshot(dir.path()), before);
        if (hostile.startsWith("output is"))
            QVERIFY2(r.err.contains("is the input file"), qPrintable(r.err));
        if (hostile == "disk full") {
            QVERIFY2(r.err.contains(reasonOf(EFBIG)), qPrintable(r.err));
            QVERIFY2(!r.err.contains("disk full?"), qPrintable(r.err));
        }
        if (signal)
            QVERIFY2(r.err.contains("interrupted") && r.err.contains("nothing written"), qPrintable(r.err));
    }

    // The DB-to-XTF export writes FILE.xtf beside its recording: a failed write
    // leaves an older XTF of that name whole and nothing half-written beside it.
    void xtfExport_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("disk full") << true;
        QTest::newRow("older XTF replaced") << false;
    }
    void xtfExport()
    {
        QFETCH(bool, full);
        QTemporaryDir dir;
        const QString in = dir.filePath("line.DB");
        QVERIFY(QFile::copy(m_line, in));
        const QString out = dir.filePath("line.xtf");
        put(out, "an older XTF");
        const auto before = snapshot(dir.path());
        CliRun r;
        {
            std::unique_ptr<DiskFullAfter> limit;
            if (full)
                limit = std::make_unique<DiskFullAfter>(4096);
            r = runCli({"convert", in});
        }
        QVERIFY(leftovers(dir.path()).isEmpty());
        if (full) {
            QVERIFY2(r.rc != 0, qPrintable(r.err));
            QCOMPARE(snapshot(dir.path()), before);
            QVERIFY2(r.err.contains(reasonOf(EFBIG)), qPrintable(r.err));
        } else {
            QVERIFY2(r.rc == 0, qPrintable(r.err));
            QVERIFY(bytesOf(out).size() > 1024);
            QCOMPARE(bytesOf(in), before.value("line.DB"));
        }
    }

    // A medium that is really full (the small file system scripts/test.sh mounts):
    // the system says "No space left on device", and the older files are whole.
    void mediumFull_data()
    {
        QTest::addColumn<QString>("product");
        QTest::newRow("GeoTIFF") << "geotiff";
        QTest::newRow("KMZ report") << "kmz";
        QTest::newRow("POI file") << "poi";
    }
    void mediumFull()
    {
        QString problem;
        const QString small = TestSupport::smallFileSystem(&problem);
        if (small.isEmpty())
            QSKIP("OQ_SMALL_FS_DIR not set (mount a small tmpfs, see scripts/test.sh)");
        // The filler below takes all the room there is: only on a small file
        // system of this test's own, never on the disk the build lives on.
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QFETCH(QString, product);
        const QString folder = small + "/products-" + product;
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QString out = folder + "/old." + (product == "geotiff" ? "tif" : product == "kmz" ? "kmz" : "POI");
        put(out, "an older product");
        const auto before = snapshot(folder);
        // Whatever room is left is taken, so the product cannot fit.
        {
            QFile filler(folder + "/filler");
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            qint64 written = 0;
            while (filler.write(block) == block.size() && filler.flush())
                QVERIFY2((written += block.size()) < 64 * 1024 * 1024, "the small file system is not small");
        }
        QString message;
        if (product == "geotiff") {
            const CliRun r = runCli({"geotiff", m_line, "--out", out, "--resolution", "0.05"});
            QCOMPARE(r.rc, 3);
            message = r.err;
        } else if (product == "kmz") {
            const QString poi = m_shared.filePath("full.POI");
            QVERIFY(PoiFile::write(targets(), poi));
            const CliRun r = runCli({"targets", poi, "--kmz", out});
            QCOMPARE(r.rc, 3);
            message = r.err;
        } else {
            QVERIFY(!PoiFile::write(targets(), out, &message));
        }
        QFile::remove(folder + "/filler");
        QVERIFY2(message.contains(reasonOf(ENOSPC)), qPrintable(message));
        QVERIFY(leftovers(folder).isEmpty());
        auto after = snapshot(folder);
        QCOMPARE(after, before);
        QDir(folder).removeRecursively();
    }

    // The window's export goes through the same writer: a line exported over its
    // own recording is refused there too.
    void exportOverItsInput()
    {
        if (!GeoTiffLine::available())
            QSKIP("this build cannot write GeoTIFF files");
        QTemporaryDir dir;
        const QString in = dir.filePath("line.DB");
        QVERIFY(QFile::copy(m_line, in));
        const QByteArray before = bytesOf(in);
        std::atomic<bool> go{true};
        const GeoTiffLine::Report r = GeoTiffLine::run(in, dir.path() + "//line.DB", {}, go);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains("is the input file"), qPrintable(r.error));
        QCOMPARE(bytesOf(in), before);
    }
};

// A PDF report paints text: the fonts need a QGuiApplication (offscreen here).
QTEST_MAIN(TstProductFiles)
#include "tst_product_files.moc"
