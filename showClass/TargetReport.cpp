/*
 * Turns a list of points of interest into a report on disk as KML, KMZ, GeoJSON or CSV. write() is
 * the way in: it sends CSV straight to its file, since that carries no pictures, and for the other
 * formats renders the thumbnails first and then builds a document that refers to them by relative
 * path. The thumbnail vector runs parallel to the list of points, and the shared index is all that
 * ties a point to its picture. Failures come back as false, with the reason passed through the
 * optional error pointer.
 */
#include "showClass/TargetReport.h"

#include "sdk/packageInfo.h"
#include "showClass/ColorTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamWriter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include <zlib.h>

#ifdef OQ_HAVE_LIBZIP
#include <zip.h>
#endif

namespace TargetReport {

namespace {

// Eight decimals of a degree of latitude are about a millimetre on the ground. Fixed notation also
// keeps tiny values from being written with an exponent.
constexpr int kCoordinateDecimals = 8;

QString coordinate(double v)
{
    return QString::number(v, 'f', kCoordinateDecimals);
}

QString paletteName(int palette)
{
    // valueToKey() returns null for a number that is not in the enum; the report then names
    // Orange.
    const char* key = QMetaEnum::fromType<ColorTable::colorName>().valueToKey(palette);
    return key ? QString::fromLatin1(key) : QStringLiteral("Orange");
}

// The thumbnail as an 8-bit palette PNG whose image data is stored, not deflated:
// sonar speckle shrinks by a fifth at best under deflate, at ten times the time,
// and a report of a thousand targets must be quick. Any PNG reader opens it.
// The file is built in one buffer of its exact size, each pixel copied once.
QByteArray storedPng(const PoiRecord& p, const QList<QRgb>& palette)
{
    // The image must hold at least w * h bytes, its rows following each other without padding.
    // thumbnails() calls this only for points whose hasPixels() is true.
    constexpr qsizetype kBlock = 65535;   // the longest stored deflate block
    const int w = p.thumbWidth();
    const int h = p.thumbHeight();
    // The image data: every row after a filter byte 0 ("none").
    const qsizetype raw = (qsizetype(w) + 1) * h;
    // Two bytes of zlib header, five for each stored block, the data itself and a four-byte
    // checksum. For 640 x 480, raw is 641 * 480 = 307680, which needs 5 blocks, so idat is 2 + 25
    // + 307680 + 4 = 307711 and total comes to 308548.
    const qsizetype idat = 2 + (raw + kBlock - 1) / kBlock * 5 + raw + 4;
    const qsizetype total = 8 + (12 + 13) + (12 + 3 * 256) + (12 + idat) + 12;
    QByteArray png(total, Qt::Uninitialized);
    char* o = png.data();
    // PNG numbers are big-endian whatever the machine's byte order. The lambda moves the shared
    // write position o on, as every later step does.
    const auto big32 = [&o](uint32_t v) {
        o[0] = char(v >> 24);
        o[1] = char(v >> 16);
        o[2] = char(v >> 8);
        o[3] = char(v);
        o += 4;
    };
    char* chunk = nullptr;
    const auto begin = [&](uint32_t size, const char* type) {
        big32(size);
        // The checksum of a chunk covers its type and data but not its length, so the start is
        // remembered after the length has been written.
        chunk = o;
        std::memcpy(o, type, 4);
        o += 4;
    };
    const auto end = [&] { big32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(chunk), uInt(o - chunk)))); };

    std::memcpy(o, "\x89PNG\r\n\x1a\n", 8);
    o += 8;
    begin(13, "IHDR");
    big32(uint32_t(w));
    big32(uint32_t(h));
    std::memcpy(o, "\x08\x03\x00\x00\x00", 5);   // 8 bits, palette, deflate, adaptive filters, no interlace
    o += 5;
    end();
    begin(3 * 256, "PLTE");
    for (int i = 0; i < 256; ++i) {
        // Entries beyond the end of the palette are written as black, so every 8-bit pixel value
        // has a colour in the file.
        const QRgb c = i < palette.size() ? palette[i] : 0;
        *o++ = char(qRed(c));
        *o++ = char(qGreen(c));
        *o++ = char(qBlue(c));
    }
    end();
    begin(uint32_t(idat), "IDAT");
    *o++ = '\x78';   // zlib header: deflate, 32 KiB window, no dictionary
    *o++ = '\x01';
    qsizetype done = 0;   // image-data bytes written
    qsizetype left = 0;   // bytes still to go into the current block
    uLong adler = adler32(0, nullptr, 0);
    // Copies n bytes into the stream and opens a new stored block whenever the current one is
    // full, so a row may be split across two blocks. Each block starts with a flag byte, its
    // length and the complement of that length, both low byte first. In the 640 x 480 case four
    // blocks are full and the last holds 307680 - 262140 = 45540 bytes, written as E4 B1 1B 4E.
    const auto put = [&](const char* src, qsizetype n) {
        while (n > 0) {
            if (left == 0) {
                left = std::min(kBlock, raw - done);
                *o++ = char(done + left == raw ? 1 : 0);   // last block flag, type "stored"
                *o++ = char(left & 0xff);
                *o++ = char(left >> 8);
                *o++ = char(~left & 0xff);
                *o++ = char((~left >> 8) & 0xff);
            }
            const qsizetype k = std::min(n, left);
            std::memcpy(o, src, size_t(k));
            // Runs over the image data only: block headers are not part of what zlib checks.
            adler = adler32(adler, reinterpret_cast<const Bytef*>(o), uInt(k));
            o += k;
            src += k;
            n -= k;
            left -= k;
            done += k;
        }
    };
    const char filterNone = 0;
    for (int y = 0; y < h; ++y) {
        put(&filterNone, 1);
        put(p.image.constData() + qsizetype(y) * w, w);
    }
    // Unlike the block lengths, the zlib checksum is stored high byte first.
    big32(uint32_t(adler));
    end();
    begin(0, "IEND");
    end();
    // The buffer was sized in advance and nothing above checks for its end, so a change to what is
    // written needs the same change in idat or total.
    Q_ASSERT(o == png.constData() + total);
    return png;
}

