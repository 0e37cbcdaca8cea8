/*
 * Turns one line of text into a position fix, or into a code that says why there is none. Both
 * parsers go the same way: recognise the name, check the XOR checksum, split at commas, read the
 * fields, check the ranges, and fill the caller's fix last. The checksum comes before the field
 * values, so a garbled line is reported as such and not as a bad number. RMC carries degrees and
 * minutes with a hemisphere letter, knots and a UTC time; SGPFPS carries signed degrees and two
 * speed components.
 */
#include "netClass/GpsParser.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kKnotsToMetresPerSecond = 0.514444;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

uint8_t xorOf(std::string_view s)
{
    uint8_t x = 0;
    for (char c : s)
        x ^= static_cast<uint8_t>(c);
    return x;
}

// Empty fields are kept so that field numbers stay fixed: "A,,B" gives three fields, and an empty
// string gives one empty field. The views point into the caller's bytes.
std::vector<std::string_view> splitCommas(std::string_view s)
{
    std::vector<std::string_view> fields;
    fields.reserve(20);
    size_t start = 0;
    for (;;) {
        const size_t comma = s.find(',', start);
        if (comma == std::string_view::npos) {
            fields.push_back(s.substr(start));
            return fields;
        }
        fields.push_back(s.substr(start, comma - start));
        start = comma + 1;
    }
}

bool validLatLon(double lat, double lon)
{
    return std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0;
}

// An RMC coordinate: empty or unreadable fields leave no usable fix; the
// hemisphere must be exactly one of its two upper-case letters, and the minutes
// below 60. Returns a GpsParser result code.
int readCoordinate(std::string_view value, std::string_view hemisphere, char positive, char negative, double& out)
{
    double raw = 0.0;
    // A minus sign is refused because the hemisphere letter alone carries the sign.
    if (!GpsParser::readDouble(value, raw) || raw < 0.0)
        return GpsParser::FormatError;
    if (hemisphere.size() != 1 || (hemisphere[0] != positive && hemisphere[0] != negative))
        return GpsParser::HemisphereError;
    // 4807.038 leaves 7.038 minutes; 4860 leaves 60 and is refused.
    const double minutes = raw - 100.0 * std::trunc(raw / 100.0);
    if (minutes >= 60.0)
        return GpsParser::MinutesError;
    out = GpsParser::nmeaToDegrees(raw);
    if (hemisphere[0] == negative)
        out = -out;
    return GpsParser::Parsed;
}

// "xxRMC" with a two-letter talker; "P..." names a maker's own sentence.
bool isRmcName(std::string_view name)
{
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    // The length test comes first, so both letters exist when they are looked at. GPRMC and GNRMC
    // pass, PARMC does not.
    return name.size() == 5 && upper(name[0]) && upper(name[1]) && name[0] != 'P' && name.substr(2) == "RMC";
}

// Speed and course may be empty while the receiver has just got its fix; they
// then read as 0.
bool readOptional(std::string_view field, double& out)
{
    // Only a blank field reads as 0; any other text must still be a number.
    if (trimmed(field).empty()) {
        out = 0.0;
        return true;
    }
    return GpsParser::readDouble(field, out);
}

// Exactly `n` decimal digits at the start of s.
bool digits(std::string_view s, size_t n, int& out)
{
    if (s.size() < n)
        return false;
    out = 0;
    for (size_t i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int year, int month, int day)
{
    // The year is taken to start in March, which puts the leap day at its end: January and
    // February count to the year before.
    const int64_t y = int64_t(year) - (month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = month > 2 ? month - 3 : month + 9;
    // The fraction gives the days before each month counted from March: 0 for March, 31 for April,
    // 61 for May.
    const int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 -
    // 719468 is 0.
    return era * 146097 + doe - 719468;
}

} // namespace

int64_t GpsParser::rmcTimeUs(std::string_view time, std::string_view date)
{
    time = trimmed(time);
    date = trimmed(date);
    int hh = 0, mm = 0, ss = 0, day = 0, month = 0, yy = 0;
    // The order matters: each substr runs only after the digits before it were found, so its start
    // never lies past the end, where substr throws.
    if (!digits(time, 2, hh) || !digits(time.substr(2), 2, mm) || !digits(time.substr(4), 2, ss))
        return 0;
    if (date.size() != 6 || !digits(date, 2, day) || !digits(date.substr(2), 2, month) || !digits(date.substr(4), 2, yy))
        return 0;
    int64_t fractionUs = 0;
    if (time.size() > 6) {
        if (time[6] != '.')
            return 0;
        // The first decimal is worth 100000 us, so ".25" gives 200000 + 50000. After six decimals
        // the scale is 0: further ones add nothing but must still be digits.
        int64_t scale = 100000;
        for (size_t i = 7; i < time.size(); ++i) {
            if (time[i] < '0' || time[i] > '9')
                return 0;
            fractionUs += (time[i] - '0') * scale;
            scale /= 10;
        }
    }
    // Second 60 is let through for leap seconds and comes out as the first second of the next
    // minute.
    if (hh > 23 || mm > 59 || ss > 60 || month < 1 || month > 12 || day < 1)
        return 0;
    const int year = yy >= 80 ? 1900 + yy : 2000 + yy;
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The table allows 29 days in February, so the common years need the second test.
    if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap))
        return 0;
    const int64_t seconds = daysFromCivil(year, month, day) * 86400 + hh * 3600 + mm * 60 + ss;
    return seconds * 1000000 + fractionUs;
}

