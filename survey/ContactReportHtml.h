#pragma once
// The contact report as one self-contained web page: a table of the contacts
// (position, time, notes and the others of ContactFields) with each thumbnail
// inside the page as a data: PNG. It loads nothing from anywhere (a content
// security policy forbids it) and sorts by any column when its heading is
// clicked, by a small script of its own. Every text is escaped: a note is shown
// as the operator typed it, never run as markup.

#include "survey/ContactFields.h"

#include <QByteArray>
#include <QList>

namespace ContactReportHtml {

QByteArray page(const QList<PoiRecord>& pois, int palette, ContactFields::CoordinateStyle style);

} // namespace ContactReportHtml
