#pragma once
// The POI file reader of the release before contact records, kept as it was
// (showClass/PoiFile.cpp at commit 21d441a) so tests can show that files written
// now still read in it: same points, same notes, no error.

#include "showClass/PoiRecord.h"

#include <QIODevice>
#include <QList>

namespace OldPoiReader {

bool read(QIODevice& device, QList<PoiRecord>& out);

} // namespace OldPoiReader
