/*
 * Turns a list of marked points into a report in one of six formats. write chooses the path: CSV,
 * HTML and PDF are made in one step, KML and GeoJSON get a folder of thumbnails beside them, and
 * KMZ packs its document and thumbnails into one archive. Thumbnail names, placemark ids and
 * object numbers are separate lists that share the index of the points, so they must be built from
 * the same list in the same order. Points without a valid position are kept in the KML, GeoJSON
 * and CSV output, but without coordinates.
 */
#include "survey/TargetReport.h"

#include "processClass/SafeFile.h"
#include "sdk/packageInfo.h"
#include "showClass/ColorTable.h"
#include "survey/ContactObjects.h"
#include "survey/ContactReportHtml.h"
#include "survey/ContactReportPdf.h"
#include "survey/ThumbnailPng.h"

#include <QRgb>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QMutex>
#include <QSet>
#include <QUrl>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#ifdef OQ_HAVE_LIBZIP
#include <zip.h>
#endif

namespace TargetReport {

namespace {

// Eight decimals of a degree of latitude are steps of about 1 mm on the ground.
constexpr int kCoordinateDecimals = 8;

QString coordinate(double v)
{
    return QString::number(v, 'f', kCoordinateDecimals);
}

QString paletteName(int palette)
{
    const char* key = QMetaEnum::fromType<ColorTable::colorName>().valueToKey(palette);
    // A number that has no key in the enumeration is named Orange.
    return key ? QString::fromLatin1(key) : QStringLiteral("Orange");
}


// The file name of every point's thumbnail, empty for a point without pixels:
// "POI_<id>.png", made unique where ids repeat.
QStringList thumbnailNames(const QList<PoiRecord>& pois)
{
    QStringList names;
    names.reserve(pois.size());
    QSet<QString> taken;
    for (const PoiRecord& p : pois) {
        QString name;
        if (p.hasPixels()) {
            name = QStringLiteral("POI_%1.png").arg(p.id);
            // Three points with id 7 become POI_7.png, POI_7_2.png and POI_7_3.png.
            for (int n = 2; taken.contains(name); ++n)
                name = QStringLiteral("POI_%1_%2.png").arg(p.id).arg(n);
            taken.insert(name);
        }
        // Appended even when empty: the list must stay as long as the points, since callers look
        // names up by point index.
        names.append(name);
    }
    return names;
}


// Returns false in every case, so that callers can set the message and leave in one statement;
// error may be null.
bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

bool saveFile(const QString& path, const QByteArray& bytes, QString* error)
{
    return SafeFile::write(path, bytes, error);
}

// Writes the PNGs into the folder beside the report, each as soon as it is made,
// each under a name of its own first and renamed over an older one when whole.
bool saveThumbnails(const QList<PoiRecord>& pois, const QStringList& names, int palette, const QString& folder,
                    QString* error)
{
    // Without any pixels no folder is made. This also covers an empty list of points.
    if (std::all_of(names.begin(), names.end(), [](const QString& n) { return n.isEmpty(); }))
        return true;
    if (!QDir().mkpath(folder))
        return fail(error, QStringLiteral("cannot create folder %1: %2").arg(folder, SafeFile::reason(errno)));
    const QDir dir(folder);
    QMutex lock;
    QString firstError;
    ThumbnailPng::encodeThumbnails(pois, palette, [&](qsizetype i, const QByteArray& png) {
        QString why;
        if (SafeFile::write(dir.filePath(names[i]), png, &why))
            return true;
        // The lock guards firstError, as the callback may run on several threads at once; the file
        // itself is written outside the lock. Later errors are dropped, so the operator sees a
        // single reason.
        QMutexLocker guard(&lock);
        if (firstError.isEmpty())
            firstError = why;
        return false;
    });
    // Other thumbnails may already be in the folder when this fails; they are not removed.
    return firstError.isEmpty() || fail(error, firstError);
}

QString thumbnailRef(const QStringList& names, qsizetype i, const QString& folder)
{
    // Always joined with a forward slash, because the result goes into documents and archive
    // entries and is not used to open files. An empty result means the point has no thumbnail.
    return names[i].isEmpty() ? QString() : folder + QLatin1Char('/') + names[i];
}

// The same as a relative URL, as an <img src> takes it: "survey #2 50%_thumbnails"
// is "survey%20%232%2050%25_thumbnails".
QString thumbnailUrl(const QString& ref)
{
    // The slash is excluded from the encoding, so the folder separator survives while the names
    // around it are encoded.
    return ref.isEmpty() ? QString() : QString::fromLatin1(QUrl::toPercentEncoding(ref, "/"));
}

// The KML id of every placemark: "poi-<id>", made unique where ids repeat (an
// id attribute is unique in a valid document).
QStringList placemarkIds(const QList<PoiRecord>& pois)
{
    // Unlike thumbnailNames this gives every point an entry, with or without pixels.
    QStringList ids;
    ids.reserve(pois.size());
    QSet<QString> taken;
    for (const PoiRecord& p : pois) {
        QString id = QStringLiteral("poi-%1").arg(p.id);
        for (int n = 2; taken.contains(id); ++n)
            id = QStringLiteral("poi-%1-%2").arg(p.id).arg(n);
        taken.insert(id);
        ids.append(id);
    }
    return ids;
}

// Writes one point. The reference to its thumbnail appears twice: percent-encoded in the balloon,
// where it is a URL, and as plain text in the extended data.
void writePlacemark(QXmlStreamWriter& x, const PoiRecord& p, int object, const QString& kmlId, const QString& thumb,
                    const QString& palette)
{
    const bool at = placed(p);
    const QString time = timeText(p);
    x.writeStartElement(QStringLiteral("Placemark"));
    x.writeAttribute(QStringLiteral("id"), kmlId);
    x.writeTextElement(QStringLiteral("name"), QStringLiteral("POI %1").arg(p.id));
    // The balloon: the thumbnail, then the notes (escaped: notes are plain text).
    QString html;
    if (!thumb.isEmpty())
        html += QStringLiteral("<img src=\"%1\" width=\"320\"/><br/>").arg(thumbnailUrl(thumb).toHtmlEscaped());
    // The text is escaped twice on purpose: here for HTML, then by the stream writer for XML. A
    // note "a<b" becomes "a&lt;b" here and "a&amp;lt;b" in the file, and a viewer undoes both
    // steps. The notes entry in the extended data is not HTML and gets the XML step alone.
    html += p.notes.toHtmlEscaped();
    x.writeTextElement(QStringLiteral("description"), html);
    if (!time.isEmpty()) {
        x.writeStartElement(QStringLiteral("TimeStamp"));
        x.writeTextElement(QStringLiteral("when"), time);
        x.writeEndElement();
    }
    x.writeStartElement(QStringLiteral("ExtendedData"));
    const auto data = [&x](const char* name, const QString& value) {
        x.writeStartElement(QStringLiteral("Data"));
        x.writeAttribute(QStringLiteral("name"), QString::fromLatin1(name));
        x.writeTextElement(QStringLiteral("value"), value);
        x.writeEndElement();
    };
    data("id", QString::number(p.id));
    // The entry is written even without a position, with an empty value, so each placemark carries
    // the same set of names.
    data("latitude", at ? coordinate(p.latitude) : QString());
    data("longitude", at ? coordinate(p.longitude) : QString());
    data("time", time);
    data("notes", p.notes);
    data("palette", palette);
    data("thumbnail", thumb);
    for (const ContactFields::Value& v : ContactFields::measurements(p, object)) {
        x.writeStartElement(QStringLiteral("Data"));
        x.writeAttribute(QStringLiteral("name"), v.key);
        x.writeTextElement(QStringLiteral("value"), v.asText());
        x.writeEndElement();
    }
    x.writeEndElement();
    // A placemark without a Point is valid KML: it is listed but has no place on the map.
    if (at) {
        x.writeStartElement(QStringLiteral("Point"));
        // KML wants longitude before latitude, then the height, given here as 0.
        x.writeTextElement(QStringLiteral("coordinates"),
                           coordinate(p.longitude) + QLatin1Char(',') + coordinate(p.latitude) + QStringLiteral(",0"));
        x.writeEndElement();
    }
    x.writeEndElement();
}

QByteArray kml(const QList<PoiRecord>& pois, const QStringList& names, const QString& folder,
               int palette, double groupDistance)
{
    QByteArray bytes;
    QXmlStreamWriter x(&bytes);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    // Called before the root element is opened: the writer then puts the declaration on the next
    // element it starts, which is kml.
    x.writeDefaultNamespace(QStringLiteral("http://www.opengis.net/kml/2.2"));
    x.writeStartElement(QStringLiteral("kml"));
    x.writeStartElement(QStringLiteral("Document"));
    x.writeTextElement(QStringLiteral("name"), QStringLiteral("Targets"));
    const QString name = paletteName(palette);
    const QStringList ids = placemarkIds(pois);
    // Grouped once over the whole list, so object numbers agree between the two folders and can be
    // looked up by point index.
    const std::vector<int> objects = ContactObjects::group(pois, groupDistance).objectOf;
    // Goes through the points twice, first those with a position and then the rest. Each point
    // lands in exactly one folder and keeps its order there; a folder is written even when it
    // stays empty.
    for (const bool withPosition : {true, false}) {
        x.writeStartElement(QStringLiteral("Folder"));
        x.writeTextElement(QStringLiteral("name"),
                           withPosition ? QStringLiteral("Targets") : QStringLiteral("Without position"));
        for (qsizetype i = 0; i < pois.size(); ++i)
            if (placed(pois[i]) == withPosition)
                writePlacemark(x, pois[i], objects[size_t(i)], ids[i], thumbnailRef(names, i, folder), name);
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndDocument();
    return bytes;
}

QByteArray geoJson(const QList<PoiRecord>& pois, const QStringList& names, const QString& folder,
                   int palette, double groupDistance)
{
    const QString name = paletteName(palette);
    const std::vector<int> objects = ContactObjects::group(pois, groupDistance).objectOf;
    QJsonArray features;
    for (qsizetype i = 0; i < pois.size(); ++i) {
        const PoiRecord& p = pois[i];
        const bool at = placed(p);
        const QString time = timeText(p);
        const QString thumb = thumbnailRef(names, i, folder);
        // What is not known is written as null and not left out, so each feature has these same
        // keys. Notes are the exception and may be an empty string.
        QJsonObject properties{
            {QStringLiteral("id"), p.id},
            {QStringLiteral("latitude"), at ? QJsonValue(p.latitude) : QJsonValue()},
            {QStringLiteral("longitude"), at ? QJsonValue(p.longitude) : QJsonValue()},
            {QStringLiteral("time"), time.isEmpty() ? QJsonValue() : QJsonValue(time)},
            {QStringLiteral("notes"), p.notes},
            {QStringLiteral("palette"), name},
            {QStringLiteral("thumbnail"), thumb.isEmpty() ? QJsonValue() : QJsonValue(thumb)},
        };
        // Numbers stay JSON numbers, so a map program can sort and filter by them; a value that is
        // not known becomes null whatever its kind.
        for (const ContactFields::Value& v : ContactFields::measurements(p, objects[size_t(i)]))
            properties.insert(v.key, !v.known()   ? QJsonValue()
                                     : v.isNumber ? QJsonValue(v.number)
                                                  : QJsonValue(v.text));
        QJsonValue geometry;   // null: listed, but nowhere on the map
        if (at)
            geometry = QJsonObject{{QStringLiteral("type"), QStringLiteral("Point")},
                                   {QStringLiteral("coordinates"), QJsonArray{p.longitude, p.latitude}}};
        features.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("Feature")},
                                    {QStringLiteral("id"), p.id},
                                    {QStringLiteral("geometry"), geometry},
                                    {QStringLiteral("properties"), properties}});
    }
    const QJsonObject doc{{QStringLiteral("type"), QStringLiteral("FeatureCollection")},
                          {QStringLiteral("features"), features}};
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

// RFC 4180 quoting. Text that a spreadsheet would run as a formula (beginning
// with = + - @, a tab or a carriage return) gets a leading apostrophe inside the
// quotes, which spreadsheets take as "this is text" and do not show.
QString csvText(const QString& v)
{
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    const bool formula = !v.isEmpty() && kFormulaStarts.contains(v.front());
    // Plain text passes unquoted. A comma, a quote, a line break or a formula start brings quotes,
    // with inner quotes doubled: 5" pipe becomes "5"" pipe" and =A1 becomes "'=A1".
    if (!formula && !v.contains(QLatin1Char(',')) && !v.contains(QLatin1Char('"')) && !v.contains(QLatin1Char('\n'))
        && !v.contains(QLatin1Char('\r')))
        return v;
    QString quoted = v;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + (formula ? QStringLiteral("'") : QString()) + quoted + QLatin1Char('"');
}

QByteArray csv(const QList<PoiRecord>& pois, double groupDistance)
{
    QString text = QStringLiteral("id,latitude,longitude,time,notes");
    // The column names come from the same function as the values of each row, here called with an
    // empty point. The columns line up only as long as measurements returns the same entries in
    // the same order for every point.
    for (const ContactFields::Value& v : ContactFields::measurements(PoiRecord(), 0))
        text += QLatin1Char(',') + v.key;
    text += QStringLiteral("\r\n");
    const std::vector<int> objects = ContactObjects::group(pois, groupDistance).objectOf;
    for (qsizetype i = 0; i < pois.size(); ++i) {
        const PoiRecord& p = pois[i];
        const bool at = placed(p);
        // The id, the coordinates and the time hold no comma or quote and need no csvText; a point
        // without a position leaves its two cells empty.
        text += QString::number(p.id) + QLatin1Char(',') + (at ? coordinate(p.latitude) : QString()) + QLatin1Char(',')
                + (at ? coordinate(p.longitude) : QString()) + QLatin1Char(',') + timeText(p) + QLatin1Char(',')
                + csvText(p.notes);
        for (const ContactFields::Value& v : ContactFields::measurements(p, objects[size_t(i)]))
            text += QLatin1Char(',') + csvText(v.asText());
        text += QStringLiteral("\r\n");
    }
    // A byte order mark: spreadsheets then read the notes as UTF-8 in any locale.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

#ifdef OQ_HAVE_LIBZIP
// One thumbnail inside the KMZ, made when libzip reads it, into a buffer all
// entries share: the archive never holds more than one PNG in memory.
struct ZipThumbnail
{
    const PoiRecord* poi;
    const QList<QRgb>* colours;
    QByteArray* buffer;
    qsizetype pos = 0;
    zip_error_t error;
};

// The callback through which libzip pulls one thumbnail. For each entry that is read it sees OPEN,
// then READ until 0 comes back, then CLOSE; STAT may come before OPEN, and FREE is the last call.
zip_int64_t zipThumbnailSource(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* t = static_cast<ZipThumbnail*>(user);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        // Overwrites the shared buffer. This works because libzip finishes one entry before it
        // opens the next.
        ThumbnailPng::storedPng(*t->poi, *t->colours, *t->buffer);
        t->pos = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Hands out at most what is left: 10,000 bytes asked for in blocks of 8,192 give 8,192,
        // then 1,808, then 0, which libzip takes as the end of the data.
        const qsizetype n = std::min<qsizetype>(qsizetype(len), t->buffer->size() - t->pos);
        std::memcpy(data, t->buffer->constData() + t->pos, size_t(n));
        t->pos += n;
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        // The size is worked out without making the PNG, as the buffer may hold another point's
        // image at this time. It has to match what storedPng produces.
        st->size = zip_uint64_t(ThumbnailPng::storedPngSize(*t->poi));
        st->mtime = time(nullptr);
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&t->error, data, len);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&t->error);
        delete t;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Seeking is not among the commands, so libzip reads the source from front to back. The
        // list ends with -1.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&t->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Builds the archive under the temporary name in three steps: entries are registered first,
// zip_close then reads and writes them all, and commit puts the file in place. Each return before
// commit leaves an older report as it was.
bool writeKmz(const QString& path, const QList<PoiRecord>& pois, const QStringList& names, int palette,
              double groupDistance, QString* error)
{
    const QString folder = QStringLiteral("images");
    const QByteArray doc = kml(pois, names, folder, palette, groupDistance);
    const QList<QRgb>& colours = ColorTable::table(palette);
    QByteArray buffer;
    // The archive is made under a name of its own and renamed over an older
    // report only when complete.
    SafeFile::Replacement replacement(path);
    if (!replacement.open(error))
        return false;
    // Only the name is needed from here on; libzip opens the path itself, and ZIP_TRUNCATE makes
    // it start afresh instead of reading the empty file as an archive.
    replacement.file().close();
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(replacement.temporaryPath()).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) {
        // There is no archive handle to ask for the message when zip_open fails, so it is made
        // from the code alone.
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        const QString why = QString::fromLocal8Bit(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, why));
    }
    const auto add = [z](const QString& name, zip_source_t* s, bool compress) {
        if (!s)
            return false;
        const zip_int64_t index = zip_file_add(z, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // libzip takes over a source only when adding succeeds. After a failure it is still
            // ours, and freeing it runs the FREE command, which deletes the ZipThumbnail too.
            zip_source_free(s);
            return false;
        }
        // The PNGs are stored as they are: deflate gains little on them.
        return compress || zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0) == 0;
    };
    // The last argument 0 leaves the bytes with doc: libzip neither copies nor frees them, so doc
    // must live until the archive is closed.
    bool ok = add(QStringLiteral("doc.kml"), zip_source_buffer(z, doc.constData(), zip_uint64_t(doc.size()), 0), true);
    // Stops at the first entry that fails; the error is then read from the archive handle below.
    for (qsizetype i = 0; ok && i < pois.size(); ++i) {
        if (names[i].isEmpty())
            continue;
        auto* t = new ZipThumbnail{&pois[i], &colours, &buffer, 0, {}};
        zip_error_init(&t->error);
        zip_source_t* s = zip_source_function(z, zipThumbnailSource, t);
        // Without a source the FREE command will never run, so the object is deleted by hand. add
        // then gets a null source and returns false, which ends the loop.
        if (!s) {
            zip_error_fini(&t->error);
            delete t;
        }
        ok = add(thumbnailRef(names, i, folder), s, false);
    }
    // libzip reads every source here, in order.
    if (!ok || zip_close(z) != 0) {
        // The message is fetched before zip_discard, which frees the handle it belongs to. A
        // failed zip_close leaves the handle open, so discarding is needed in both cases.
        const QString why = QString::fromLocal8Bit(zip_strerror(z));
        zip_discard(z);
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, why));
    }
    return replacement.commit(error);
}
#endif

} // namespace

