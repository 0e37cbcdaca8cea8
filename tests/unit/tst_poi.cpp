// POI store, model, image provider, PNG export and the POI file format.
// ctest-labels: tsan
#include "showClass/POIImageProvider.h"
#include "showClass/PoiFile.h"

#include <QSet>
#include <QtTest>
#include <atomic>
#include <cstring>
#include <thread>

namespace {

// Builds a point whose byte i is (i * 7 + seed) mod 256, so byte 0 is the seed itself, which
// imagesWhileTheListChanges() uses to tell points apart. The longitude follows from the latitude,
// so one argument gives a distinct position. No id is set here: a test either sets one by hand or
// lets addPoi() give it.
PoiRecord makePoi(double lat, int w = 160, int h = 120, uint8_t seed = 1)
{
    PoiRecord p;
    // Set to 1 on purpose: points read back from a file must show 0, so the tests can tell that
    // the flag is not carried over.
    p.bound = 1;
    p.acrossTrack = -12.5;
    p.pathOffset = 345.25;
    p.longitude = 121.5 + lat;
    p.latitude = lat;
    p.imageWidth = w;
    p.imageHeight = h;
    p.image.resize(qsizetype(w) * h);
    for (qsizetype i = 0; i < p.image.size(); ++i)
        p.image[i] = char(uint8_t(i * 7 + seed));
    p.viewTopPath = 400.0;
    p.viewPan = 3.5;
    p.viewScale = 0.05;
    return p;
}

// Copies the value as it lies in memory, so the result is little-endian only on a little-endian
// host. The explicit length keeps zero bytes, which a plain C string would end at.
QByteArray le32(uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); }
QByteArray le16(uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); }

} // namespace

// The tests share only m_tmp, which is deleted with the object. Each test uses file names of its
// own in it, so they do not depend on their order. The folders "no/such/dir" and "gone" must stay
// uncreated, because tests rely on their absence.
class TstPoi : public QObject
{
    Q_OBJECT
    QTemporaryDir m_tmp;

private slots:
    // Ids count up and are not reused after a removal: with 2 gone, the next point is 4, while
    // positions close up, so position 1 holds id 3. Only clearing the list starts again from 1.
    void idsAndModel()
    {
        POIImageProvider store;
        QSignalSpy updates(&store, &POIImageProvider::sigUpdatePois);
        QCOMPARE(store.addPoi(makePoi(30.1)), 1);
        QCOMPARE(store.addPoi(makePoi(30.2)), 2);
        QCOMPARE(store.addPoi(makePoi(30.3)), 3);
        store.removePoi(2);
        store.removePoi(99);   // unknown: nothing
        QCOMPARE(store.addPoi(makePoi(30.4)), 4);
        // Four additions and one real removal make five signals; removing the unknown id 99 sends
        // none.
        QCOMPARE(updates.count(), 5);
        QCOMPARE(store.poiIdAt(0), 1);
        QCOMPARE(store.poiIdAt(1), 3);
        QCOMPARE(store.poiIdAt(5), -1);
        QCOMPARE(store.poiIdAt(-1), -1);
        // makePoi() leaves the state alone, so the 2 is set by addPoi().
        QCOMPARE(store.pois().at(0).state, uint8_t(2));

        PoiModel* m = store.poiModel();
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(m->data(m->index(1), PoiModel::PoiIdRole).toInt(), 3);
        QCOMPARE(m->data(m->index(1), PoiModel::LatRole).toDouble(), 30.3);
        QCOMPARE(m->data(m->index(1), PoiModel::LonRole).toDouble(), 121.5 + 30.3);
        QVERIFY(!m->data(m->index(1), Qt::DisplayRole).isValid());
        QVERIFY(!m->data(m->index(7), PoiModel::PoiIdRole).isValid());
        // 257 is Qt::UserRole + 1. Both the number and the name are pinned here, so reordering the
        // roles would fail this line.
        QCOMPARE(m->roleNames().value(257), QByteArray("modelPoiId"));

        QCOMPARE(store.fGetCoord(3).latitude(), 30.3);
        QVERIFY(!store.fGetCoord(2).isValid());

        store.fClearPoi();
        QCOMPARE(store.fGetPoiCount(), 0);
        QCOMPARE(store.property("poiCount").toInt(), 0);
        QCOMPARE(store.addPoi(makePoi(1)), 1);
    }

