/*
 * Turns one-line descriptions into rectangular footprints with a height profile, answers ray
 * queries on them and writes them out as CSV. Text enters through parse, alone or per line from
 * parseFile, and a result is handed over only once every check has passed. The geometry then works
 * in two steps: crossing gives the stretch of a ray over the footprint, and heightOnRay samples
 * the top within it. Both turn world offsets into the object's own axes with frameOf, so heading
 * must mean the same in each.
 */
#include "SimObject.h"

#include "geo/Geodesic.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace sim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxSize = 1000.0;        // m: anything larger is a typing slip
constexpr double kMaxOffset = 1.0e6;       // m from the survey origin

std::string trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Accepts a field only if strtod consumes all of it. "12m" fails on the leftover, "1e999" on
// errno, and "nan" and "inf" on isfinite. *out is written only on success.
bool number(const std::string& text, double* out)
{
    const std::string t = trimmed(text);
    if (t.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(t.c_str(), &end);
    if (errno != 0 || end != t.c_str() + t.size() || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// The local frame of an object: u along its axis, v to its right.
struct Frame {
    double ae, an, be, bn;
};

// Returns both axes as unit vectors in east and north parts, so a dot product with an offset gives
// u or v in metres. Heading 90 gives u = (1, 0), due east, and v = (0, -1), due south.
Frame frameOf(double headingDeg)
{
    const double h = headingDeg * kPi / 180.0;
    return {std::sin(h), std::cos(h), std::cos(h), -std::sin(h)};
}

// Slab intersection of t in (-inf, inf) with |p + t d| <= half.
bool slab(double p, double d, double half, double& t0, double& t1)
{
    // A ray parallel to the slab is inside it for every t or for none, so t0 and t1 stay as they
    // are and the division by almost zero is avoided.
    if (std::fabs(d) < 1e-12)
        return std::fabs(p) <= half;
    double a = (-half - p) / d, b = (half - p) / d;
    // A negative d reverses the two hits: p = 10, d = -1, half = 3 gives a = 13 and b = 7, swapped
    // to enter at 7 and leave at 13.
    if (a > b)
        std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 < t1;
}

} // namespace

const char* SimObject::kindName() const
{
    switch (kind) {
    case Kind::Box: return "box";
    case Kind::Cylinder: return "cylinder";
    case Kind::Wreck: return "wreck";
    }
    return "box";
}

bool SimObject::parse(const std::string& text, SimObject* out, std::string* error)
{
    const std::string t = trimmed(text);
    const size_t sep = t.find_first_of(":,");
    const std::string kind = sep == std::string::npos ? t : trimmed(t.substr(0, sep));
    auto bad = [&](const std::string& why) {
        if (error)
            *error = "object \"" + t + "\": " + why;
        return false;
    };
    SimObject o;
    size_t sizes;
    if (kind == "box") {
        o.kind = Kind::Box;
        sizes = 3;
    } else if (kind == "cylinder") {
        o.kind = Kind::Cylinder;
        sizes = 2;
    } else {
        // "wreck" is refused here too, so a truth line's kind is not always one that parse
        // accepts.
        return bad("the kind must be box or cylinder");
    }
    // The comma-separated numbers after the kind, read one by one (a vector of
    // strings here would lend its code to PROJ's start-up under AddressSanitizer).
    std::vector<double> v;
    std::string badField;
    if (sep != std::string::npos) {
        size_t from = sep + 1;
        for (;;) {
            const size_t at = t.find(',', from);
            const std::string field = t.substr(from, at == std::string::npos ? std::string::npos : at - from);
            double x = 0.0;
            if (!number(field, &x) && badField.empty())
                badField = trimmed(field).empty() ? std::string("(empty)") : trimmed(field);
            // A bad field still takes its place as 0, so the count stays right and a wrong count
            // is reported before a bad number. "cylinder:1,2,3,4," yields five fields, a valid
            // count, and then fails on the empty heading.
            v.push_back(x);
            if (at == std::string::npos)
                break;
            from = at + 1;
        }
    }
    const size_t needed = 2 + sizes;
    if (v.size() != needed && v.size() != needed + 1)
        return bad(o.kind == Kind::Box ? "needs E,N,LENGTH,WIDTH,HEIGHT[,HEADING]" : "needs E,N,LENGTH,DIAMETER[,HEADING]");
    if (!badField.empty())
        return bad("\"" + badField + "\" is not a number");
    o.east = v[0];
    o.north = v[1];
    if (std::fabs(o.east) > kMaxOffset || std::fabs(o.north) > kMaxOffset)
        return bad("E and N must lie within 1000 km of the survey origin");
    o.length = v[2];
    o.width = v[3];
    // A cylinder's diameter serves as width and height; its v[4], if present, is the heading.
    o.height = o.kind == Kind::Box ? v[4] : v[3];
    for (const double size : {o.length, o.width, o.height}) {
        if (!(size > 0.0 && size <= kMaxSize))
            return bad("sizes must be more than 0 and at most 1000 m");
    }
    // The inner fmod keeps the sign, so adding 360 and reducing again lands in [0, 360): -90
    // becomes 270 and 725 becomes 5.
    o.heading = v.size() > needed ? std::fmod(std::fmod(v[needed], 360.0) + 360.0, 360.0) : 0.0;
    *out = o;
    return true;
}

bool SimObject::parseFile(const std::string& path, std::vector<SimObject>* out, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        if (error)
            *error = "cannot read the objects file " + path;
        return false;
    }
    std::vector<SimObject> objects;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the file.
        ++number;
        const std::string t = trimmed(line);
        if (t.empty() || t[0] == '#')
            continue;
        SimObject o;
        std::string why;
        if (!parse(t, &o, &why)) {
            if (error)
                *error = path + " line " + std::to_string(number) + ": " + why;
            return false;
        }
        objects.push_back(o);
    }
    // Appends, keeping whatever the caller already had in *out.
    out->insert(out->end(), objects.begin(), objects.end());
    return true;
}