bool formatOf(const QString& path, Format& format)
{
    // Only the part after the last dot counts, in any case: survey.v2.KMZ is a KMZ. For an unknown
    // suffix format is left untouched.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("kml"))
        format = Format::Kml;
    else if (suffix == QLatin1String("kmz"))
        format = Format::Kmz;
    else if (suffix == QLatin1String("geojson") || suffix == QLatin1String("json"))
        format = Format::GeoJson;
    else if (suffix == QLatin1String("csv"))
        format = Format::Csv;
    else if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        format = Format::Html;
    else if (suffix == QLatin1String("pdf"))
        format = Format::Pdf;
    else
        return false;
    return true;
}

const char* formatName(Format format)
{
    switch (format) {
    case Format::Kml: return "KML";
    case Format::Kmz: return "KMZ";
    case Format::GeoJson: return "GeoJSON";
    case Format::Csv: return "CSV";
    case Format::Html: return "HTML";
    case Format::Pdf: return "PDF";
    }
    return "?";
}

bool available(Format format)
{
#ifdef OQ_HAVE_LIBZIP
    Q_UNUSED(format)
    return true;
#else
    // Only KMZ depends on libzip; the other formats are there in each build.
    return format != Format::Kmz;
#endif
}

bool placed(const PoiRecord& poi)
{
    // The range tests also refuse NaN, since every comparison with it is false. The writers call
    // this before they print a coordinate.
    return ZkSideScanSDK::hasPosition(poi.longitude, poi.latitude) && std::abs(poi.latitude) <= 90.0
           && std::abs(poi.longitude) <= 180.0;
}

