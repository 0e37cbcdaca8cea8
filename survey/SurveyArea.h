#pragma once
// The area a survey must cover: one or more polygons in WGS84 longitude and
// latitude, read from a vector file (GeoJSON, or anything else GDAL's OGR reads;
// coordinates in another system are brought to WGS84). Rings are kept as they
// are; inside is decided by the even-odd rule, so holes (and islands in them)
// need no orientation. Plain C++, no Qt.

#include <string>
#include <vector>

struct SurveyArea
{
    struct LonLat {
        double longitude = 0;
        double latitude = 0;
    };
    using Ring = std::vector<LonLat>;
    std::vector<Ring> rings;   // every outer ring and hole of every polygon

    bool empty() const { return rings.empty(); }

    // Reads every polygon of `path`'s first layer. False with a message for the
    // operator when the file cannot be read or holds no polygon with an area.
    static bool load(const std::string& path, SurveyArea& out, std::string& error);
};
