// ctest-link: oq_sidescan_cli
// The contact reports for people, as a reader meets them: the HTML page opened
// in headless Chromium (tests/browser/report_in_browser.py), every thumbnail
// loaded, nothing fetched, the table sorted by clicks on its headings, and notes
// full of markup shown as text; the PDF read back by pdftotext. Both made by the
// real sidescan-cli program (a PDF needs the QGuiApplication its main makes).
// Beside them, the notes' escaping in every format, read back by a parser of
// that format.
#include "CliRun.h"
#include "TestSupport.h"
#include "showClass/PoiFile.h"
#include "survey/TargetReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr qint64 kT0 = 1773123456000;

PoiRecord contact(int id, double lat, double lon, qint64 ms, const QString& notes, int w = 12, int h = 9)
{
    PoiRecord p;
    p.id = id;
    p.latitude = lat;
    p.longitude = lon;
    p.markedMs = ms;
    p.notes = notes;
    p.imageWidth = w;
    p.imageHeight = h;
    p.image.resize(qsizetype(w) * h);
    for (qsizetype i = 0; i < p.image.size(); ++i)
        p.image[i] = char(uint8_t(i * 13 + id));
    return p;
}

PoiRecord measured(PoiRecord p, double length, double width, double height, double shadow, const QString& line,
                   int8_t channel)
{
    p.length = length;
    p.width = width;
    p.height = height;
    p.shadowLength = shadow;
    p.line = line;
    p.channel = channel;
    return p;
}

// Ids whose text order differs from their numeric one (lengths too), an
// unknown position, time and measurements, notes that try to be markup; 10 and
// 11 one object seen on two lines (1 m apart), 10 with an image chip.
QList<PoiRecord> fixture()
{
    PoiRecord ten = measured(contact(10, 59.5, -10.25, kT0 + 2000, QStringLiteral("a \"quoted\" note, with a comma")),
                             4.25, 1.5, PoiRecord::kUnknown, 3.0, QStringLiteral("L1.xtf"), PoiRecord::Starboard);
    ten.chipScale = 0.05;
    ten.chipWidth = 20;
    ten.chipHeight = 16;
    ten.chip = QByteArray(20 * 16, '\x40');
    return {ten,
            contact(9, kNaN, kNaN, kT0, QStringLiteral("<script>window.oqInjected = 1;</script>")),
            measured(contact(100, 59.25, 10.5, kT0 + 1000, QStringLiteral("line one\nline two & <b>three</b>")), 12.0,
                     5.0, 2.0, 6.0, QStringLiteral("L2.xtf"), PoiRecord::Port),
            measured(contact(7, -33.75, 151.2, 0, QStringLiteral("<img src=x onerror=\"window.oqInjected = 2\">")), 0.8,
                     0.5, 0.25, 1.0, QStringLiteral("L1.xtf"), PoiRecord::Port),
            measured(contact(11, 59.5 + 1.0 / 111200, -10.25, kT0 + 3000, QString()), 4.5, 1.25, 1.0, 2.5,
                     QStringLiteral("L2.xtf"), PoiRecord::Starboard)};
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Run
{
    int rc = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString& program, const QStringList& args, int timeoutMs = 60000)
{
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = "timed out";
        return r;
    }
    r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QString cli()
{
    return TestSupport::binaryPath("tools/sidescan-cli/sidescan-cli");
}

// The rows and fields of a CSV text as a spreadsheet reads them (RFC 4180:
// quotes doubled, line breaks inside quotes).
QList<QStringList> csvRows(const QString& text)
{
    QList<QStringList> rows(1);
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += c, ++i;
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.last() << field;
            field.clear();
        } else if (c == '\n' || c == '\r') {
            // A spreadsheet ends a row at any unquoted line break.
            rows.last() << field;
            field.clear();
            rows.append(QStringList());
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            field += c;
        }
    }
    if (rows.last().isEmpty() && field.isEmpty())
        rows.removeLast();
    return rows;
}

} // namespace