bool GpsParser::readDouble(std::string_view text, double& value)
{
    std::string_view s = trimmed(text);
    if (s.empty())
        return false;
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // from_chars would accept "nan"/"inf" and a second sign; only digits or a
    // decimal point may start the number.
    if (s.empty() || !((s.front() >= '0' && s.front() <= '9') || s.front() == '.'))
        return false;
    double v = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The number must use up the whole text, so "12.5x" is refused, and so is a value too large
    // for a double. The caller's value is written only on success.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        return false;
    value = negative ? -v : v;
    return true;
}

double GpsParser::nmeaToDegrees(double ddmm)
{
    // 4807.038 gives 48 whole degrees and 7.038 / 60, together 48.1173.
    const double degrees = std::trunc(ddmm / 100.0);
    return degrees + (ddmm - 100.0 * degrees) / 60.0;
}

int GpsParser::parseRmc(std::string_view data, GpsData& fix)
{
    if (data.empty() || data.front() != '$')
        return NotThisSentence;
    // With neither comma nor star, npos - 1 is still a huge count and substr takes the rest of the
    // line.
    if (!isRmcName(data.substr(1, data.find_first_of(",*") - 1)))
        return OtherSentence;

    const size_t star = data.find('*');
    if (star == std::string_view::npos)
        return ChecksumError;
    const std::string_view body = data.substr(1, star - 1);

    // Two digits must follow the star; anything after them is ignored.
    if (data.size() - star - 1 < 2)
        return ChecksumError;
    const int hi = hexDigit(data[star + 1]);
    const int lo = hexDigit(data[star + 2]);
    if (hi < 0 || lo < 0)
        return ChecksumError;
    if (static_cast<uint8_t>(hi * 16 + lo) != xorOf(body))
        return ChecksumError;

    const std::vector<std::string_view> f = splitCommas(body);
    // Field 0 is the name and field 9, the date, is the last one read; further fields may follow.
    if (f.size() < 10)
        return FormatError;
    // Tested before the coordinates, which a receiver without a fix may leave empty; they would
    // otherwise be reported as a format error.
    if (f[2] == "V")
        return NoFix;
    if (f[2] != "A")
        return FormatError;

    // Filled aside, because a later field can still fail after the latitude is in; the caller's
    // fix must then stay as it was.
    GpsData out;
    int code = readCoordinate(f[3], f[4], 'N', 'S', out.latitude);
    if (code == Parsed)
        code = readCoordinate(f[5], f[6], 'E', 'W', out.longitude);
    if (code != Parsed)
        return code;
    // Valid minutes do not rule out too many degrees: 9030 reads as 90.5 and is refused here.
    if (!validLatLon(out.latitude, out.longitude))
        return FormatError;
    double knots = 0.0;
    if (!readOptional(f[7], knots) || !readOptional(f[8], out.heading))
        return FormatError;
    out.speed = knots * kKnotsToMetresPerSecond;
    out.utcTimeUs = rmcTimeUs(f[1], f[9]);
    fix = out;
    return Parsed;
}

int GpsParser::parseSgpfps(std::string_view data, GpsData& fix)
{
    // substr copes with lines shorter than six characters, which then simply do not match.
    if (data.substr(0, 6) != "SGPFPS")
        return NotThisSentence;

    const size_t star = data.find('*');
    if (star == std::string_view::npos)
        return FormatError;
    const std::string_view body = data.substr(0, star);

    // The checksum may be written with any number of digits; only its low byte counts.
    const std::string_view sum = trimmed(data.substr(star + 1));
    if (sum.empty())
        return ChecksumError;
    unsigned lowByte = 0;
    for (char c : sum) {
        const int d = hexDigit(c);
        if (d < 0)
            return ChecksumError;
        // Each digit pushes the older ones up and the mask drops what leaves the low byte: "1A5"
        // goes 01, 1A, A5.
        lowByte = ((lowByte << 4) | static_cast<unsigned>(d)) & 0xFFu;
    }
    if (lowByte != xorOf(body))
        return ChecksumError;

    const std::vector<std::string_view> f = splitCommas(body);
    // The name is field 0, so 18 means seventeen values. Any other count is refused, as the fixed
    // positions below could then mean something else.
    if (f.size() != 18)
        return FormatError;

    double heading = 0, lat = 0, lon = 0, v1 = 0, v2 = 0;
    if (!readDouble(f[3], heading) || !readDouble(f[6], lat) || !readDouble(f[7], lon)
        || !readDouble(f[11], v1) || !readDouble(f[12], v2))
        return FormatError;
    if (!validLatLon(lat, lon))
        return FormatError;
    // Components 3 and 4 give a speed of 5. Finite but huge components can overflow when squared,
    // hence the test that follows.
    const double speed = std::sqrt(v1 * v1 + v2 * v2);
    if (!std::isfinite(speed))
        return FormatError;

    // Written only now that nothing can fail; both time fields keep what the caller had in them.
    fix.latitude = lat;
    fix.longitude = lon;
    fix.heading = heading;
    fix.speed = speed;
    return Parsed;
}
