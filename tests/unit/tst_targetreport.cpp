// ctest-labels: tsan
// ctest-link: oq_sidescan_cli
// The target report through sidescan-cli targets: a small POI file (one target on a
// known position, one without position, one with the 0, 0 older files hold for
// none; notes with a comma, a quote and a line break) exported to KML, KMZ,
// GeoJSON and CSV and read back field by field; bad files and arguments.
#include "CliRun.h"
#include "showClass/ColorTable.h"
#include "showClass/PoiFile.h"
#include "survey/TargetReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <zip.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Stands for a target without a position. The fixture also holds one at 0, 0, so both ways of
// saying "no position" are tested.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Passed to the tool as --palette and used again in checkThumbnail to look up the expected
// colours, so the two sides must stay the same. The tests also expect this palette's name,
// BlackRedGreen, in the exported fields.
constexpr int kPalette = ColorTable::BlackRedGreen;

// Builds a record with a predictable image, one byte per pixel. Byte i is i * 37 + id, wrapped at
// 256: for id 7, pixel 7 is 266, stored as 10. Neighbouring pixels differ and so do images of
// different ids, so a shifted or swapped thumbnail shows up. A width or height of 0 gives an empty
// image.
PoiRecord target(int id, double lat, double lon, qint64 ms, const QString& notes, int w, int h)
{
    PoiRecord p;
    p.id = id;
    p.latitude = lat;
    p.longitude = lon;
    p.markedMs = ms;
    p.notes = notes;
    p.imageWidth = w;
    p.imageHeight = h;
    // Widened before the multiplication, so the product is not computed in int.
    p.image.resize(qsizetype(w) * h);
    for (qsizetype i = 0; i < p.image.size(); ++i)
        p.image[i] = char(uint8_t(i * 37 + id));
    return p;
}

// The order matters: the tests index the exported targets and fixture() side by side. Only the
// first has a position. The last also lacks a time, notes and an image, so it exercises every
// empty field at once.
QList<PoiRecord> fixture()
{
    return {target(7, 59.123456789, -10.987654321, 1773123456789, QStringLiteral("wreck, \"large\"\nbow north"), 8, 6),
            target(8, kNaN, kNaN, 1773123460000, QStringLiteral("rock"), 4, 3),
            target(9, 0.0, 0.0, 0, QString(), 0, 0)};
}

// A thumbnail written by the report: the target's pixels in the report's palette.
void checkThumbnail(const QByteArray& png, const PoiRecord& p)
{
    // A failing check in this helper returns from the helper only; the test is marked as failed
    // but the caller runs on. Empty bytes, which is what a missing file or zip entry gives, fail
    // at the load.
    QImage img;
    QVERIFY(img.loadFromData(png, "PNG"));
    QCOMPARE(img.size(), QSize(p.thumbWidth(), p.thumbHeight()));
    const QList<QRgb>& colours = ColorTable::table(kPalette);
    // The image width serves as the row stride into the target's pixels, which holds only while
    // the thumbnail is as large as the image, as with the small fixture images. The cast to
    // uint8_t keeps bytes above 127 from becoming negative indexes where char is signed.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            QCOMPARE(img.pixel(x, y), colours[uint8_t(p.image[y * img.width() + x])]);
}

// A file that cannot be opened gives the same empty array as an empty file, so a missing output
// fails in the caller's comparison.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads one whole entry by name. A missing entry, a failed open and a short read all give an empty
// array, never partial bytes.
QByteArray zipEntry(zip_t* z, const char* name)
{
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) != 0)
        return {};
    zip_file_t* f = zip_fopen(z, name, 0);
    if (!f)
        return {};
    // The size from zip_stat is the uncompressed one, so a single read of that length must return
    // the whole entry. An error returns -1 and fails the comparison below as well.
    QByteArray bytes(qsizetype(st.size), '\0');
    const zip_int64_t n = zip_fread(f, bytes.data(), st.size);
    zip_fclose(f);
    return n == zip_int64_t(st.size) ? bytes : QByteArray();
}

