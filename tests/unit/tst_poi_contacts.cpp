// Contacts in the POI file: the contact record round trip, older files read as
// before, the previous release's reader on files written now, and contact records
// that are cut or whose sizes lie.
#include "OldPoiReader.h"
#include "showClass/POIImageProvider.h"
#include "showClass/PoiFile.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <cstring>

namespace {

QByteArray le16(uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); }
QByteArray le32(uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); }
QByteArray le64(int64_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 8); }
QByteArray f64(double v) { return QByteArray(reinterpret_cast<const char*>(&v), 8); }

PoiRecord point(int id, double lat)
{
    PoiRecord p;
    p.id = id;
    p.state = 2;
    p.acrossTrack = -14.25;
    p.pathOffset = 300.5 + id;
    p.latitude = lat;
    p.longitude = 24.9 + lat / 100.0;
    p.viewTopPath = 320.0;
    p.viewPan = 1.5;
    p.viewScale = 0.04;
    p.imageWidth = 6;
    p.imageHeight = 4;
    p.image = QByteArray(24, char(id));
    p.markedMs = 1767400000000 + id;
    p.notes = QStringLiteral("point %1, \"quoted\"").arg(id);
    return p;
}

PoiRecord contact(int id, double lat)
{
    PoiRecord p = point(id, lat);
    p.length = 4.25;
    p.width = 1.5;
    p.height = PoiRecord::kUnknown;   // no shadow measured
    p.shadowLength = PoiRecord::kUnknown;
    p.line = QStringLiteral("航线_0%1.DB").arg(id);
    p.channel = PoiRecord::Port;
    p.chipScale = 0.05;
    p.chipOrientation = PoiRecord::AlongTrack;
    p.chipHeading = 187.5;
    p.chipWidth = 5;
    p.chipHeight = 3;
    p.chip = QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 15);
    p.groupId = 7;
    return p;
}

bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// The fields a reader of any release gives back.
void compareBase(const PoiRecord& a, const PoiRecord& b)
{
    QCOMPARE(a.id, b.id);
    QCOMPARE(a.state, b.state);
    QCOMPARE(a.acrossTrack, b.acrossTrack);
    QCOMPARE(a.pathOffset, b.pathOffset);
    QCOMPARE(a.latitude, b.latitude);
    QCOMPARE(a.longitude, b.longitude);
    QCOMPARE(a.viewTopPath, b.viewTopPath);
    QCOMPARE(a.viewPan, b.viewPan);
    QCOMPARE(a.viewScale, b.viewScale);
    QCOMPARE(a.imageWidth, b.imageWidth);
    QCOMPARE(a.imageHeight, b.imageHeight);
    QCOMPARE(a.image, b.image);
    QCOMPARE(a.markedMs, b.markedMs);
    QCOMPARE(a.notes, b.notes);
}

void compareContact(const PoiRecord& a, const PoiRecord& b)
{
    QVERIFY2(same(a.length, b.length) && same(a.width, b.width) && same(a.height, b.height)
                 && same(a.shadowLength, b.shadowLength),
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(a.length).arg(a.width).arg(a.height).arg(a.shadowLength)));
    QCOMPARE(a.line, b.line);
    QCOMPARE(a.channel, b.channel);
    QCOMPARE(a.chipScale, b.chipScale);
    QCOMPARE(a.chipOrientation, b.chipOrientation);
    QCOMPARE(a.chipHeading, b.chipHeading);
    QCOMPARE(a.chipWidth, b.chipWidth);
    QCOMPARE(a.chipHeight, b.chipHeight);
    QCOMPARE(a.chip, b.chip);
    QCOMPARE(a.groupId, b.groupId);
}

QByteArray fileBytes(const QList<PoiRecord>& pois)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.POI"));
    if (!PoiFile::write(pois, path))
        return {};
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

bool readBytes(QByteArray bytes, QList<PoiRecord>& out, QString* error = nullptr)
{
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    return PoiFile::read(b, QStringLiteral("test"), out, error);
}

bool readOld(QByteArray bytes, QList<PoiRecord>& out)
{
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    return OldPoiReader::read(b, out);
}

