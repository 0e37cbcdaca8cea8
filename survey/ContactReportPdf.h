#pragma once
// The contact report as a PDF (Qt's PDF writer, A4): a title, then one section
// per contact with its fields (ContactFields) and its thumbnail, a section never
// split across pages. Painting text needs Qt's font database, so a program
// writes PDF only with a QGuiApplication (sidescan-cli makes one for it on the
// offscreen platform).

#include "survey/ContactFields.h"

#include <QList>
#include <QString>

namespace ContactReportPdf {

// Whether this process can paint a PDF (it has a QGuiApplication); false with
// the reason in `error`.
bool canPaint(QString* error);

// Writes the report to `path` through SafeFile (nothing half-written under the
// name); false with a one-line reason in `error`.
// Objects: contacts of different lines closer than `groupDistance` (m).
bool write(const QList<PoiRecord>& pois, int palette, ContactFields::CoordinateStyle style, double groupDistance,
           const QString& path, QString* error);

} // namespace ContactReportPdf