// What one KML placemark says, kept as text so the tests can check the exact number and time
// formatting. hasPoint is separate from coordinates so that a Point element without coordinates is
// noticed too.
struct Placemark
{
    QString folder;
    QString id;
    QString when;
    QString coordinates;
    bool hasPoint = false;
    QMap<QString, QString> data;
};

// Walks the KML once and returns its placemarks in document order, each with the name of the
// folder last opened before it. Elements after a Placemark start fill the last one in the list, so
// they must not come before the first Placemark. Malformed XML gives an empty list, so the
// callers' size checks fail rather than pass on a readable first part.
QList<Placemark> placemarks(const QByteArray& kml)
{
    QList<Placemark> out;
    QXmlStreamReader x(kml);
    QString folder;
    QString dataName;
    bool folderName = false;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView n = x.name();
        if (n == u"Folder") {
            // Placemarks and the document may have name elements of their own. The flag lets only
            // the first name after a Folder start count as the folder's.
            folderName = true;
        } else if (n == u"name" && folderName) {
            folder = x.readElementText();
            folderName = false;
        } else if (n == u"Placemark") {
            out.append(Placemark{folder, x.attributes().value(QStringLiteral("id")).toString(), {}, {}, false, {}});
        } else if (n == u"when") {
            out.last().when = x.readElementText();
        } else if (n == u"Point") {
            out.last().hasPoint = true;
        } else if (n == u"coordinates") {
            out.last().coordinates = x.readElementText();
        } else if (n == u"Data") {
            // The value is a child element and arrives as a later token, so the name is held here
            // until then.
            dataName = x.attributes().value(QStringLiteral("name")).toString();
        } else if (n == u"value") {
            out.last().data[dataName] = x.readElementText();
        }
    }
    if (x.hasError())
        qWarning() << "KML does not parse:" << x.errorString();
    return x.hasError() ? QList<Placemark>() : out;
}

} // namespace

// Each test runs the command line tool on a POI file, then checks the exit code and the files or
// messages it produced. The fixture file is shared, and outputs in the shared folder have names of
// their own so that tests do not read each other's results.
class TstTargetReport : public QObject
{
    Q_OBJECT
    QTemporaryDir m_tmp;
    // Written once before the tests and only read afterwards; the damaged variants are made from
    // copies of its bytes.
    QString m_poi;

private slots:
    void initTestCase()
    {
        // Qt Test runs this slot first and skips the tests if it fails, so none of them has to
        // check that the file exists.
        m_poi = m_tmp.filePath("survey.POI");
        QVERIFY(PoiFile::write(fixture(), m_poi));
    }

    void csvRows()
    {
        const QString out = m_tmp.filePath("targets.csv");
        const CliRun r = runCli({"targets", m_poi, "--csv", out});
        QCOMPARE(r.rc, 0);
        QVERIFY2(r.out.contains("3 target(s), 2 without position"), qPrintable(r.out));
        // fromUtf8 drops the byte order mark, which csvIsSafeToOpen checks on the raw bytes.
        // Positions are rounded to eight decimals, so 59.123456789 becomes 59.12345679. Rows end
        // in CR LF, while the line break inside the quoted notes stays a plain LF. The object
        // column counts 1, 2, 3 whatever the ids are.
        QCOMPARE(QString::fromUtf8(fileBytes(out)),
                 QStringLiteral("id,latitude,longitude,time,notes,object,length_m,width_m,height_m,shadow_length_m,line,channel,group_id\r\n"
                                "7,59.12345679,-10.98765432,2026-03-10T06:17:36.789Z,\"wreck, \"\"large\"\"\nbow north\",1,,,,,,,\r\n"
                                "8,,,2026-03-10T06:17:40.000Z,rock,2,,,,,,,\r\n"
                                "9,,,,,3,,,,,,,\r\n"));
    }