QString timeText(const PoiRecord& poi)
{
    // Before 1970 or beyond year 9999 is no marking time this program wrote.
    constexpr qint64 kLatestMs = 253402300799999;
    // Zero is refused as well, and an empty text means no time: KML then leaves out its TimeStamp,
    // GeoJSON writes null and CSV an empty cell.
    if (poi.markedMs <= 0 || poi.markedMs > kLatestMs)
        return QString();
    return QDateTime::fromMSecsSinceEpoch(poi.markedMs, Qt::UTC).toString(Qt::ISODateWithMs);
}

QString thumbnailFolder(const QString& path)
{
    const QFileInfo info(path);
    // The complete base name drops only the last suffix: survey.v2.kml gets the folder
    // survey.v2_thumbnails in the same directory.
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("_thumbnails"));
}

// Gives a document as bytes and writes nothing to disk, so the thumbnails it refers to have to be
// saved separately. KMZ and PDF are not made here and give an empty array.
QByteArray document(const QList<PoiRecord>& pois, Format format, const QString& thumbnailFolder, int palette)
{
    // There are no options to take the grouping distance from, so their default is used, the same
    // one the shorter write gets.
    const double kDistance = Options().groupDistance;
    switch (format) {
    case Format::Kml: return kml(pois, thumbnailNames(pois), thumbnailFolder, palette, kDistance);
    case Format::GeoJson: return geoJson(pois, thumbnailNames(pois), thumbnailFolder, palette, kDistance);
    case Format::Csv: return csv(pois, kDistance);
    case Format::Html:
        return ContactReportHtml::page(pois, palette, ContactFields::CoordinateStyle::Decimal, kDistance);
    case Format::Kmz:
    case Format::Pdf: break;
    }
    return {};
}