    void fileSizeAndRoundTrip()
    {
        const QString path = m_tmp.filePath("two.POI");
        QList<PoiRecord> pois{makePoi(10.0), makePoi(11.0, 160, 120, 9)};
        pois[0].id = 5;
        pois[1].id = 6;
        pois[1].imageWidth = 160.7;   // fractional sizes come back truncated
        QVERIFY(PoiFile::write(pois, path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // 34 bytes of file header, then for each point 10 of record header, 76 of fixed fields and
        // 160 * 120 = 19200 of pixels: 34 + 2 * 19286 = 38606.
        QCOMPARE(bytes.size(), 38606);
        QCOMPARE(bytes.left(4), QByteArray("POI\0", 4));
        // The file header holds the total file size at offset 22 and its own length, 34, as a
        // 16-bit number at offset 20.
        QCOMPARE(bytes.mid(22, 4), le32(38606));
        QCOMPARE(bytes.mid(20, 2), le16(34));

        QList<PoiRecord> back;
        QVERIFY(PoiFile::read(path, back));
        QCOMPARE(back.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(back[i].bound, uint8_t(0));
            QCOMPARE(back[i].id, pois[i].id);
            QCOMPARE(back[i].acrossTrack, pois[i].acrossTrack);
            QCOMPARE(back[i].pathOffset, pois[i].pathOffset);
            QCOMPARE(back[i].longitude, pois[i].longitude);
            QCOMPARE(back[i].latitude, pois[i].latitude);
            QCOMPARE(back[i].viewTopPath, pois[i].viewTopPath);
            QCOMPARE(back[i].viewPan, pois[i].viewPan);
            QCOMPARE(back[i].viewScale, pois[i].viewScale);
            QCOMPARE(back[i].imageWidth, 160.0);
            QCOMPARE(back[i].imageHeight, 120.0);
            // The 160.7 x 120 point still holds 19200 bytes, exactly what the truncated size of
            // 160 x 120 needs, so the pixels come back unchanged.
            QCOMPARE(back[i].image, pois[i].image.left(160 * 120));
        }
    }

    // Each row spoils the end of a good file. "ok" is what read() returns and "count" is how many
    // points it leaves in the list, which may be more than none even when it fails.
    void readEdgeCases_data()
    {
        QTest::addColumn<QByteArray>("tail");     // appended after a good file of two POIs
        QTest::addColumn<int>("cut");             // bytes removed from the end first
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("count");
        // A whole record of type 2: type, header length 10, body length 20, version 1, then the 20
        // bytes. The reader can step over it by the lengths alone.
        const QByteArray type2 = le16(2) + le16(10) + le32(20) + le16(1) + QByteArray(20, 'x');
        QTest::newRow("complete") << QByteArray() << 0 << true << 2;
        // Seven bytes are fewer than a 10-byte record header, so they cannot begin a record and
        // the read still succeeds.
        QTest::newRow("stray bytes after last record") << QByteArray(7, '\x01') << 0 << true << 2;
        QTest::newRow("unknown record skipped") << type2 << 0 << true << 2;
        // The second point is incomplete and is dropped; the first, read before it, is kept.
        QTest::newRow("cut inside last thumbnail") << QByteArray() << 100 << false << 1;
        // Lying image count: 1,000,000 bytes claimed for a 10 x 10 thumbnail.
        QByteArray lying = le16(1) + le16(10) + le32(76) + le16(1);
        QByteArray body(76, '\0');
        // In the 76-byte fixed body the width is at offset 64, the height at 68 and the pixel
        // count at 72. Here 10 * 10 = 100 disagrees with the claimed 1,000,000.
        std::memcpy(body.data() + 64, le32(10).constData(), 4);
        std::memcpy(body.data() + 68, le32(10).constData(), 4);
        std::memcpy(body.data() + 72, le32(1000000).constData(), 4);
        QTest::newRow("image count not width x height") << lying + body << 0 << false << 2;
        // Count matches the size but the file holds far less: never allocated.
        std::memcpy(body.data() + 64, le32(60000).constData(), 4);
        std::memcpy(body.data() + 68, le32(60000).constData(), 4);
        // 60000 * 60000 = 3,600,000,000 fits an unsigned 32-bit number but not a signed one. Since
        // count and size agree, only a comparison with the bytes left in the file can refuse this
        // record.
        std::memcpy(body.data() + 72, le32(3600000000u).constData(), 4);
        QTest::newRow("huge thumbnail beyond file") << lying + body << 0 << false << 2;
        // The record header promises 76 bytes of body, but 30 follow.
        QTest::newRow("short body") << lying + body.left(30) << 0 << false << 2;
    }
    void readEdgeCases()
    {
        QFETCH(QByteArray, tail);
        QFETCH(int, cut);
        QFETCH(bool, ok);
        QFETCH(int, count);
        const QString path = m_tmp.filePath("edge.POI");
        QVERIFY(PoiFile::write({makePoi(1), makePoi(2)}, path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // The cut comes before the tail, so a row could use both. The size in the file header is
        // left as it was, so the rows with a tail that expect success also show that a longer file
        // than stated is accepted.
        bytes.chop(cut);
        bytes += tail;
        // The file is emptied before it is rewritten; otherwise a shortened version would keep the
        // old bytes at its end.
        f.resize(0);
        f.seek(0);
        f.write(bytes);
        f.close();
        QList<PoiRecord> out;
        QCOMPARE(PoiFile::read(path, out), ok);
        QCOMPARE(out.size(), count);
    }

    void foreignAndMissingFiles()
    {
        QList<PoiRecord> out;
        QVERIFY(!PoiFile::read(m_tmp.filePath("nope.POI"), out));
        const QString path = m_tmp.filePath("foreign.POI");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 64 bytes, longer than the 34-byte file header, so the file is not refused for being too
        // short.
        f.write(QByteArray("PNG\0", 4) + QByteArray(60, '\0'));
        f.close();
        QVERIFY(!PoiFile::read(path, out));
        QVERIFY(out.isEmpty());
        QVERIFY(!PoiFile::write({}, m_tmp.filePath("no/such/dir/x.POI")));
    }

    void appendAndReplace()
    {
        const QString path = m_tmp.filePath("ids.POI");
        QList<PoiRecord> file{makePoi(7), makePoi(8)};
        file[0].id = 7;
        file[1].id = 8;
        QVERIFY(PoiFile::write(file, path));

        POIImageProvider store;
        store.addPoi(makePoi(1));
        store.addPoi(makePoi(2));
        QCOMPARE(store.nextId(), 3);
        // With false the points are appended and renumbered: ids 7 and 8 from the file become 3
        // and 4, after the two already in the list. With true, below, they replace the list.
        store.fReadPoiToBinaryFile(QUrl::fromLocalFile(path), false);
        QCOMPARE(store.fGetPoiCount(), 4);
        QCOMPARE(store.poiIdAt(2), 3);
        QCOMPARE(store.poiIdAt(3), 4);
        QCOMPARE(store.nextId(), 5);
        QCOMPARE(store.pois().at(2).bound, uint8_t(0));

        // Replacing keeps the file's ids; the next id is past all of them, so a
        // point marked afterwards does not repeat one.
        store.fReadPoiToBinaryFile(QUrl::fromLocalFile(path), true);
        QCOMPARE(store.fGetPoiCount(), 2);
        QCOMPARE(store.poiIdAt(0), 7);
        QCOMPARE(store.poiIdAt(1), 8);
        QCOMPARE(store.nextId(), 9);
        QCOMPARE(store.addPoi(makePoi(3)), 9);
    }

    // A file written by another tool may repeat ids (or carry none): replacing
    // with it gives every point an id of its own.
    void replaceWithRepeatedIds()
    {
        const QString path = m_tmp.filePath("repeated.POI");
        QList<PoiRecord> file{makePoi(1), makePoi(2), makePoi(3), makePoi(4)};
        // One repeat and one missing id. The first 5 and the 2 keep their ids, so the new ids for
        // the second and third points must avoid not only 5 but also the 2 that comes after them.
        const int ids[] = {5, 5, 0, 2};
        for (int i = 0; i < 4; ++i)
            file[i].id = ids[i];
        QVERIFY(PoiFile::write(file, path));
        POIImageProvider store;
        store.fReadPoiToBinaryFile(QUrl::fromLocalFile(path), true);
        QCOMPARE(store.fGetPoiCount(), 4);
        QSet<int> seen;
        for (int i = 0; i < 4; ++i)
            seen.insert(store.poiIdAt(i));
        QCOMPARE(seen.size(), 4);
        QCOMPARE(store.poiIdAt(0), 5);
        QCOMPARE(store.poiIdAt(3), 2);
        QVERIFY(store.nextId() > *std::max_element(seen.begin(), seen.end()));
    }

    void images()
    {
        POIImageProvider store;
        // A width of 5 is not a multiple of 4, while QImage aligns its rows to 4 bytes. Pixels
        // copied as one block would therefore shift from the second row on; the check of the last
        // pixel, byte 2 * 5 + 4 = 14 with value 14 * 7 + 1 = 99, would show it.
        PoiRecord p = makePoi(1, 5, 3);
        const int id = store.addPoi(p);
        store.fSetColorTable(ColorTable::Gray);
        QSize size;
        const QImage img = store.requestImage(QString::number(id), &size, QSize(10, 10));
        // The requested 10 x 10 is not applied: the image keeps the size of the point.
        QCOMPARE(img.size(), QSize(5, 3));
        QCOMPARE(img.format(), QImage::Format_Indexed8);
        QCOMPARE(img.pixelIndex(4, 2), int(uint8_t(p.image[2 * 5 + 4])));
        QCOMPARE(img.color(200), qRgb(200, 200, 200));
        // Unknown and non-numeric ids, and a POI without pixels: the placeholder.
        QCOMPARE(store.requestImage("abc", &size, QSize()).size(), QSize(640, 480));
        QCOMPARE(store.requestImage("99", &size, QSize()).size(), QSize(640, 480));
        PoiRecord empty = makePoi(2, 50, 50);
        empty.image.truncate(10);   // fewer bytes than its size says
        const int emptyId = store.addPoi(empty);
        QCOMPARE(store.requestImage(QString::number(emptyId), &size, QSize()).size(), QSize(640, 480));
        // An invalid palette index is refused; the current one stays.
        store.fSetColorTable(ColorTable::colorName(9));
        QCOMPARE(store.colorTable(), ColorTable::Gray);
    }

    // Asynchronous images are read on Qt's image-reader thread while the UI thread
    // adds, removes and clears POIs: every image is whole (the POI's own pixels or
    // the placeholder). Also meant to run under ThreadSanitizer.
    void imagesWhileTheListChanges()
    {
        POIImageProvider store;
        std::atomic<bool> done{false};
        // The reader only counts, and the test checks the count after join(): a failing QVERIFY in
        // the lambda would merely return from the lambda.
        std::atomic<int> broken{0};
        std::atomic<int> served{0};
        std::thread reader([&] {
            QSize size;
            while (!done.load()) {
                // Ids 1 to 40 mix points that exist, were removed or are not yet added. Clearing
                // restarts the numbering, so the same ids come into use again.
                for (int id = 1; id <= 40; ++id) {
                    const QImage img = store.requestImage(QString::number(id), &size, QSize());
                    // Every POI here is 16 x 8 with pixel (0,0) = its seed; the placeholder is grey.
                    const bool whole = img.size() == QSize(640, 480)
                                       || (img.size() == QSize(16, 8) && img.pixelIndex(0, 0) == id % 200 + 1);
                    broken += whole ? 0 : 1;
                    ++served;
                }
            }
        });
        for (int round = 0; round < 30; ++round) {
            for (int i = 0; i < 30; ++i) {
                // nextId() foretells the id that addPoi() gives, as this thread alone changes the
                // list. The seed depends only on the id (id 1 gives 2, id 40 gives 41), so an id
                // reused after a clear has the same first pixel and the reader can check it
                // without knowing the round.
                const int next = store.nextId();
                store.addPoi(makePoi(i, 16, 8, uint8_t(next % 200 + 1)));
            }
            // Removes every second one of the 30 points just added, leaving gaps among the ids.
            for (int id = store.nextId() - 30; id < store.nextId(); id += 2)
                store.removePoi(id);
            store.fSetColorTable(ColorTable::colorName(round % 7));
            if (round % 3 == 2)
                store.fClearPoi();
        }
        // The loop above may end before the reader has got going. Waiting for more than 200
        // images, over five passes through the 40 ids, keeps the test from passing with nothing
        // checked.
        QTRY_VERIFY(served.load() > 200);
        done = true;
        reader.join();
        QCOMPARE(broken.load(), 0);
    }

    void pngExportTellsTheOperator()
    {
        POIImageProvider store;
        const int id = store.addPoi(makePoi(1, 160, 120));
        QVERIFY2(store.fPngNameFor(id).startsWith(QStringLiteral("POI_%1_").arg(id)), qPrintable(store.fPngNameFor(id)));
        QVERIFY(store.fPngNameFor(id).endsWith(QStringLiteral(".PNG")));
        QSignalSpy tips(&store, &POIImageProvider::sigTipsCMD);
        const QString file = m_tmp.filePath(store.fPngNameFor(id));
        QVERIFY(store.fSavePoiToPng(id, QUrl::fromLocalFile(file)));
        QCOMPARE(tips.count(), 1);
        QVERIFY2(tips.at(0).at(0).toString().endsWith(file), qPrintable(tips.at(0).at(0).toString()));
        QCOMPARE(QImage(file).size(), QSize(160, 120));
        // An unknown id fails without a tip, unlike the failed write below, which returns false
        // and adds one.
        QVERIFY(!store.fSavePoiToPng(42, QUrl::fromLocalFile(file)));   // no such POI: nothing
        QCOMPARE(tips.count(), 1);
        // A folder that does not exist: the operator is told.
        QVERIFY(!store.fSavePoiToPng(id, QUrl::fromLocalFile(m_tmp.filePath("no/such/dir/p.PNG"))));
        QCOMPARE(tips.count(), 2);
        QVERIFY(tips.at(1).at(0).toString().contains(QStringLiteral("失败")));
        // Offered beside the recording; nothing when there is none or its folder is gone.
        QVERIFY(store.fRecordingFolder().isEmpty());
        // line.DB is not created: the folder alone decides whether it is offered.
        store.setRecordingFile(m_tmp.filePath("line.DB"));
        QCOMPARE(store.fRecordingFolder(), QUrl::fromLocalFile(m_tmp.path()));
        store.setRecordingFile(m_tmp.filePath("gone/line.DB"));
        QVERIFY(store.fRecordingFolder().isEmpty());
    }

    // The target report is written from the list as it was when asked for, while
    // the operator goes on changing the list; a second request meanwhile waits.
    void targetExportWhileTheListChanges()
    {
        POIImageProvider store;
        for (int i = 0; i < 40; ++i)
            store.addPoi(makePoi(i, 160, 120));
        QSignalSpy done(&store, &POIImageProvider::sigTargetsExported);
        QSignalSpy tips(&store, &POIImageProvider::sigTipsCMD);
        const QString csv = m_tmp.filePath("while.csv");
        store.fExportTargets(QUrl::fromLocalFile(m_tmp.filePath("while.geojson")), 0);
        // The export counts as running as soon as the call returns, which is what makes the next
        // request a second one.
        QVERIFY(store.targetExportRunning());
        store.fExportTargets(QUrl::fromLocalFile(csv), 3);   // refused with a tip while one runs
        for (int i = 0; i < 20; ++i) {
            // Each pass edits the first point, removes the second and adds a small one, so notes,
            // order and pixels change while the export may still be reading its copy.
            store.fSetPoiNotes(store.poiIdAt(0), QStringLiteral("changed %1").arg(i));
            store.removePoi(store.poiIdAt(1));
            store.addPoi(makePoi(100 + i, 16, 8));
        }
        store.fClearPoi();
        QTRY_COMPARE(done.count(), 1);
        QVERIFY(done.at(0).at(0).toBool());
        // Waited for separately, so the test does not depend on the flag having dropped by the
        // time the signal arrives.
        QTRY_VERIFY(!store.targetExportRunning());
        // The refused request was not queued: its file is absent even after the first export has
        // finished.
        QVERIFY(!QFile::exists(csv));
        QCOMPARE(tips.count(), 2);
        QFile f(m_tmp.filePath("while.geojson"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The closing quote in the pattern keeps "FeatureCollection" out of the count. 40 is the
        // number of points at the time of the request, although the list has been cleared since.
        QCOMPARE(f.readAll().count("\"Feature\""), 40);
    }
};

// QTEST_MAIN creates an application object, whose event loop the QTRY waits run so that queued
// signals can arrive.
QTEST_MAIN(TstPoi)
#include "tst_poi.moc"