// One thumbnail of the report: the file name it gets and its PNG bytes (empty
// when the point has no pixels).
struct Thumbnail
{
    QString name;
    QByteArray png;
};

// The PNG of every point's thumbnail, made on all cores: at 640 x 480 a
// thousand of them are the bulk of the work. Names are "POI_<id>.png", made
// unique where ids repeat.
std::vector<Thumbnail> thumbnails(const QList<PoiRecord>& pois, int palette)
{
    // One entry per point, left empty for those without pixels, so that an index into pois is
    // valid here too.
    std::vector<Thumbnail> out(size_t(pois.size()));
    QSet<QString> taken;
    for (qsizetype i = 0; i < pois.size(); ++i) {
        if (!pois[i].hasPixels())
            continue;
        // Names are settled on one thread before any rendering starts, which makes them depend
        // only on the order of the list. Three points with id 7 become POI_7.png, POI_7_2.png and
        // POI_7_3.png.
        QString name = QStringLiteral("POI_%1.png").arg(pois[i].id);
        for (int n = 2; taken.contains(name); ++n)
            name = QStringLiteral("POI_%1_%2.png").arg(pois[i].id).arg(n);
        taken.insert(name);
        out[size_t(i)].name = name;
    }
    const QList<QRgb>& colours = ColorTable::table(palette);   // built before the workers share it
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        // Each worker claims the next unclaimed index, so no point is rendered twice and a slow
        // one does not hold up the others. A worker writes only to the entry it claimed and the
        // vector is not resized meanwhile, so no lock is needed.
        for (qsizetype i; (i = next.fetch_add(1)) < pois.size();)
            if (pois[i].hasPixels())
                out[size_t(i)].png = storedPng(pois[i], colours);
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // One thread for every eight points or part of it, up to the number of cores, less the calling
    // thread. On 8 cores, 20 points give min(8, 3) - 1 = 2 helpers and 1000 points give 7; fewer
    // than eight points, or none, start no thread.
    const unsigned helpers = unsigned(std::min<qsizetype>(qsizetype(cores), pois.size() / 8 + 1)) - 1;
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < helpers; ++t)
        threads.emplace_back(work);
    // The calling thread takes its share as well, so the work gets done even with no helpers.
    work();
    for (std::thread& t : threads)
        t.join();
    return out;
}