// A file of the previous release, made by hand: header, one point with its note.
QByteArray olderFile()
{
    const PoiRecord p = point(3, 59.5);
    QByteArray body = le32(uint32_t(p.id)) + le32(p.state) + f64(p.acrossTrack) + f64(p.pathOffset)
        + f64(p.longitude) + f64(p.latitude) + f64(p.viewTopPath) + f64(p.viewPan) + f64(p.viewScale) + le32(6)
        + le32(4) + le32(24) + p.image;
    QByteArray f = le16(1) + le16(10) + le32(uint32_t(body.size())) + le16(1) + body;
    const QByteArray notes = p.notes.toUtf8();
    f += le16(3) + le16(10) + le32(uint32_t(16 + notes.size())) + le16(1) + le32(uint32_t(p.id)) + le64(p.markedMs)
        + le32(uint32_t(notes.size())) + notes;
    QByteArray header = QByteArray("POI\0", 4) + QByteArray("1.0.0").leftJustified(16, '\0') + le16(34)
        + le32(uint32_t(34 + f.size())) + le64(1767400000000);
    return header + f;
}

// Where the contact record of the `index`th contact record of a file starts.
int contactRecordAt(const QByteArray& bytes, int index)
{
    int pos = PoiFile::kHeaderSize;
    while (pos + PoiFile::kRecordHeaderSize <= bytes.size()) {
        uint16_t type;
        uint32_t body;
        std::memcpy(&type, bytes.constData() + pos, 2);
        std::memcpy(&body, bytes.constData() + pos + 4, 4);
        if (type == PoiFile::kContactRecordType && index-- == 0)
            return pos;
        pos += PoiFile::kRecordHeaderSize + int(body);
    }
    return -1;
}

void poke32(QByteArray& b, int at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

} // namespace