class TstContactReport : public QObject
{
    Q_OBJECT
    QTemporaryDir m_tmp;
    QString m_poi;

private slots:
    void initTestCase()
    {
        m_poi = m_tmp.filePath("contacts.POI");
        QVERIFY(PoiFile::write(fixture(), m_poi));
    }

    void htmlInBrowser()
    {
        const QString page = m_tmp.filePath("report.html");
        const Run made = run(cli(), {"targets", m_poi, "--html", page, "--coordinates", "dm"});
        QVERIFY2(made.rc == 0, made.err.constData());
        const Run b = run("/usr/bin/python3", {QString::fromLocal8Bit(qgetenv("OQ_SOURCE_DIR"))
                                                   + "/tests/browser/report_in_browser.py",
                                               page},
                          120000);
        QVERIFY2(b.rc == 0, b.err.constData());
        QJsonParseError parse;
        const QJsonObject r = QJsonDocument::fromJson(b.out, &parse).object();
        QVERIFY2(parse.error == QJsonParseError::NoError, b.out.constData());

        // Every contact's image is in the page and decodes (the chip where there is
        // one, else the thumbnail); nothing else is fetched.
        const QJsonArray images = r["images"].toArray();
        QCOMPARE(images.size(), fixture().size());
        for (const QJsonValue& i : images) {
            const int width = i["alt"].toString() == "contact 10" ? 20 : 12;
            QVERIFY2(i["complete"].toBool() && i["naturalWidth"].toInt() == width, qPrintable(i["alt"].toString()));
        }
        QCOMPARE(r["resources"].toArray().size(), 0);
        // Notes are shown as typed: no script of theirs is in the page or ran.
        QCOMPARE(r["scripts"].toInt(), 1);
        QVERIFY(!r["injected"].toBool());
        const QJsonArray rows = r["rows"].toArray();
        const QStringList headings = r["headings"].toVariant().toStringList();
        const int notes = int(headings.indexOf("Notes"));
        const int latitude = int(headings.indexOf("Latitude"));
        QVERIFY(notes >= 0 && latitude >= 0);
        QCOMPARE(rows.size(), fixture().size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QJsonArray cells = rows[i]["cells"].toArray();
            QCOMPARE(cells[notes].toString(), fixture()[i].notes);
        }
        // Degrees and minutes with the hemisphere; an unknown position or size is empty.
        const auto cell = [&](int row, const char* heading) {
            return rows[row]["cells"][int(headings.indexOf(heading))].toString();
        };
        QCOMPARE(cell(3, "Latitude"), QString("33°45.00000'S"));
        QCOMPARE(cell(1, "Latitude"), QString());
        QCOMPARE(cell(0, "Length"), QString("4.25 m"));
        QCOMPARE(cell(0, "Width"), QString("1.50 m"));
        QCOMPARE(cell(0, "Height"), QString());
        QCOMPARE(cell(0, "Shadow"), QString("3.00 m"));
        QCOMPARE(cell(0, "Line"), QString("L1.xtf"));
        QCOMPARE(cell(0, "Channel"), QString("starboard"));
        for (const char* unknown : {"Length", "Width", "Height", "Shadow", "Line", "Channel"})
            QCOMPARE(cell(1, unknown), QString());
        // 10 and 11 are one object seen on two lines, offered for the operator to decide.
        QCOMPARE(cell(0, "Object"), cell(4, "Object"));
        QVERIFY(cell(0, "Object") != cell(2, "Object"));
        const QJsonArray objects = r["objects"].toArray();
        QCOMPARE(objects.size(), 4);
        const QJsonArray both = objects[cell(0, "Object").toInt() - 1]["cells"].toArray();
        QCOMPARE(both[1].toString(), QString("offered"));
        QCOMPARE(both[2].toString(), QString("2"));
        QCOMPARE(both[3].toString(), QString("10, 11"));
        QCOMPARE(both[4].toString(), QString("L1.xtf, L2.xtf"));
        QCOMPARE(both[5].toString(), QString("59°30.00027'N"));   // half way between them
        QCOMPARE(both[7].toString(), QString("0.50 m"));

        // One click sorts up, the next down; numbers as numbers, unknowns last.
        const QJsonObject clicks = r["clicks"].toObject();
        const auto order = [&](const char* heading, int click) {
            QStringList ids;
            for (const QJsonValue& v : clicks[heading].toArray()[click].toArray())
                ids << v.toString().mid(8);
            return ids.join(' ');
        };
        QCOMPARE(order("Id", 0), QString("7 9 10 11 100"));
        QCOMPARE(order("Id", 1), QString("100 11 10 9 7"));
        QCOMPARE(order("Latitude", 0), QString("7 100 10 11 9"));
        QCOMPARE(order("Latitude", 1), QString("11 10 100 7 9"));
        QCOMPARE(order("Length", 0), QString("7 10 11 100 9"));
        QCOMPARE(order("Length", 1), QString("100 11 10 7 9"));
        QCOMPARE(order("Time (UTC)", 0), QString("9 100 10 11 7"));
        QCOMPARE(order("Time (UTC)", 1), QString("11 10 100 9 7"));
    }