    // Notes a spreadsheet would run as a formula are kept as text: a leading
    // apostrophe inside the quotes. The file starts with a UTF-8 byte order mark
    // so the notes read right in any locale.
    void csvIsSafeToOpen_data()
    {
        QTest::addColumn<QString>("notes");
        // The complete field as it stands in the file, with its outer quotes and doubled inner
        // quotes where there are any.
        QTest::addColumn<QString>("field");
        QTest::newRow("formula") << "=HYPERLINK(\"http://x\")" << "\"'=HYPERLINK(\"\"http://x\"\")\"";
        QTest::newRow("plus") << "+1+2" << "\"'+1+2\"";
        QTest::newRow("minus") << "-2+3" << "\"'-2+3\"";
        QTest::newRow("at") << "@SUM(A1)" << "\"'@SUM(A1)\"";
        QTest::newRow("tab") << "\t=1" << "\"'\t=1\"";
        QTest::newRow("carriage return") << "\r=1" << "\"'\r=1\"";
        // Only a sign at the start counts. Here the equals sign comes later, so the text has
        // neither apostrophe nor quotes.
        QTest::newRow("formula sign later") << "depth = 12 m" << "depth = 12 m";
        QTest::newRow("chinese") << "沉船，船头朝北" << "沉船，船头朝北";
    }
    void csvIsSafeToOpen()
    {
        QFETCH(QString, notes);
        QFETCH(QString, field);
        QTemporaryDir dir;
        const QString poi = dir.filePath("n.POI");
        // The marking time 0 means unknown, hence the empty time column in the expected row.
        QVERIFY(PoiFile::write({target(3, 60.5, -1.25, 0, notes, 0, 0)}, poi));
        const QString out = dir.filePath("n.csv");
        QCOMPARE(runCli({"targets", poi, "--csv", out}).rc, 0);
        const QByteArray bytes = fileBytes(out);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // Skips the three bytes of the byte order mark checked just above.
        QCOMPARE(QString::fromUtf8(bytes.mid(3)),
                 "id,latitude,longitude,time,notes,object,length_m,width_m,height_m,shadow_length_m,line,channel,group_id\r\n3,60.50000000,-1.25000000,," + field
                     + ",1,,,,,,,\r\n");
    }

    // Ids repeated in a POI file (another tool, or an append): the KML is still a
    // valid document, every placemark with an id of its own.
    void repeatedIdsInKml()
    {
        QTemporaryDir dir;
        const QString poi = dir.filePath("same.POI");
        // The third target has no position and so goes into the other folder: ids must be unique
        // across the whole document, not just within a folder.
        QVERIFY(PoiFile::write({target(4, 60.0, 5.0, 0, "a", 2, 2), target(4, 60.1, 5.1, 0, "b", 2, 2),
                                target(4, kNaN, kNaN, 0, "c", 0, 0)},
                               poi));
        const QString out = dir.filePath("same.kml");
        QCOMPARE(runCli({"targets", poi, "--kml", out}).rc, 0);
        const QList<Placemark> marks = placemarks(fileBytes(out));
        QCOMPARE(marks.size(), 3);
        QSet<QString> ids;
        for (const Placemark& m : marks)
            ids.insert(m.id);
        // A set drops duplicates, so three entries mean three different ids. One of them must
        // still be the plain poi-4, but which target keeps it is left open.
        QCOMPARE(ids.size(), 3);
        QVERIFY(ids.contains("poi-4"));
    }

