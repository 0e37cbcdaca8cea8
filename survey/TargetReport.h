#pragma once
// The target report: the points of interest as files other programs open.
//  - KML: one placemark per point with its id, coordinates, time, notes, palette
//    and thumbnail; points without a position go to a folder "Without position"
//    and carry no Point. Thumbnails are PNG files in a folder beside the file.
//  - KMZ: the same KML as doc.kml in a zip, with the thumbnails inside it.
//  - GeoJSON: a FeatureCollection of Points with the same properties; a point
//    without a position is a Feature with a null geometry. Thumbnails as for KML.
//  - CSV: id, latitude, longitude, time, notes, then the contact's object and
//    measurements (ContactFields::measurements: object, length_m, width_m,
//    height_m, shadow_length_m, line, channel, group_id; RFC 4180 quoting, CRLF
//    lines); empty coordinates for a point without a position.
// KML and GeoJSON carry the same measurements (KML: empty values, GeoJSON: null
// for unknown; never 0).
//  - HTML: one self-contained page for people, sortable, thumbnails inside it
//    (ContactReportHtml); PDF: the same as sections on A4 pages (ContactReportPdf).
//    Both write positions in the style the operator chose.
// Coordinates are written with 8 decimals at least, times as UTC ISO 8601.
// No point is ever placed at 0, 0 for want of a position.

#include "showClass/PoiRecord.h"
#include "survey/ContactFields.h"

#include <QList>
#include <QString>

namespace TargetReport {

enum class Format { Kml, Kmz, GeoJson, Csv, Html, Pdf };

struct Options
{
    int palette = 1;   // the thumbnails' colour table (0-7)
    // Positions in the reports for people (HTML, PDF); the files for programs
    // always carry decimal degrees.
    ContactFields::CoordinateStyle coordinates = ContactFields::CoordinateStyle::Decimal;
    // Contacts of different lines closer than this (m) are offered as one object.
    double groupDistance = 3.0;
};

// The format a file name asks for by its suffix (case-insensitive); false when it
// names none of them.
bool formatOf(const QString& path, Format& format);
const char* formatName(Format format);
// Whether this build can write the format (KMZ needs the zip library; PDF also
// needs a QGuiApplication at run time: ContactReportPdf::canPaint).
bool available(Format format);

// True when the point has a real position: finite, on the earth, and not the
// 0, 0 that older files hold for "no position".
bool placed(const PoiRecord& poi);
// The point's marking time as UTC ISO 8601 with milliseconds, or an empty string.
QString timeText(const PoiRecord& poi);

// The folder beside a KML or GeoJSON file that receives its thumbnails:
// "report.kml" -> "report_thumbnails".
QString thumbnailFolder(const QString& path);

// The KML, GeoJSON or CSV document of `pois` as it is written, its thumbnails
// referred to in `thumbnailFolder` (relative to the document); the HTML page with
// decimal degrees; objects at the default distance; empty for KMZ and PDF.
QByteArray document(const QList<PoiRecord>& pois, Format format, const QString& thumbnailFolder, int palette);

// Writes the report of `pois` in `format` to `path`, thumbnails drawn in
// `palette` (0-7). False with a one-line reason in `error` when it cannot; a
// report that fails leaves no half-written file at `path`.
bool write(const QList<PoiRecord>& pois, Format format, const QString& path, int palette, QString* error);
bool write(const QList<PoiRecord>& pois, Format format, const QString& path, const Options& options, QString* error);

} // namespace TargetReport
