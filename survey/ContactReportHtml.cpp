#include "survey/ContactReportHtml.h"

#include "survey/ThumbnailPng.h"

#include <QDateTime>

namespace ContactReportHtml {

namespace {

// Plain text into element content or a quoted attribute.
QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

const char* const kStyle = R"(
body { font-family: sans-serif; margin: 1.5em; color: #1d232b; }
h1 { font-size: 1.4em; margin-bottom: 0.2em; }
p.summary { color: #5a6470; margin-top: 0; }
table { border-collapse: collapse; }
th, td { border: 1px solid #c8ced6; padding: 4px 8px; vertical-align: top; text-align: left; }
th { background: #e8edf3; cursor: pointer; user-select: none; white-space: nowrap; }
th[aria-sort="ascending"]::after { content: " \25B2"; }
th[aria-sort="descending"]::after { content: " \25BC"; }
th.image { cursor: default; }
td.numeric { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.notes { white-space: pre-wrap; max-width: 30em; }
td.image img { display: block; max-width: 320px; height: auto; image-rendering: pixelated; }
tr:nth-child(even) td { background: #f7f9fb; }
)";

// Sorts the rows by the clicked column: numbers as numbers, texts in the
// reader's collation; unknown (empty) values stay last either way. A second
// click on the same heading reverses the order. Equal keys keep their order.
const char* const kScript = R"(
(function () {
  var table = document.getElementById("contacts");
  var heads = table.tHead.rows[0].cells;
  function key(row, col) { return row.cells[col].getAttribute("data-sort"); }
  function sortBy(col, numeric, descending) {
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
  Array.prototype.forEach.call(heads, function (th, col) {
    if (th.classList.contains("image")) return;
    th.addEventListener("click", function () {
      var descending = th.getAttribute("aria-sort") === "ascending";
      Array.prototype.forEach.call(heads, function (h) { h.removeAttribute("aria-sort"); });
      th.setAttribute("aria-sort", descending ? "descending" : "ascending");
      sortBy(col, th.getAttribute("data-type") === "number", descending);
    });
  });
})();
)";

} // namespace

QByteArray page(const QList<PoiRecord>& pois, int palette, ContactFields::CoordinateStyle style)
{
    QString h;
    h.reserve(4096 + pois.size() * 512);
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                        // Nothing from outside the page: images only as data: URLs.
                        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                        "img-src data:; style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
                        "<title>Contacts</title>\n<style>");
    h += QLatin1String(kStyle);
    h += QStringLiteral("</style>\n</head>\n<body>\n<h1>Contacts</h1>\n<p class=\"summary\">");
    h += QStringLiteral("%1 contact(s); written %2; coordinates %3 (WGS84)")
             .arg(pois.size())
             .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                  style == ContactFields::CoordinateStyle::DegreesMinutes ? QStringLiteral("in degrees and minutes")
                                                                          : QStringLiteral("in decimal degrees"));
    h += QStringLiteral("</p>\n<table id=\"contacts\">\n<thead><tr>");
    const QList<ContactFields::Field> headings = ContactFields::fieldsOf(PoiRecord(), style);
    for (const ContactFields::Field& f : headings)
        h += QStringLiteral("<th data-type=\"%1\">%2</th>")
                 .arg(f.numeric ? QStringLiteral("number") : QStringLiteral("text"), esc(f.heading));
    h += QStringLiteral("<th class=\"image\">Image</th></tr></thead>\n<tbody>\n");
    for (const PoiRecord& p : pois) {
        h += QStringLiteral("<tr id=\"contact-%1\">").arg(p.id);
        for (const ContactFields::Field& f : ContactFields::fieldsOf(p, style)) {
            const QString cls = f.numeric ? QStringLiteral("numeric") : f.wraps ? QStringLiteral("notes") : QString();
            h += QStringLiteral("<td%1 data-sort=\"%2\">%3</td>")
                     .arg(cls.isEmpty() ? QString() : QStringLiteral(" class=\"%1\"").arg(cls), esc(f.sortKey),
                          esc(f.text));
        }
        h += QStringLiteral("<td class=\"image\">");
        const QByteArray png = ThumbnailPng::png(p, palette);
        if (!png.isEmpty())
            h += QStringLiteral("<img alt=\"contact %1\" width=\"%2\" height=\"%3\" src=\"data:image/png;base64,")
                     .arg(p.id)
                     .arg(p.thumbWidth())
                     .arg(p.thumbHeight())
                 + QString::fromLatin1(png.toBase64()) + QStringLiteral("\">");
        h += QStringLiteral("</td></tr>\n");
    }
    h += QStringLiteral("</tbody>\n</table>\n<script>");
    h += QLatin1String(kScript);
    h += QStringLiteral("</script>\n</body>\n</html>\n");
    return h.toUtf8();
}

} // namespace ContactReportHtml
