#pragma once
// The fields of a contact as a person reads them in a report (HTML, PDF): each
// with its heading, its text and a key to sort by. Unknown values are empty
// text, never a 0 that reads as a measurement.

#include "showClass/PoiRecord.h"

#include <QList>
#include <QString>

namespace ContactFields {

// How positions are written for people: signed decimal degrees ("59.1234568",
// "-10.9876543"), or degrees and decimal minutes with the hemisphere
// ("59°07.40741'N", "010°59.25926'W").
enum class CoordinateStyle { Decimal, DegreesMinutes };

// "decimal" or "dm" (the settings file's and the command line's words).
bool styleOf(const QString& name, CoordinateStyle& style);
QString styleName(CoordinateStyle style);

// One coordinate in `style`; empty for a value that is not finite.
QString latitudeText(double latitude, CoordinateStyle style);
QString longitudeText(double longitude, CoordinateStyle style);

// Metres with two decimals ("2.35 m"); empty when unknown (not finite or negative).
QString metresText(double metres);

struct Field
{
    QString heading;
    QString text;       // as shown; empty when unknown
    QString sortKey;    // a number's plain value for numeric fields, else the text
    bool numeric = false;
    bool wraps = false; // free text of any length (notes)
};

// "port", "starboard" or "" for a contact of no known side.
QString channelName(int channel);

// The fields of one contact in the order the reports show them; `object` is the
// report's number of the object it belongs to (0: none). The images are not
// among them (each report places them itself).
QList<Field> fieldsOf(const PoiRecord& poi, CoordinateStyle style, int object);

// A contact's measurements and where it was seen, for the files programs read
// (CSV, KML, GeoJSON): keys with units, each value a number or a text, or
// unknown (NaN, empty), which those files write as empty or null, never 0.
struct Value
{
    QString key;
    bool isNumber = true;
    double number = 0.0;
    QString text;
    bool known() const { return isNumber ? number == number : !text.isEmpty(); }
    // Metres with millimetres, whole numbers as they are; "" when unknown.
    QString asText() const;
};
QList<Value> measurements(const PoiRecord& poi, int object);

} // namespace ContactFields