bool write(const QList<PoiRecord>& pois, Format format, const QString& path, int palette, QString* error)
{
    Options options;
    options.palette = palette;
    return write(pois, format, path, options, error);
}

bool write(const QList<PoiRecord>& pois, Format format, const QString& path, const Options& options, QString* error)
{
    const int palette = options.palette;
    // Checked before anything is made. It also turns away KMZ in a build without libzip, so that
    // the code at the end meets only KML and GeoJSON.
    if (!available(format))
        return fail(error, QStringLiteral("%1 is not available in this build").arg(QLatin1String(formatName(format))));
    if (format == Format::Csv)
        return saveFile(path, csv(pois, options.groupDistance), error);
    if (format == Format::Html)
        return saveFile(path, ContactReportHtml::page(pois, palette, options.coordinates, options.groupDistance), error);
    if (format == Format::Pdf)
        return ContactReportPdf::write(pois, palette, options.coordinates, options.groupDistance, path, error);

    // The formats handled above return before this, as none of them uses thumbnail names.
    const QStringList names = thumbnailNames(pois);
#ifdef OQ_HAVE_LIBZIP
    if (format == Format::Kmz)
        return writeKmz(path, pois, names, palette, options.groupDistance, error);
#endif
    const QString folderPath = thumbnailFolder(path);
    // The document gets only the folder's name, not its path, so report and folder can be moved
    // together without breaking the references.
    const QString folder = QFileInfo(folderPath).fileName();
    const QByteArray bytes =
        format == Format::Kml ? kml(pois, names, folder, palette, options.groupDistance)
                              : geoJson(pois, names, folder, palette, options.groupDistance);
    // Thumbnails go first: if one cannot be written the report is not written either, and so a new
    // report does not refer to images that failed to save.
    return saveThumbnails(pois, names, palette, folderPath, error) && saveFile(path, bytes, error);
}

} // namespace TargetReport