    void pdfText()
    {
        const QString pdf = m_tmp.filePath("report.pdf");
        const Run made = run(cli(), {"targets", m_poi, "--pdf", pdf, "--coordinates", "dm"});
        QVERIFY2(made.rc == 0, made.err.constData());
        QVERIFY(fileBytes(pdf).startsWith("%PDF-"));
        const Run text = run("pdftotext", {"-layout", pdf, "-"});
        QVERIFY2(text.rc == 0, text.err.constData());
        const QString t = QString::fromUtf8(text.out);
        for (const PoiRecord& p : fixture()) {
            QVERIFY2(t.contains(QStringLiteral("Contact %1\n").arg(p.id)) || t.contains(QStringLiteral("Contact %1 ").arg(p.id)),
                     qPrintable(t));
            QVERIFY2(t.contains(p.notes.section('\n', 0, 0)), qPrintable(p.notes));
        }
        QVERIFY(t.contains("33°45.00000'S"));
        QVERIFY(t.contains("151°12.00000'E"));
        QVERIFY(t.contains("2026-03-10T06:17:36.000Z"));
        // The object seen on two lines, with its observations; the sizes.
        QVERIFY2(t.contains("Object 1 (offered)"), qPrintable(t));
        QVERIFY(t.contains("10, 11"));
        QVERIFY(t.contains("4.25 m") && t.contains("12.00 m"));
    }

