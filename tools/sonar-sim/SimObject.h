#pragma once
// An object of known size lying on the simulated seabed, placed in the survey's
// own frame (metres east and north of the start of the first line): a box, a
// cylinder lying on its side, or the default wreck. Plain geometry: where a
// ping's across-track ray crosses its footprint and how high it stands there.

#include <string>
#include <vector>

namespace sim {

struct SimObject
{
    enum class Kind { Box, Cylinder, Wreck };

    Kind kind = Kind::Box;
    double east = 0.0;      // centre of the footprint, m east of the survey origin
    double north = 0.0;     // m north of it
    double length = 1.0;    // m along the long axis
    double width = 1.0;     // m across it (a cylinder's diameter)
    double height = 1.0;    // m, the highest point above the seabed
    double heading = 0.0;   // degrees from north of the long axis, clockwise

    // "box:E,N,LENGTH,WIDTH,HEIGHT[,HEADING]" or "cylinder:E,N,LENGTH,DIAMETER[,HEADING]"
    // (a comma may stand for the colon). False with *error on anything else.
    static bool parse(const std::string& text, SimObject* out, std::string* error);
    // A CSV of such lines; blank lines and lines starting with '#' are skipped.
    // False with *error naming the line on the first bad one (*out untouched).
    static bool parseFile(const std::string& path, std::vector<SimObject>* out, std::string* error);

    const char* kindName() const;

    // Height above the seabed at (u, v) in the object's own frame: u along the
    // long axis, v across it, both from the centre. 0 outside the footprint.
    double heightAt(double u, double v) const;

    // Where the ray from (east0, north0) in direction (dirEast, dirNorth), a unit
    // vector, crosses the footprint: ground distances [near, far] along it with
    // 0 <= near < far. False when it misses or the crossing lies behind the start.
    bool crossing(double east0, double north0, double dirEast, double dirNorth, double* near, double* far) const;

    // Height of the top along that ray at distance g (0 outside the footprint).
    double heightOnRay(double east0, double north0, double dirEast, double dirNorth, double g) const;

    // One CSV truth line: kind, latitude, longitude, east, north, length, width,
    // height, heading (latitude and longitude of the centre, from the survey origin).
    std::string truthLine(double originLatitude, double originLongitude) const;
    static const char* truthHeader();
    // Writes the header and one line per object; false with *error when it cannot.
    static bool writeTruth(const std::string& path, const std::vector<SimObject>& objects, double originLatitude,
                           double originLongitude, std::string* error);

    // The wreck that lies on the default seabed: 26 m by 6 m, turned 18 degrees off
    // north, its superstructure standing 5.25 m, 21 m east of the first line.
    static SimObject defaultWreck();
};

} // namespace sim