    void kmlPlacemarks_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("kml") << "--kml";
        QTest::newRow("kmz") << "--kmz";
    }
    void kmlPlacemarks()
    {
        QFETCH(QString, option);
        // Cutting the two dashes turns the option into the file extension, giving targets.kml or
        // targets.kmz.
        const QString out = m_tmp.filePath("targets." + option.mid(2));
        const CliRun r = runCli({"targets", m_poi, option, out, "--palette", QString::number(kPalette)});
        QCOMPARE(r.rc, 0);

        QByteArray doc;
        QMap<QString, QByteArray> thumbs;   // as the placemarks refer to them
        // Stays null for plain KML, and that is how the code below tells the two cases apart.
        zip_t* z = nullptr;
        if (option == "--kmz") {
            int code = 0;
            z = zip_open(QFile::encodeName(out).constData(), ZIP_RDONLY, &code);
            QVERIFY2(z, "the KMZ is no zip");
            doc = zipEntry(z, "doc.kml");
            QCOMPARE(zip_get_name(z, 0, 0), "doc.kml");   // the first entry, as viewers expect
        } else {
            doc = fileBytes(out);
        }
        const QList<Placemark> marks = placemarks(doc);
        QCOMPARE(marks.size(), 3);
        for (const Placemark& m : marks) {
            // The same reference is an entry name inside a KMZ but a path relative to the
            // document's folder for a KML. A target without a reference gets no map entry, which
            // the check on poi-9 relies on.
            const QString ref = m.data.value("thumbnail");
            if (!ref.isEmpty())
                thumbs[m.id] = z ? zipEntry(z, ref.toUtf8().constData()) : fileBytes(QFileInfo(out).dir().filePath(ref));
        }
        // The archive can be closed only now: the thumbnails are read from it above and are held
        // as copies from here on.
        if (z)
            zip_close(z);

        const Placemark& a = marks[0];
        QCOMPARE(a.folder, QString("Targets"));
        QCOMPARE(a.id, QString("poi-7"));
        QVERIFY(a.hasPoint);
        // KML puts longitude before latitude, then the altitude.
        QCOMPARE(a.coordinates, QString("-10.98765432,59.12345679,0"));
        QCOMPARE(a.when, QString("2026-03-10T06:17:36.789Z"));
        QCOMPARE(a.data.value("id"), QString("7"));
        QCOMPARE(a.data.value("latitude"), QString("59.12345679"));
        QCOMPARE(a.data.value("longitude"), QString("-10.98765432"));
        QCOMPARE(a.data.value("notes"), QString("wreck, \"large\"\nbow north"));
        QCOMPARE(a.data.value("palette"), QString("BlackRedGreen"));
        checkThumbnail(thumbs.value("poi-7"), fixture()[0]);

        // Neither the NaN point nor the 0, 0 one is placed anywhere.
        for (int i : {1, 2}) {
            QCOMPARE(marks[i].folder, QString("Without position"));
            QVERIFY(!marks[i].hasPoint);
            QVERIFY(marks[i].coordinates.isEmpty());
            // A missing key also reads as an empty string here, so leaving the field out passes
            // just as an empty value does.
            QVERIFY(marks[i].data.value("latitude").isEmpty());
        }
        QCOMPARE(marks[1].id, QString("poi-8"));
        QCOMPARE(marks[1].when, QString("2026-03-10T06:17:40.000Z"));
        checkThumbnail(thumbs.value("poi-8"), fixture()[1]);
        QCOMPARE(marks[2].id, QString("poi-9"));
        QVERIFY(marks[2].when.isEmpty());               // no marking time known
        QVERIFY(!thumbs.contains("poi-9"));             // and no thumbnail
    }

    void geoJsonFeatures()
    {
        const QString out = m_tmp.filePath("targets.geojson");
        const CliRun r = runCli({"targets", m_poi, "--geojson", out, "--palette", QString::number(kPalette)});
        QCOMPARE(r.rc, 0);
        QJsonParseError parse;
        const QJsonDocument doc = QJsonDocument::fromJson(fileBytes(out), &parse);
        QCOMPARE(parse.error, QJsonParseError::NoError);
        QCOMPARE(doc["type"].toString(), QString("FeatureCollection"));
        const QJsonArray features = doc["features"].toArray();
        QCOMPARE(features.size(), 3);

        const QJsonObject a = features[0].toObject();
        QCOMPARE(a["type"].toString(), QString("Feature"));
        QCOMPARE(a["geometry"]["type"].toString(), QString("Point"));
        // Every bit of the position survives (GeoJSON order: longitude, latitude).
        QCOMPARE(a["geometry"]["coordinates"][0].toDouble(), -10.987654321);
        QCOMPARE(a["geometry"]["coordinates"][1].toDouble(), 59.123456789);
        const QJsonObject pa = a["properties"].toObject();
        QCOMPARE(pa["id"].toInt(), 7);
        QCOMPARE(pa["latitude"].toDouble(), 59.123456789);
        QCOMPARE(pa["time"].toString(), QString("2026-03-10T06:17:36.789Z"));
        QCOMPARE(pa["notes"].toString(), QString("wreck, \"large\"\nbow north"));
        QCOMPARE(pa["palette"].toString(), QString("BlackRedGreen"));
        // The folder is named after the output file and the path is relative to it, which is why
        // it resolves against the temporary folder on the next line.
        QCOMPARE(pa["thumbnail"].toString(), QString("targets_thumbnails/POI_7.png"));
        checkThumbnail(fileBytes(m_tmp.filePath(pa["thumbnail"].toString())), fixture()[0]);

        for (int i : {1, 2}) {
            const QJsonObject f = features[i].toObject();
            QVERIFY(f.contains("geometry"));
            // isNull is false for a key that is absent, so these checks demand an explicit null: a
            // target without a position still has its geometry and position members.
            QVERIFY(f["geometry"].isNull());
            QVERIFY(f["properties"]["latitude"].isNull());
            QVERIFY(f["properties"]["longitude"].isNull());
        }
        QCOMPARE(features[1]["properties"]["id"].toInt(), 8);
        QCOMPARE(features[2]["properties"]["id"].toInt(), 9);
        QVERIFY(features[2]["properties"]["time"].isNull());
        QVERIFY(features[2]["properties"]["thumbnail"].isNull());
    }

    void severalFormatsInOneRun()
    {
        const QString kml = m_tmp.filePath("both/t.kml");
        const QString csv = m_tmp.filePath("both/t.csv");
        // The tool reports a missing output folder as an error, as the "folder missing" row below
        // shows, so the test makes it first.
        QVERIFY(QDir().mkpath(m_tmp.filePath("both")));
        const CliRun r = runCli({"targets", m_poi, "--kml", kml, "--csv", csv});
        QCOMPARE(r.rc, 0);
        QCOMPARE(placemarks(fileBytes(kml)).size(), 3);
        // The line break in the first target's notes is a lone LF and is not counted.
        QCOMPARE(fileBytes(csv).count("\r\n"), 4);   // header and three rows
    }

    void badFilesAndArguments_data()
    {
        QTest::addColumn<QStringList>("args");   // "@" stands for the file under test
        QTest::addColumn<int>("cut");            // bytes cut from a good file; -1: missing file
        // The rows expect 1 for an input file that is missing or damaged, 2 for wrong arguments
        // and 3 for an output that cannot be written.
        QTest::addColumn<int>("rc");
        QTest::addColumn<QString>("message");
        QTest::newRow("cut inside the last record") << QStringList{"@", "--csv", "out.csv"} << 20 << 1
                                                    << "damaged after 2 complete point(s); nothing written";
        // The huge cut is limited in the test to the file size less 20, so exactly 20 bytes
        // remain.
        QTest::newRow("header only, cut") << QStringList{"@", "--kml", "out.kml"} << 9999999 << 1
                                          << "not a POI file";
        QTest::newRow("missing file") << QStringList{"@", "--csv", "out.csv"} << -1 << 1 << "no such file";
        QTest::newRow("no output") << QStringList{"@"} << 0 << 2 << "usage:";
        QTest::newRow("output without name") << QStringList{"@", "--geojson"} << 0 << 2 << "needs an output file";
        QTest::newRow("unknown option") << QStringList{"@", "--shp", "x"} << 0 << 2 << "unknown or incomplete option --shp";
        QTest::newRow("palette out of range") << QStringList{"@", "--csv", "out.csv", "--palette", "9"} << 0 << 2
                                              << "--palette takes a number from 0 to 7";
        // The temporary folder is not known until the test runs, so "@dir" holds its place in the
        // expected message.
        QTest::newRow("folder missing") << QStringList{"@", "--kmz", "no/such/dir/out.kmz"} << 0 << 3
                                        << "cannot write " + QString("%1: ").arg("@dir/no/such/dir/out.kmz")
                                               + QString::fromLocal8Bit(std::strerror(ENOENT));
    }
    void badFilesAndArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(int, cut);
        QFETCH(int, rc);
        QFETCH(QString, message);
        QTemporaryDir dir;
        message.replace("@dir", dir.path());
        const QString file = dir.filePath("bad.POI");
        if (cut >= 0) {
            QByteArray bytes = fileBytes(m_poi);
            // Never cuts the last 20 bytes that remain. A cut of 0 leaves a good file, so the
            // argument rows fail for their arguments alone.
            bytes.chop(std::min<qsizetype>(cut, bytes.size() - 20));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        // Output names are moved into the temporary folder too, so nothing lands in the working
        // directory. Options and other words pass through unchanged.
        for (QString& a : args) {
            if (a == "@")
                a = file;
            else if (a.startsWith("out") || a.startsWith("no/"))
                a = dir.filePath(a);
        }
        args.prepend("targets");
        const CliRun r = runCli(args);
        QCOMPARE(r.rc, rc);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Exactly one line of error text, so a usage message must also fit on one line.
        QCOMPARE(r.err.count('\n'), 1);
        // A run that fails must not leave an output file behind, not even a partial one.
        QVERIFY(!QFile::exists(dir.filePath("out.csv")) && !QFile::exists(dir.filePath("out.kml")));
    }

    // Time and notes ride in a record of their own after the target's; one that
    // does not fit its target is passed over, and the file still reads whole.
    void noteRecordsThatDoNotFit_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<quint32>("notesBytes");
        // Only this row matches both the target's id, 5, and the four bytes of text that follow.
        QTest::newRow("fits") << 5 << 4u;
        QTest::newRow("another target's") << 6 << 4u;
        QTest::newRow("notes longer than the record") << 5 << 4000u;
    }
    void noteRecordsThatDoNotFit()
    {
        QFETCH(int, id);
        QFETCH(quint32, notesBytes);
        const QString file = m_tmp.filePath("notes.POI");
        QVERIFY(PoiFile::write({target(5, 1.5, 2.5, 0, QString(), 2, 2)}, file));
        // The fixed part of the record, 26 bytes; the four bytes of "note" follow it in the file.
        QByteArray note(26, '\0');
        // Copies the bytes because several fields are not aligned for their type, such as the
        // 64-bit time at offset 14. Values go in with the machine's own byte order.
        const auto put = [&note](int at, auto v) { std::memcpy(note.data() + at, &v, sizeof v); };
        put(0, quint16(3));
        put(2, quint16(10));
        // The id, time and notes length from offset 10 on take 4 + 8 + 4 = 16 bytes, and the text
        // 4 more. This stays 20 even when the notes length claims 4000, so the two disagree in
        // that row.
        put(4, quint32(16 + 4));
        put(8, quint16(1));
        put(10, qint32(id));
        put(14, qint64(1773123456789));
        put(22, quint32(notesBytes));
        QFile f(file);
        QVERIFY(f.open(QIODevice::Append));
        f.write(note + "note");
        // Flushes the appended bytes before the file is opened again for reading.
        f.close();
        QList<PoiRecord> back;
        QVERIFY(PoiFile::read(file, back));
        QCOMPARE(back.size(), 1);
        // A record that does not fit is dropped as a whole: its time is ignored along with its
        // notes, and the target keeps the 0 and empty text it was written with.
        const bool fits = id == 5 && notesBytes == 4;
        QCOMPARE(back[0].notes, fits ? QString("note") : QString());
        QCOMPARE(back[0].markedMs, fits ? qint64(1773123456789) : qint64(0));
    }
};

// No GUI application is needed, since QImage loads PNG data without one.
QTEST_GUILESS_MAIN(TstTargetReport)
#include "tst_targetreport.moc"