    // The files for programs carry every measurement; an unknown one is empty
    // (CSV, KML) or null (GeoJSON), never 0. The object is the report's number
    // for the thing on the seabed: shared by the two sightings of one.
    void measurementsInEveryFormat()
    {
        const QList<PoiRecord> pois = fixture();
        const QStringList keys{"object", "length_m", "width_m", "height_m", "shadow_length_m", "line", "channel",
                               "group_id"};
        // Per contact, as text ("" unknown).
        const QList<QStringList> expected{
            {"1", "4.250", "1.500", "", "3.000", "L1.xtf", "starboard", ""},
            {"2", "", "", "", "", "", "", ""},
            {"3", "12.000", "5.000", "2.000", "6.000", "L2.xtf", "port", ""},
            {"4", "0.800", "0.500", "0.250", "1.000", "L1.xtf", "port", ""},
            {"1", "4.500", "1.250", "1.000", "2.500", "L2.xtf", "starboard", ""}};

        const QList<QStringList> rows =
            csvRows(QString::fromUtf8(TargetReport::document(pois, TargetReport::Format::Csv, "t", 1).mid(3)));
        QCOMPARE(rows.size(), pois.size() + 1);
        for (qsizetype i = 0; i < pois.size(); ++i)
            for (qsizetype k = 0; k < keys.size(); ++k)
                QCOMPARE(rows[i + 1].value(rows[0].indexOf(keys[k])), expected[i][k]);

        const QJsonArray features =
            QJsonDocument::fromJson(TargetReport::document(pois, TargetReport::Format::GeoJson, "t", 1))["features"]
                .toArray();
        QCOMPARE(features.size(), pois.size());
        for (qsizetype i = 0; i < pois.size(); ++i) {
            const QJsonObject props = features[i]["properties"].toObject();
            for (qsizetype k = 0; k < keys.size(); ++k) {
                const QJsonValue v = props.value(keys[k]);
                const QString& want = expected[i][k];
                QVERIFY2(props.contains(keys[k]), qPrintable(keys[k]));
                if (want.isEmpty())
                    QVERIFY2(v.isNull(), qPrintable(QStringLiteral("%1 of %2").arg(keys[k]).arg(pois[i].id)));
                else if (v.isDouble())
                    QCOMPARE(v.toDouble(), want.toDouble());
                else
                    QCOMPARE(v.toString(), want);
            }
        }

        QXmlStreamReader x(TargetReport::document(pois, TargetReport::Format::Kml, "t", 1));
        QList<QMap<QString, QString>> marks;
        QString name;
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (x.name() == u"Placemark")
                marks.append(QMap<QString, QString>());
            else if (x.name() == u"Data")
                name = x.attributes().value("name").toString();
            else if (x.name() == u"value")
                marks.last()[name] = x.readElementText();
        }
        QVERIFY(!x.hasError());
        // Placed points first, the one without position (9) in its own folder last.
        const QList<int> order{0, 2, 3, 4, 1};
        QCOMPARE(marks.size(), pois.size());
        for (qsizetype m = 0; m < marks.size(); ++m)
            for (qsizetype k = 0; k < keys.size(); ++k) {
                QVERIFY2(marks[m].contains(keys[k]), qPrintable(keys[k]));
                QCOMPARE(marks[m].value(keys[k]), expected[order[m]][k]);
            }
    }

    // Notes that are markup, CSV syntax or JSON syntax come back as typed from
    // every format's own parser.
    void notesSurviveEveryFormat_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::newRow("quotes") << "the \"big\" one's";
        QTest::newRow("comma") << "rock, small";
        QTest::newRow("line feed") << "first\nsecond";
        QTest::newRow("carriage return, line feed") << "first\r\nsecond";
        QTest::newRow("less than, ampersand") << "depth < 5 m & falling";
        QTest::newRow("script") << "<script>alert(1)</script>";
        QTest::newRow("cdata end") << "]]> <!-- -->";
        QTest::newRow("backslash") << "C:\\wreck\\\"x\"";
        QTest::newRow("chinese") << "沉船，“大”";
    }
    void notesSurviveEveryFormat()
    {
        QFETCH(QString, notes);
        const QList<PoiRecord> pois{contact(3, 60.5, -1.25, kT0, notes)};

        const QList<QStringList> rows =
            csvRows(QString::fromUtf8(TargetReport::document(pois, TargetReport::Format::Csv, "t", 1).mid(3)));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].size(), rows[0].size());
        QCOMPARE(rows[1][rows[0].indexOf("notes")], notes);

        const QJsonDocument json =
            QJsonDocument::fromJson(TargetReport::document(pois, TargetReport::Format::GeoJson, "t", 1));
        QCOMPARE(json["features"][0]["properties"]["notes"].toString(), notes);

        QXmlStreamReader x(TargetReport::document(pois, TargetReport::Format::Kml, "t", 1));
        QString dataName, kmlNotes, description;
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (x.name() == u"Data")
                dataName = x.attributes().value("name").toString();
            else if (x.name() == u"value" && dataName == "notes")
                kmlNotes = x.readElementText();
            else if (x.name() == u"description")
                description = x.readElementText();
        }
        QVERIFY2(!x.hasError(), qPrintable(x.errorString()));
        // XML normalises a carriage return before a line feed to the line feed alone.
        QCOMPARE(kmlNotes, QString(notes).replace("\r\n", "\n"));
        // The balloon is HTML: the only markup in it is the thumbnail's.
        QCOMPARE(description.count('<'), 2);

        // In the page the note is text: it brings no element of its own.
        const QString page = QString::fromUtf8(TargetReport::document(pois, TargetReport::Format::Html, "t", 1));
        QCOMPARE(page.count("<script"), 1);
        QCOMPARE(page.count("<td"), page.count("<th "));   // one contact, one object
        QVERIFY(!page.contains(notes) || !notes.contains(QRegularExpression("[<>&\"]")));
    }

    // Degrees and minutes as a chart reads them: the hemisphere by letter, the
    // minutes rounded before the degrees are split off (never 60').
    void coordinateTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("latitude");
        QTest::addColumn<QString>("dm");
        QTest::addColumn<QString>("decimal");
        QTest::newRow("north") << 59.123456789 << true << "59°07.40741'N" << "59.1234568";
        QTest::newRow("south, under a degree") << -0.5 << true << "00°30.00000'S" << "-0.5000000";
        QTest::newRow("minutes round up to a degree") << 59.99999999 << true << "60°00.00000'N" << "60.0000000";
        QTest::newRow("west") << -10.987654321 << false << "010°59.25926'W" << "-10.9876543";
        QTest::newRow("antimeridian") << 179.9999999999 << false << "180°00.00000'E" << "180.0000000";
        QTest::newRow("equator") << 0.0 << true << "00°00.00000'N" << "0.0000000";
        QTest::newRow("unknown") << kNaN << true << "" << "";
    }
    void coordinateTexts()
    {
        QFETCH(double, value);
        QFETCH(bool, latitude);
        QFETCH(QString, dm);
        QFETCH(QString, decimal);
        using ContactFields::CoordinateStyle;
        const auto text = [&](CoordinateStyle style) {
            return latitude ? ContactFields::latitudeText(value, style) : ContactFields::longitudeText(value, style);
        };
        QCOMPARE(text(CoordinateStyle::DegreesMinutes), dm);
        QCOMPARE(text(CoordinateStyle::Decimal), decimal);
    }

    // The distance under which sightings of different lines are one object.
    void groupDistance_data()
    {
        QTest::addColumn<QStringList>("option");
        QTest::addColumn<bool>("oneObject");
        QTest::newRow("default, 3 m") << QStringList() << true;
        QTest::newRow("2 m") << QStringList{"--group-distance", "2"} << true;
        QTest::newRow("half a metre") << QStringList{"--group-distance", "0.5"} << false;
    }
    void groupDistance()
    {
        QFETCH(QStringList, option);
        QFETCH(bool, oneObject);
        QTemporaryDir dir;
        const QString out = dir.filePath("r.csv");
        const CliRun r = runCli(QStringList{"targets", m_poi, "--csv", out} + option);
        QVERIFY2(r.rc == 0, qPrintable(r.err));
        const QList<QStringList> rows = csvRows(QString::fromUtf8(fileBytes(out).mid(3)));
        const qsizetype object = rows[0].indexOf("object");
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows[1][0], QString("10"));
        QCOMPARE(rows[5][0], QString("11"));
        QCOMPARE(rows[1][object] == rows[5][object], oneObject);
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("coordinates unknown") << QStringList{"--html", "out.html", "--coordinates", "dms"}
                                             << "--coordinates takes decimal (degrees) or dm";
        // In process the test has no QGuiApplication, as a program without fonts.
        QTest::newRow("pdf without fonts") << QStringList{"--pdf", "out.pdf"} << "PDF needs the fonts";
        QTest::newRow("group distance 0") << QStringList{"--csv", "out.csv", "--group-distance", "0"}
                                          << "--group-distance takes metres above 0";
        QTest::newRow("pdf is the input") << QStringList{"--html", "out.html", "--html", "@"} << "is the input file";
    }
    void badArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QTemporaryDir dir;
        for (QString& a : args)
            a = a == "@" ? m_poi : a.startsWith("out") ? dir.filePath(a) : a;
        const CliRun r = runCli(QStringList{"targets", m_poi} + args);
        QCOMPARE(r.rc, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(QDir(dir.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstContactReport)
#include "tst_contactreport.moc"
