#pragma once
// The contact report as one self-contained web page: a table of the contacts
// (position, size, time, line, notes and the others of ContactFields) with each
// image chip (or, without one, the thumbnail) inside the page as a data: PNG,
// then a table of the objects they make (ContactObjects: merged position,
// spread, the lines that saw each). It loads nothing from anywhere (a content
// security policy forbids it) and sorts by any column when its heading is
// clicked, by a small script of its own. Every text is escaped: a note is shown
// as the operator typed it, never run as markup.

#include "survey/ContactFields.h"

#include <QByteArray>
#include <QList>

namespace ContactReportHtml {

// Objects: contacts of different lines closer than `groupDistance` (m).
QByteArray page(const QList<PoiRecord>& pois, int palette, ContactFields::CoordinateStyle style, double groupDistance);

// The line under the title of the HTML and PDF reports: counts, time, coordinates.
QString summary(qsizetype contacts, qsizetype objects, ContactFields::CoordinateStyle style);

} // namespace ContactReportHtml