bool fail(QString* error, const QString& why)
{
    // Returns false in every case, so callers can set the reason and leave in one statement.
    if (error)
        *error = why;
    return false;
}

bool saveFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // QSaveFile normally writes to a temporary file and puts it in place on commit(), so a failed
    // write leaves an earlier report as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
    if (f.write(bytes) != bytes.size() || !f.commit())
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
    return true;
}

// Writes the PNGs into the folder beside the report.
bool saveThumbnails(const std::vector<Thumbnail>& thumbs, const QString& folder, QString* error)
{
    // A report without pictures should not leave an empty folder behind.
    bool any = false;
    for (const Thumbnail& t : thumbs)
        any = any || !t.png.isEmpty();
    if (!any)
        return true;
    if (!QDir().mkpath(folder))
        return fail(error, QStringLiteral("cannot create folder %1").arg(folder));
    for (const Thumbnail& t : thumbs) {
        if (t.png.isEmpty())
            continue;
        // A new file, not a truncated old one: the file system would write a
        // truncated file back to disk at once, a thousand times over.
        QFile f(QDir(folder).filePath(t.name));
        QFile::remove(f.fileName());
        if (!f.open(QIODevice::WriteOnly) || f.write(t.png) != t.png.size())
            return fail(error, QStringLiteral("cannot write %1: %2").arg(f.fileName(), f.errorString()));
    }
    return true;
}

QString thumbnailRef(const Thumbnail& t, const QString& folder)
{
    // The separator is a forward slash on every platform, because this is a reference inside the
    // document and not a native path. It is empty when the point has no picture, which the writers
    // test for.
    return t.png.isEmpty() ? QString() : folder + QLatin1Char('/') + t.name;
}

void writePlacemark(QXmlStreamWriter& x, const PoiRecord& p, const QString& thumb, const QString& palette)
{
    const bool at = placed(p);
    const QString time = timeText(p);
    x.writeStartElement(QStringLiteral("Placemark"));
    x.writeAttribute(QStringLiteral("id"), QStringLiteral("poi-%1").arg(p.id));
    x.writeTextElement(QStringLiteral("name"), QStringLiteral("POI %1").arg(p.id));
    // The balloon: the thumbnail, then the notes (escaped: notes are plain text).
    QString html;
    if (!thumb.isEmpty())
        html += QStringLiteral("<img src=\"%1\" width=\"320\"/><br/>").arg(thumb.toHtmlEscaped());
    // The notes are escaped twice on purpose: here for the HTML of the balloon, and again by the
    // XML writer below. A "<" becomes "&lt;" and then "&amp;lt;", so it still shows as a plain
    // character once both layers are read.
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
    // The same values again as named fields. The names are always written, with an empty value
    // where the point has no position, time or picture.
    data("id", QString::number(p.id));
    data("latitude", at ? coordinate(p.latitude) : QString());
    data("longitude", at ? coordinate(p.longitude) : QString());
    data("time", time);
    data("notes", p.notes);
    data("palette", palette);
    data("thumbnail", thumb);
    x.writeEndElement();
    // A placemark without a Point is still listed, but has no place on the map.
    if (at) {
        x.writeStartElement(QStringLiteral("Point"));
        // KML wants longitude before latitude, then the altitude, which is always 0 here.
        x.writeTextElement(QStringLiteral("coordinates"),
                           coordinate(p.longitude) + QLatin1Char(',') + coordinate(p.latitude) + QStringLiteral(",0"));
        x.writeEndElement();
    }
    x.writeEndElement();
}