double SimObject::heightAt(double u, double v) const
{
    const double hl = length / 2.0, hw = width / 2.0;
    if (std::fabs(u) > hl || std::fabs(v) > hw)
        return 0.0;
    switch (kind) {
    case Kind::Box:
        return height;
    case Kind::Cylinder: {
        const double r = width / 2.0;
        // The axis lies r above the seabed, so a 2 m cylinder is 2 m high at v = 0 and still 1 m
        // at its edge. The max guards the root against a tiny negative from rounding.
        return r + std::sqrt(std::max(0.0, r * r - v * v));
    }
    case Kind::Wreck: {
        // Hull two thirds of the height, the superstructure amidships the rest;
        // bow and stern fall away.
        const double along = (u + hl) / length;
        const double hull = height / 1.5;
        // For a height of 5.25 the hull is 3.5 and the middle section 3.5 * 1.5 = 5.25. The last
        // factor starts at 0.3 at either end and reaches 1 after 0.0875 of the length.
        return hull * ((along > 0.35 && along < 0.6) ? 1.5 : 1.0) * std::min(1.0, std::min(along, 1.0 - along) * 8.0 + 0.3);
    }
    }
    return 0.0;
}

bool SimObject::crossing(double e0, double n0, double de, double dn, double* near, double* far) const
{
    const Frame f = frameOf(heading);
    const double pe = e0 - east, pn = n0 - north;
    // Starting t0 at 0 drops anything behind the start, and a start inside the footprint gives
    // near = 0. Both slab calls narrow this same interval.
    double t0 = 0.0, t1 = 1e30;
    if (!slab(pe * f.ae + pn * f.an, de * f.ae + dn * f.an, length / 2.0, t0, t1))
        return false;
    if (!slab(pe * f.be + pn * f.bn, de * f.be + dn * f.bn, width / 2.0, t0, t1))
        return false;
    *near = t0;
    *far = t1;
    return t1 > t0;
}

double SimObject::heightOnRay(double e0, double n0, double de, double dn, double g) const
{
    const Frame f = frameOf(heading);
    const double pe = e0 + g * de - east, pn = n0 + g * dn - north;
    return heightAt(pe * f.ae + pn * f.an, pe * f.be + pn * f.bn);
}

const char* SimObject::truthHeader()
{
    return "kind,latitude,longitude,east,north,length,width,height,heading\n";
}

std::string SimObject::truthLine(double originLatitude, double originLongitude) const
{
    const Geodesic::Point p = Geodesic::offset(originLatitude, originLongitude, east, north);
    char line[256];
    // The column order must match truthHeader. Nine decimals of a degree resolve about 0.1 mm of
    // latitude.
    std::snprintf(line, sizeof line, "%s,%.9f,%.9f,%.3f,%.3f,%.3f,%.3f,%.3f,%.2f\n", kindName(), p.latitude, p.longitude,
                  east, north, length, width, height, heading);
    return line;
}

bool SimObject::writeTruth(const std::string& path, const std::vector<SimObject>& objects, double originLatitude,
                           double originLongitude, std::string* error)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    bool ok = f != nullptr && std::fputs(truthHeader(), f) >= 0;
    for (const SimObject& o : objects) {
        if (ok)
            ok = std::fputs(o.truthLine(originLatitude, originLongitude).c_str(), f) >= 0;
    }
    // Closed even after a failed write, so the handle is not leaked; buffered data may only fail
    // to reach the disk here, so the result counts.
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok && error)
        *error = "cannot write the objects truth file " + path;
    return ok;
}

SimObject SimObject::defaultWreck()
{
    // Laid out from its stern at 21 m east, 45 m north, its bow 26 m on.
    constexpr double kTurn = 0.32;   // radians off north
    SimObject w;
    w.kind = Kind::Wreck;
    w.length = 26.0;
    w.width = 6.0;
    w.height = 3.5 * 1.5;
    w.heading = kTurn * 180.0 / kPi;
    // Half the length along the heading leads from stern to centre, which is what east and north
    // hold: about 25.09 and 57.34.
    w.east = 21.0 + w.length / 2.0 * std::sin(kTurn);
    w.north = 45.0 + w.length / 2.0 * std::cos(kTurn);
    return w;
}

} // namespace sim
