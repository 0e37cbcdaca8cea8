/*
 * Turns a contact record into two lists: fieldsOf gives headed, sortable texts for people,
 * measurements gives keyed values for programs. Both start from the same record and share
 * channelName. An unknown number travels as NaN or a negative figure until a text helper makes it
 * empty text, and an empty text in turn empties the sort key, so no unknown value turns into a
 * zero on the way.
 */
#include "survey/ContactFields.h"

#include "survey/TargetReport.h"

#include <cmath>

namespace ContactFields {

namespace {

// Degrees and minutes with five decimals of a minute (about 2 cm), rounded
// before they are split so that 59.9999999' never shows as 60'.
QString degreesMinutes(double value, int degreeDigits, char positive, char negative)
{
    // The sign is dropped here and comes back as the hemisphere letter.
    const double a = std::abs(value);
    // Whole units of 0.00001 minute make the split exact. 59.1234568 gives 354740741 units;
    // dividing by 6000000 leaves 59 degrees and 740741 units, which is 7.40741 minutes.
    const long long hundredThousandths = std::llround(a * 60.0 * 100000.0);
    const long long degrees = hundredThousandths / (60LL * 100000LL);
    const double minutes = double(hundredThousandths - degrees * 60LL * 100000LL) / 100000.0;
    // Width 8 is two digits, the point and five decimals, so 7.40741 is padded to 07.40741 and the
    // texts line up.
    return QStringLiteral("%1\u00B0%2'%3")
        .arg(degrees, degreeDigits, 10, QLatin1Char('0'))
        .arg(minutes, 8, 'f', 5, QLatin1Char('0'))
        .arg(QLatin1Char(value < 0 ? negative : positive));
}

QString coordinateText(double value, CoordinateStyle style, int degreeDigits, char positive, char negative)
{
    // Has to come before any rounding: llround has no defined result for NaN or infinity.
    if (!std::isfinite(value))
        return QString();
    if (style == CoordinateStyle::DegreesMinutes)
        return degreesMinutes(value, degreeDigits, positive, negative);
    return QString::number(value, 'f', 7);
}

Field numberField(const QString& heading, const QString& text, double value)
{
    // The key keeps 17 significant digits, enough to restore the double, so 2.351 and 2.349 sort
    // apart although both read "2.35 m".
    return {heading, text, text.isEmpty() ? QString() : QString::number(value, 'g', 17), true};
}

} // namespace

bool styleOf(const QString& name, CoordinateStyle& style)
{
    // An unknown name leaves style as the caller set it, so a default survives a false return.
    if (name == QLatin1String("decimal"))
        style = CoordinateStyle::Decimal;
    else if (name == QLatin1String("dm"))
        style = CoordinateStyle::DegreesMinutes;
    else
        return false;
    return true;
}

QString styleName(CoordinateStyle style)
{
    return style == CoordinateStyle::DegreesMinutes ? QStringLiteral("dm") : QStringLiteral("decimal");
}

QString latitudeText(double latitude, CoordinateStyle style)
{
    return coordinateText(latitude, style, 2, 'N', 'S');
}

QString longitudeText(double longitude, CoordinateStyle style)
{
    return coordinateText(longitude, style, 3, 'E', 'W');
}

QString metresText(double metres)
{
    return std::isfinite(metres) && metres >= 0 ? QString::number(metres, 'f', 2) + QStringLiteral(" m") : QString();
}

QString channelName(int channel)
{
    return channel == PoiRecord::Port        ? QStringLiteral("port")
           : channel == PoiRecord::Starboard ? QStringLiteral("starboard")
                                             : QString();
}

QString Value::asText() const
{
    if (!known())
        return QString();
    if (!isNumber)
        return text;
    // The key's ending picks the format: 2.35 under "length_m" becomes "2.350", while 4 under
    // "object" becomes "4". A length under a key without "_m" would lose its fraction. NaN never
    // reaches the integer cast, since known() has turned it away above.
    return key.endsWith(QLatin1String("_m")) ? QString::number(number, 'f', 3) : QString::number(qint64(number));
}

QList<Value> measurements(const PoiRecord& poi, int object)
{
    const auto metres = [](const char* key, double v) {
        // A negative or infinite figure is no measurement either.
        return Value{QLatin1String(key), true, std::isfinite(v) && v >= 0 ? v : NAN, {}};
    };
    // For the group id only 0 is unknown; a negative id, which marks a contact split off, is
    // written as it stands. An object number must be above 0.
    return {
        Value{QStringLiteral("object"), true, object > 0 ? double(object) : NAN, {}},
        metres("length_m", poi.length),
        metres("width_m", poi.width),
        metres("height_m", poi.height),
        metres("shadow_length_m", poi.shadowLength),
        Value{QStringLiteral("line"), false, 0.0, poi.line},
        Value{QStringLiteral("channel"), false, 0.0, channelName(poi.channel)},
        Value{QStringLiteral("group_id"), true, poi.groupId != 0 ? double(poi.groupId) : NAN, {}},
    };
}

QList<Field> fieldsOf(const PoiRecord& poi, CoordinateStyle style, int object)
{
    // A contact without a placed position gets NaN for both coordinates, which empties their texts
    // and sort keys together.
    const bool at = TargetReport::placed(poi);
    const double lat = at ? poi.latitude : NAN;
    const double lon = at ? poi.longitude : NAN;
    const QString time = TargetReport::timeText(poi);
    // Negative lengths need no check here: metresText returns empty text for them, and numberField
    // then leaves the key empty.
    const auto size = [](const char* heading, double v) {
        const QString text = metresText(v);
        return numberField(QLatin1String(heading), text, v);
    };
    return {
        numberField(QStringLiteral("Id"), QString::number(poi.id), poi.id),
        numberField(QStringLiteral("Object"), object > 0 ? QString::number(object) : QString(), object),
        numberField(QStringLiteral("Latitude"), latitudeText(lat, style), lat),
        numberField(QStringLiteral("Longitude"), longitudeText(lon, style), lon),
        size("Length", poi.length),
        size("Width", poi.width),
        size("Height", poi.height),
        size("Shadow", poi.shadowLength),
        // ISO 8601 text sorts as the times do.
        {QStringLiteral("Time (UTC)"), time, time, false},
        {QStringLiteral("Line"), poi.line, poi.line, false},
        {QStringLiteral("Channel"), channelName(poi.channel), channelName(poi.channel), false},
        {QStringLiteral("Notes"), poi.notes, poi.notes, false, true},
    };
}

} // namespace ContactFields
