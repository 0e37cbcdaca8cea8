/*
 * Builds the report as one string and returns it as UTF-8. page() groups the contacts first,
 * because the contact rows show their object's number and the object table reads the same
 * grouping. Both tables write their data cells through cells(), which leaves a data-sort attribute
 * on each for the script to sort by. The style goes into the head and the script behind the
 * tables, so the page works as a single file.
 */
#include "survey/ContactReportHtml.h"

#include "survey/ContactObjects.h"
#include "survey/ThumbnailPng.h"

#include <QDateTime>

#include <cmath>

namespace ContactReportHtml {

namespace {

// Plain text into element content or a quoted attribute.
QString esc(const QString& text)
{
    // Replaces <, >, & and the double quote by entities. The single quote stays as it is, so an
    // attribute that takes this text must stand in double quotes.
    return text.toHtmlEscaped();
}

// The arrows in the headings follow aria-sort, which the script sets on the clicked heading. Notes
// override the nowrap of the other cells and keep their line breaks. The row stripes count
// positions, so they stay alternating after a sort.
const char* const kStyle = R"(
body { font-family: sans-serif; margin: 1.5em; color: #1d232b; }
h1 { font-size: 1.4em; margin-bottom: 0.2em; }
p.summary { color: #5a6470; margin-top: 0; }
table { border-collapse: collapse; }
th, td { border: 1px solid #c8ced6; padding: 4px 8px; vertical-align: top; text-align: left; white-space: nowrap; }
th { background: #e8edf3; cursor: pointer; user-select: none; white-space: nowrap; }
th[aria-sort="ascending"]::after { content: " \25B2"; }
th[aria-sort="descending"]::after { content: " \25BC"; }
th.image { cursor: default; }
td.numeric { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.notes { white-space: pre-wrap; max-width: 30em; }
td.image img { display: block; max-width: 320px; height: auto; image-rendering: pixelated; }
td.image .caption { font-size: 0.8em; color: #5a6470; }
h2 { font-size: 1.15em; margin-top: 1.5em; }
tr:nth-child(even) td { background: #f7f9fb; }
)";

// Sorts the rows by the clicked column: numbers as numbers, texts in the
// reader's collation; unknown (empty) values stay last either way. A second
// click on the same heading reverses the order. Equal keys keep their order.
const char* const kScript = R"(
(function () {
  function key(row, col) { return row.cells[col].getAttribute("data-sort"); }
  function sortBy(table, col, numeric, descending) {
    var body = table.tBodies[0];
    var rows = Array.prototype.slice.call(body.rows);
    var order = rows.map(function (r, i) { return {row: r, index: i}; });
    order.sort(function (a, b) {
      var x = key(a.row, col), y = key(b.row, col);
      if (x === "" || y === "") return x === y ? a.index - b.index : (x === "" ? 1 : -1);
      var c = numeric ? Number(x) - Number(y) : x.localeCompare(y);
      if (c === 0) return a.index - b.index;
      return descending ? -c : c;
    });
    order.forEach(function (o) { body.appendChild(o.row); });
  }
  Array.prototype.forEach.call(document.querySelectorAll("table.sortable"), function (table) {
    var heads = table.tHead.rows[0].cells;
    Array.prototype.forEach.call(heads, function (th, col) {
      if (th.classList.contains("image")) return;
      th.addEventListener("click", function () {
        var descending = th.getAttribute("aria-sort") === "ascending";
        Array.prototype.forEach.call(heads, function (h) { h.removeAttribute("aria-sort"); });
        th.setAttribute("aria-sort", descending ? "descending" : "ascending");
        sortBy(table, col, th.getAttribute("data-type") === "number", descending);
      });
    });
  });
})();
)";


// The script finds a column by its position, so these headings must come in the same order as the
// cells of the rows. data-type decides whether the column is compared as numbers or as text.
QString headingCells(const QList<ContactFields::Field>& fields)
{
    QString h;
    for (const ContactFields::Field& f : fields)
        h += QStringLiteral("<th data-type=\"%1\">%2</th>")
                 .arg(f.numeric ? QStringLiteral("number") : QStringLiteral("text"), esc(f.heading));
    return h;
}

// Writes one row's cells without the surrounding tr, so that a caller can add more, as page() does
// with the image. An empty sort key becomes data-sort="", which the script keeps at the end in
// both directions.
QString cells(const QList<ContactFields::Field>& fields)
{
    QString h;
    for (const ContactFields::Field& f : fields) {
        // A numeric field is right-aligned even if it is also marked as wrapping.
        const QString cls = f.numeric ? QStringLiteral("numeric") : f.wraps ? QStringLiteral("notes") : QString();
        // All three texts go in with a single arg() call, which substitutes in one pass: a note
        // that contains "%1" stays as typed. Chained calls would fill it with the next argument.
        h += QStringLiteral("<td%1 data-sort=\"%2\">%3</td>")
                 .arg(cls.isEmpty() ? QString() : QStringLiteral(" class=\"%1\"").arg(cls), esc(f.sortKey),
                      esc(f.text));
    }
    return h;
}

// The contact's image: its chip at a known ground scale when it has one, else
// the thumbnail of the waterfall it was marked on.
QString imageCell(const PoiRecord& p, int palette)
{
    QString h = QStringLiteral("<td class=\"image\">");
    const bool chip = p.hasChip();
    const QByteArray png = chip ? ThumbnailPng::chipPng(p, palette) : ThumbnailPng::png(p, palette);
    // Without a PNG the cell is still written, only empty, so the row keeps as many columns as the
    // heading.
    if (!png.isEmpty()) {
        // The attributes give the image's own pixel size. The style sheet then limits the width to
        // 320 and lets the height follow, so a chip 640 wide and 400 high is shown as 320 by 200.
        const int w = chip ? p.chipWidth : p.thumbWidth();
        const int ht = chip ? p.chipHeight : p.thumbHeight();
        // Base64 consists of ASCII letters, digits, +, / and =, so it needs no escaping inside the
        // quoted attribute.
        h += QStringLiteral("<img alt=\"contact %1\" width=\"%2\" height=\"%3\" src=\"data:image/png;base64,")
                 .arg(p.id)
                 .arg(w)
                 .arg(ht)
             + QString::fromLatin1(png.toBase64()) + QStringLiteral("\">");
        // A thumbnail gets no caption, since the ground scale belongs to the chip. The scale has
        // three significant digits: 0.12345 is shown as 0.123.
        if (chip)
            h += QStringLiteral("<div class=\"caption\">%1 m/pixel, %2</div>")
                     .arg(QString::number(p.chipScale, 'g', 3),
                          p.chipOrientation == PoiRecord::AlongTrack ? QStringLiteral("along track")
                                                                     : QStringLiteral("north up"));
    }
    return h + QStringLiteral("</td>");
}

// One row per object: its contacts, the lines that saw it, the merged position
// and how far its observations lie from it.
QString objectTable(const QList<PoiRecord>& pois, const ContactObjects::Grouping& g,
                    ContactFields::CoordinateStyle style)
{
    // These headings are written by hand and cells() ignores a field's heading, so a column added,
    // moved or retyped here needs the same change in the field list below.
    QString h = QStringLiteral("<h2>Objects</h2>\n<table id=\"objects\" class=\"sortable\">\n<thead><tr>"
                               "<th data-type=\"number\">Object</th><th data-type=\"text\">Status</th>"
                               "<th data-type=\"number\">Observations</th><th data-type=\"text\">Contacts</th>"
                               "<th data-type=\"text\">Lines</th><th data-type=\"number\">Latitude</th>"
                               "<th data-type=\"number\">Longitude</th><th data-type=\"number\">Spread</th>"
                               "</tr></thead>\n<tbody>\n");
    for (size_t k = 0; k < g.objects.size(); ++k) {
        const ContactGrouping::Object& o = g.objects[k];
        const ContactObjects::Names names = ContactObjects::namesOf(pois, o);
        // An object without a finite position gets empty latitude, longitude and spread, as text
        // and as sort key, and so sorts last in those columns.
        const bool at = std::isfinite(o.latitude) && std::isfinite(o.longitude);
        const QString spread = at ? ContactFields::metresText(o.spread) : QString();
        // Each entry is heading, shown text, sort key, then the numeric and wrapping flags. The
        // sort keys of position and spread carry 17 significant digits, enough to reproduce a
        // double exactly, so rows whose shown texts look alike still sort by their real values.
        const QList<ContactFields::Field> fields{
            {QStringLiteral("Object"), QString::number(k + 1), QString::number(k + 1), true},
            {QStringLiteral("Status"), ContactObjects::statusName(g.status[k]), ContactObjects::statusName(g.status[k])},
            {QStringLiteral("Observations"), QString::number(o.observations.size()),
             QString::number(o.observations.size()), true},
            {QStringLiteral("Contacts"), names.ids, names.ids},
            {QStringLiteral("Lines"), names.lines, names.lines, false, true},
            {QStringLiteral("Latitude"), at ? ContactFields::latitudeText(o.latitude, style) : QString(),
             at ? QString::number(o.latitude, 'g', 17) : QString(), true},
            {QStringLiteral("Longitude"), at ? ContactFields::longitudeText(o.longitude, style) : QString(),
             at ? QString::number(o.longitude, 'g', 17) : QString(), true},
            {QStringLiteral("Spread"), spread, spread.isEmpty() ? QString() : QString::number(o.spread, 'g', 17), true},
        };
        // The row's number is k + 1, the same count as objectOf, so a contact's object number
        // leads to this row. The cells are appended after arg(), which keeps percent signs in
        // their texts out of the substitution.
        h += QStringLiteral("<tr id=\"object-%1\">").arg(k + 1) + cells(fields) + QStringLiteral("</tr>\n");
    }
    return h + QStringLiteral("</tbody>\n</table>\n");
}

} // namespace

QString summary(qsizetype contacts, qsizetype objects, ContactFields::CoordinateStyle style)
{
    // The time is in UTC, which ISODate marks with a trailing Z. The last two texts share one
    // arg() call after the two counts have been filled in.
    return QStringLiteral("%1 contact(s) of %2 object(s); written %3; coordinates %4 (WGS84)")
        .arg(contacts)
        .arg(objects)
        .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
             style == ContactFields::CoordinateStyle::DegreesMinutes ? QStringLiteral("in degrees and minutes")
                                                                     : QStringLiteral("in decimal degrees"));
}

QByteArray page(const QList<PoiRecord>& pois, int palette, ContactFields::CoordinateStyle style, double groupDistance)
{
    const ContactObjects::Grouping g = ContactObjects::group(pois, groupDistance);
    QString h;
    // Only a starting size: the string grows beyond it as the images are added.
    h.reserve(4096 + pois.size() * 512);
    // The page's own style and script are inline, so the policy has to allow 'unsafe-inline' for
    // both or the table would lose its look and its sorting.
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                        // Nothing from outside the page: images only as data: URLs.
                        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                        "img-src data:; style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
                        "<title>Contacts</title>\n<style>");
    h += QLatin1String(kStyle);
    h += QStringLiteral("</style>\n</head>\n<body>\n<h1>Contacts</h1>\n<p class=\"summary\">");
    h += esc(summary(pois.size(), qsizetype(g.objects.size()), style));
    h += QStringLiteral("</p>\n<table id=\"contacts\" class=\"sortable\">\n<thead><tr>");
    // An empty record supplies the headings. This relies on fieldsOf() giving the same fields in
    // the same order for each record, whatever its values.
    h += headingCells(ContactFields::fieldsOf(PoiRecord(), style, 0));
    h += QStringLiteral("<th class=\"image\">Image</th></tr></thead>\n<tbody>\n");
    for (qsizetype i = 0; i < pois.size(); ++i) {
        const PoiRecord& p = pois[i];
        h += QStringLiteral("<tr id=\"contact-%1\">").arg(p.id);
        // objectOf has one entry per contact in the order of `pois`, so the row index finds the
        // number directly.
        h += cells(ContactFields::fieldsOf(p, style, g.objectOf[size_t(i)]));
        h += imageCell(p, palette);
        h += QStringLiteral("</tr>\n");
    }
    h += QStringLiteral("</tbody>\n</table>\n");
    h += objectTable(pois, g, style);
    // The script looks up the tables as soon as the browser reaches it. Placed before them it
    // would find none, and no heading would react to a click.
    h += QStringLiteral("<script>");
    h += QLatin1String(kScript);
    h += QStringLiteral("</script>\n</body>\n</html>\n");
    return h.toUtf8();
}

} // namespace ContactReportHtml