QByteArray kml(const QList<PoiRecord>& pois, const std::vector<Thumbnail>& thumbs, const QString& folder,
               int palette)
{
    QByteArray bytes;
    QXmlStreamWriter x(&bytes);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    // Declared before any element is open, so the writer puts it on the next one, the kml root.
    x.writeDefaultNamespace(QStringLiteral("http://www.opengis.net/kml/2.2"));
    x.writeStartElement(QStringLiteral("kml"));
    x.writeStartElement(QStringLiteral("Document"));
    x.writeTextElement(QStringLiteral("name"), QStringLiteral("Targets"));
    const QString name = paletteName(palette);
    // Two passes over the same list: placed() sends each point to exactly one of the two folders,
    // and the list's order is kept within each. A folder is written even if it stays empty.
    for (const bool withPosition : {true, false}) {
        x.writeStartElement(QStringLiteral("Folder"));
        x.writeTextElement(QStringLiteral("name"),
                           withPosition ? QStringLiteral("Targets") : QStringLiteral("Without position"));
        for (qsizetype i = 0; i < pois.size(); ++i)
            if (placed(pois[i]) == withPosition)
                writePlacemark(x, pois[i], thumbnailRef(thumbs[size_t(i)], folder), name);
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndDocument();
    return bytes;
}

QByteArray geoJson(const QList<PoiRecord>& pois, const std::vector<Thumbnail>& thumbs, const QString& folder,
                   int palette)
{
    const QString name = paletteName(palette);
    QJsonArray features;
    for (qsizetype i = 0; i < pois.size(); ++i) {
        const PoiRecord& p = pois[i];
        const bool at = placed(p);
        const QString time = timeText(p);
        const QString thumb = thumbnailRef(thumbs[size_t(i)], folder);
        // Missing values are JSON null here, where the KML has empty text. Coordinates go in as
        // numbers and are not rounded to kCoordinateDecimals.
        QJsonObject properties{
            {QStringLiteral("id"), p.id},
            {QStringLiteral("latitude"), at ? QJsonValue(p.latitude) : QJsonValue()},
            {QStringLiteral("longitude"), at ? QJsonValue(p.longitude) : QJsonValue()},
            {QStringLiteral("time"), time.isEmpty() ? QJsonValue() : QJsonValue(time)},
            {QStringLiteral("notes"), p.notes},
            {QStringLiteral("palette"), name},
            {QStringLiteral("thumbnail"), thumb.isEmpty() ? QJsonValue() : QJsonValue(thumb)},
        };
        QJsonValue geometry;   // null: listed, but nowhere on the map
        // As in KML, longitude comes first.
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

QString csvField(const QString& v)
{
    // Only a field holding a comma, a quote or a line break needs quoting. Quotes inside are
    // doubled, so 5" pipe, bent becomes "5"" pipe, bent".
    if (!v.contains(QLatin1Char(',')) && !v.contains(QLatin1Char('"')) && !v.contains(QLatin1Char('\n'))
        && !v.contains(QLatin1Char('\r')))
        return v;
    QString quoted = v;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray csv(const QList<PoiRecord>& pois)
{
    QString text = QStringLiteral("id,latitude,longitude,time,notes\r\n");
    for (const PoiRecord& p : pois) {
        const bool at = placed(p);
        // The number of columns stays fixed: a point without a position or time leaves those
        // fields empty. Only the notes are free text and need csvField().
        text += QString::number(p.id) + QLatin1Char(',') + (at ? coordinate(p.latitude) : QString()) + QLatin1Char(',')
                + (at ? coordinate(p.longitude) : QString()) + QLatin1Char(',') + timeText(p) + QLatin1Char(',')
                + csvField(p.notes) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

#ifdef OQ_HAVE_LIBZIP
bool writeKmz(const QString& path, const QByteArray& doc, const std::vector<Thumbnail>& thumbs, const QString& folder,
              QString* error)
{
    int code = 0;
    // ZIP_TRUNCATE starts from an empty archive, so entries of an older file at this path do not
    // survive into the new one.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        const QString why = QString::fromLocal8Bit(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, why));
    }
    // The buffers stay alive until zip_close, which reads them.
    const auto add = [z](const QString& name, const QByteArray& bytes, bool compress) {
        zip_source_t* s = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!s)
            return false;
        const zip_int64_t index = zip_file_add(z, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // The archive takes over the source only when the add succeeds; after a failure it is
        // still ours to free.
        if (index < 0) {
            zip_source_free(s);
            return false;
        }
        // PNG is compressed already: stored as it is.
        return compress || zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0) == 0;
    };
    // The document goes in at the top level, with the pictures in the folder its references name.
    // After the first failed add, the remaining pictures are skipped.
    bool ok = add(QStringLiteral("doc.kml"), doc, true);
    for (const Thumbnail& t : thumbs)
        if (ok && !t.png.isEmpty())
            ok = add(folder + QLatin1Char('/') + t.name, t.png, false);
    // zip_close() is not tried after a failed add. When it fails itself the handle stays open, so
    // both cases end in zip_discard(), and the error text must be fetched before that frees the
    // handle.
    if (!ok || zip_close(z) != 0) {
        const QString why = QString::fromLocal8Bit(zip_strerror(z));
        zip_discard(z);
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, why));
    }
    return true;
}
#endif

} // namespace

bool formatOf(const QString& path, Format& format)
{
    // Only the part after the last dot counts, in either case. With an unknown suffix, format
    // keeps the value the caller gave it.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("kml"))
        format = Format::Kml;
    else if (suffix == QLatin1String("kmz"))
        format = Format::Kmz;
    else if (suffix == QLatin1String("geojson") || suffix == QLatin1String("json"))
        format = Format::GeoJson;
    else if (suffix == QLatin1String("csv"))
        format = Format::Csv;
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
    }
    // Reached only by a value outside the enum.
    return "?";
}

