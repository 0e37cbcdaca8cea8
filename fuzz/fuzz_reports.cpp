// The target report's documents from a POI file of arbitrary bytes: the KML is
// well-formed XML whose placemark ids are all different, the GeoJSON parses, and
// the CSV (after its byte order mark) has one row of five fields per point, no
// notes field that a spreadsheet would run as a formula, and its image links are
// URLs. Any breach aborts.
#include "FuzzDeep.h"
#include "showClass/PoiFile.h"
#include "survey/ContactObjects.h"
#include "survey/TargetReport.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSet>
#include <QXmlStreamReader>

#include <cstdlib>

namespace {

// RFC 4180 rows of a CSV text.
QList<QStringList> csvRows(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, wasQuoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            quoted = wasQuoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
            wasQuoted = false;
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            wasQuoted = false;
            ++i;
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty())
        std::abort();   // a last row without its line end
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("oq.*=false"));
        return true;
    }();
    (void)once;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QList<PoiRecord> pois;
    PoiFile::read(buffer, QStringLiteral("fuzz"), pois);
    if (!pois.isEmpty())
        fuzzdeep::reached();   // points read: the documents have something in them

    const QString folder = QStringLiteral("survey #2 50%_thumbnails");
    QXmlStreamReader x(TargetReport::document(pois, TargetReport::Format::Kml, folder, 1));
    QSet<QString> ids;
    qsizetype placemarks = 0;
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Placemark")) {
            ++placemarks;
            ids.insert(x.attributes().value(QLatin1String("id")).toString());
        }
        if (x.isCharacters() && x.text().contains(QLatin1String("src=\"survey #2")))
            std::abort();   // an image link that is not a URL
    }
    if (x.hasError() || placemarks != pois.size() || ids.size() != pois.size())
        std::abort();

    QJsonParseError error;
    QJsonDocument::fromJson(TargetReport::document(pois, TargetReport::Format::GeoJson, folder, 1), &error);
    if (error.error != QJsonParseError::NoError)
        std::abort();

    const QByteArray csv = TargetReport::document(pois, TargetReport::Format::Csv, folder, 1);
    if (!csv.startsWith("\xEF\xBB\xBF"))
        std::abort();
    const QList<QStringList> rows = csvRows(QString::fromUtf8(csv.mid(3)));
    if (rows.size() != pois.size() + 1)
        std::abort();
    const qsizetype notesColumn = rows.front().indexOf(QStringLiteral("notes"));
    const qsizetype lineColumn = rows.front().indexOf(QStringLiteral("line"));
    if (notesColumn < 0 || lineColumn < 0)
        std::abort();
    for (const QStringList& row : rows) {
        if (row.size() != rows.front().size())
            std::abort();
        // The texts from outside (notes, line names) never run as a formula.
        for (const QString& text : {row[notesColumn], row[lineColumn]})
            if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front()))
                std::abort();
    }

    // The page for people: whatever the notes and line names hold, the only
    // script and the only images are the page's own.
    const QString page = QString::fromUtf8(TargetReport::document(pois, TargetReport::Format::Html, folder, 1));
    if (page.count(QLatin1String("<script")) != 1 || page.count(QLatin1String("<img")) > pois.size()
        || page.count(QLatin1String("<tr")) != pois.size() + 2 + qsizetype(ContactObjects::group(pois).objects.size()))
        std::abort();
    return 0;
}