class TstPoiContacts : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip()
    {
        PoiRecord full = contact(1, 59.1);
        full.height = 0.8;
        full.shadowLength = 2.75;
        full.channel = PoiRecord::Starboard;
        PoiRecord unknowns = contact(2, 59.2);   // length and width only, no chip
        unknowns.chip.clear();
        unknowns.chipWidth = unknowns.chipHeight = 0;
        unknowns.chipScale = 0.0;
        unknowns.chipOrientation = PoiRecord::NorthUp;
        unknowns.chipHeading = 0.0;
        unknowns.groupId = -1;
        unknowns.line = QStringLiteral("live 航线_03_1.DB");
        const PoiRecord plain = point(3, 59.3);   // no contact record at all
        const QList<PoiRecord> pois{full, unknowns, plain};
        QList<PoiRecord> back;
        QString error;
        QVERIFY(readBytes(fileBytes(pois), back, &error));
        QVERIFY(error.isEmpty());
        QCOMPARE(back.size(), 3);
        for (int i = 0; i < 3; ++i) {
            compareBase(back[i], pois[i]);
            compareContact(back[i], pois[i]);
        }
        QVERIFY(std::isnan(back[1].height) && std::isnan(back[2].length));
        QVERIFY(!back[2].isContact());
    }

    void olderFileReadsAsBefore()
    {
        const QByteArray older = olderFile();
        QList<PoiRecord> now, then;
        QVERIFY(readBytes(older, now));
        QVERIFY(readOld(older, then));
        QCOMPARE(now.size(), 1);
        QCOMPARE(then.size(), 1);
        compareBase(now[0], then[0]);
        QVERIFY(!now[0].isContact());
        // And a point without contact fields is written as that release wrote it.
        QCOMPARE(fileBytes({point(3, 59.5)}).mid(34), older.mid(34));
    }

    void previousReaderReadsNewFiles()
    {
        const QList<PoiRecord> pois{contact(1, 58.0), point(2, 58.1), contact(3, 58.2)};
        const QByteArray bytes = fileBytes(pois);
        QVERIFY(contactRecordAt(bytes, 1) > 0);
        QList<PoiRecord> then, now;
        QVERIFY(readOld(bytes, then));
        QVERIFY(readBytes(bytes, now));
        QCOMPARE(then.size(), 3);
        for (int i = 0; i < 3; ++i)
            compareBase(then[i], now[i]);
        // The file ending in a contact record (nothing after it to read) too.
        then.clear();
        QVERIFY(readOld(fileBytes({contact(9, 1.0)}), then));
        QCOMPARE(then.size(), 1);
        QCOMPARE(then[0].id, 9);
    }

    void badContactRecords_data()
    {
        QTest::addColumn<int>("cut");        // bytes cut from the end of the file
        QTest::addColumn<int>("at");         // body offset of the 32-bit field to change, or -1
        QTest::addColumn<uint>("value");
        // The file: contact 1, contact 2 (line 12 bytes, chip 5 x 3); the second record is spoilt.
        QTest::newRow("cut inside the chip") << 6 << -1 << 0u;
        QTest::newRow("cut inside the body") << 15 + 12 + 40 << -1 << 0u;
        QTest::newRow("record shorter than its body") << 0 << -6 << 40u;
        QTest::newRow("record claims more than the file") << 0 << -6 << 1000u;
        QTest::newRow("line longer than the record") << 0 << 60 << 200u;
        QTest::newRow("line beyond any limit") << 0 << 60 << 0xFFFFFFF0u;
        QTest::newRow("chip bytes not width x height") << 0 << 72 << 14u;
        QTest::newRow("chip wider than any chip") << 0 << 64 << 70000u;
        QTest::newRow("sizes that wrap when added") << 0 << 72 << 0xFFFFFFF6u;
    }
    void badContactRecords()
    {
        QFETCH(int, cut);
        QFETCH(int, at);
        QFETCH(uint, value);
        PoiRecord second = contact(2, 57.2);
        second.line = QStringLiteral("line-02.XTF_");   // 12 bytes
        QByteArray bytes = fileBytes({contact(1, 57.1), second});
        const int rec = contactRecordAt(bytes, 1);
        QVERIFY(rec > 0);
        QCOMPARE(bytes.size() - rec, 10 + 76 + 12 + 15);
        bytes.chop(cut);
        if (at == -6)
            poke32(bytes, rec + 4, value);   // the record header's body size
        else if (at >= 0)
            poke32(bytes, rec + 10 + at, value);
        QList<PoiRecord> out;
        QString error;
        QVERIFY(!readBytes(bytes, out, &error));
        QVERIFY2(error.contains(QString::number(rec)), qPrintable(error));
        QCOMPARE(out.size(), 2);   // both points read before the refusal
        // What was read before stays whole: the first contact with all it had,
        // the second point without the spoilt measurements.
        compareContact(out[0], contact(1, 57.1));
        compareBase(out[1], second);
        QVERIFY(!out[1].isContact());
    }

    // The window's store keeps what was read before a spoilt contact record and
    // tells the operator why the rest is missing.
    void theOperatorIsTold()
    {
        QByteArray bytes = fileBytes({contact(1, 57.1), contact(2, 57.2), point(3, 57.3)});
        const int rec = contactRecordAt(bytes, 1);
        poke32(bytes, rec + 10 + 72, 14);   // chip bytes that are not width x height
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("spoilt.POI"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        POIImageProvider store;
        QSignalSpy tips(&store, &POIImageProvider::sigTipsCMD);
        store.fReadPoiToBinaryFile(QUrl::fromLocalFile(path), true);
        QCOMPARE(store.pois().size(), 2);
        QCOMPARE(store.pois().at(0).length, 4.25);
        QCOMPARE(tips.count(), 1);
        const QString tip = tips.at(0).at(0).toString();
        QVERIFY2(tip.contains(QString::number(rec)) && tip.contains(QLatin1String("2")), qPrintable(tip));
    }

    void contactRecordsThatAreKeptOrPassedOver()
    {
        // A consistent record for no point just read is passed over; a later version's
        // longer record is read and its tail skipped; figures that are no lengths and
        // a chip without a scale become unknown.
        QByteArray bytes = fileBytes({contact(1, 50.0), contact(2, 50.1), contact(3, 50.2)});
        const int first = contactRecordAt(bytes, 0);
        const int second = contactRecordAt(bytes, 1);
        poke32(bytes, first + 10, 99);   // id 99: no such point before it
        std::memcpy(bytes.data() + second + 10 + 4, f64(-2.0).constData(), 8);                          // length
        std::memcpy(bytes.data() + second + 10 + 12, f64(std::numeric_limits<double>::infinity()).constData(), 8);   // width
        std::memcpy(bytes.data() + second + 10 + 44, f64(std::nan("")).constData(), 8);                 // chip scale
        // The third record as a version 2 with 8 bytes more.
        const int third = contactRecordAt(bytes, 2);
        uint32_t body;
        std::memcpy(&body, bytes.constData() + third + 4, 4);
        poke32(bytes, third + 4, body + 8);
        bytes[third + 8] = 2;
        bytes.insert(third + 10 + int(body), QByteArray(8, '\x7f'));
        bytes += fileBytes({point(4, 50.3)}).mid(34);
        QList<PoiRecord> out;
        QVERIFY(readBytes(bytes, out));
        QCOMPARE(out.size(), 4);
        QVERIFY(!out[0].isContact());
        QVERIFY(std::isnan(out[1].length) && std::isnan(out[1].width));
        QVERIFY(!out[1].hasChip());
        QCOMPARE(out[1].line, contact(2, 0).line);
        compareContact(out[2], contact(3, 50.2));
        QCOMPARE(out[3].id, 4);
    }
};

QTEST_GUILESS_MAIN(TstPoiContacts)
#include "tst_poi_contacts.moc"