bool available(Format format)
{
#ifdef OQ_HAVE_LIBZIP
    Q_UNUSED(format)
    return true;
#else
    return format != Format::Kmz;
#endif
}

bool placed(const PoiRecord& poi)
{
    // The range check also refuses NaN, since every comparison with it is false. All three report
    // formats rely on this one test for whether to write coordinates.
    return ZkSideScanSDK::hasPosition(poi.longitude, poi.latitude) && std::abs(poi.latitude) <= 90.0
           && std::abs(poi.longitude) <= 180.0;
}

QString timeText(const PoiRecord& poi)
{
    // Before 1970 or beyond year 9999 is no marking time this program wrote.
    constexpr qint64 kLatestMs = 253402300799999;
    if (poi.markedMs <= 0 || poi.markedMs > kLatestMs)
        return QString();
    // ISO 8601 with milliseconds, in UTC whatever the machine's time zone.
    return QDateTime::fromMSecsSinceEpoch(poi.markedMs, Qt::UTC).toString(Qt::ISODateWithMs);
}

QString thumbnailFolder(const QString& path)
{
    // completeBaseName() cuts only the last suffix: survey.v2.kml gets survey.v2_thumbnails, in
    // the same directory.
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("_thumbnails"));
}

bool write(const QList<PoiRecord>& pois, Format format, const QString& path, int palette, QString* error)
{
    // Tested before anything is created. It also keeps KMZ from reaching the KML and GeoJSON code
    // below in a build without libzip.
    if (!available(format))
        return fail(error, QStringLiteral("%1 is not available in this build").arg(QLatin1String(formatName(format))));
    if (format == Format::Csv)
        return saveFile(path, csv(pois), error);

    const std::vector<Thumbnail> thumbs = thumbnails(pois, palette);
    if (format == Format::Kmz) {
#ifdef OQ_HAVE_LIBZIP
        // The name needs no link to the report's own, because it exists only inside the archive.
        const QString folder = QStringLiteral("images");
        return writeKmz(path, kml(pois, thumbs, folder, palette), thumbs, folder, error);
#endif
    }
    const QString folderPath = thumbnailFolder(path);
    // The document gets the folder's bare name, so the report and its folder can be moved together
    // without breaking the references.
    const QString folder = QFileInfo(folderPath).fileName();
    const QByteArray bytes =
        format == Format::Kml ? kml(pois, thumbs, folder, palette) : geoJson(pois, thumbs, folder, palette);
    // Pictures come first, and a failure there stops the report from being written, so a new
    // document never refers to pictures that could not be saved. Pictures already written stay on
    // disk.
    return saveThumbnails(thumbs, folderPath, error) && saveFile(path, bytes, error);
}

} // namespace TargetReport
