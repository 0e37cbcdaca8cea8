/*
 * Reads the polygons of a vector file's first layer into one flat list of longitude and latitude
 * rings. load opens the file and brings each geometry to WGS84, addGeometry looks for polygons
 * inside collections, and addPolygon appends their rings.
 */
#include "survey/SurveyArea.h"

#ifdef OQ_HAVE_GDAL
#include <ogr_api.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <memory>
#endif

#include <cmath>

#ifdef OQ_HAVE_GDAL
namespace {

void addPolygon(const OGRPolygon& polygon, SurveyArea& out)
{
    auto addRing = [&](const OGRLinearRing* ring) {
        // A closed ring repeats its first point at the end, so a triangle has 4 points; fewer
        // enclose no area.
        if (!ring || ring->getNumPoints() < 4)
            return;
        SurveyArea::Ring r;
        for (int i = 0; i < ring->getNumPoints(); ++i) {
            const double lon = ring->getX(i), lat = ring->getY(i);
            if (std::isfinite(lon) && std::isfinite(lat) && std::fabs(lat) <= 90.0)
                r.push_back({lon, lat});
        }
        // Counted again, since points that are not finite or lie beyond the poles were dropped
        // above.
        if (r.size() >= 4)
            out.rings.push_back(std::move(r));
    };
    addRing(polygon.getExteriorRing());
    for (int i = 0; i < polygon.getNumInteriorRings(); ++i)
        addRing(polygon.getInteriorRing(i));
}

void addGeometry(const OGRGeometry* g, SurveyArea& out)
{
    if (!g)
        return;
    // Flattening removes the Z and M variants, so a polygon with heights matches wkbPolygon too.
    switch (wkbFlatten(g->getGeometryType())) {
    case wkbPolygon:
        addPolygon(*g->toPolygon(), out);
        break;
    case wkbMultiPolygon:
        for (const OGRPolygon* p : *g->toMultiPolygon())
            addPolygon(*p, out);
        break;
    case wkbGeometryCollection:
        for (const OGRGeometry* part : *g->toGeometryCollection())
            addGeometry(part, out);
        break;
    default:
        break;
    }
}

} // namespace
#endif

bool SurveyArea::load(const std::string& path, SurveyArea& out, std::string& error)
{
    // Cleared first, so every failure below leaves the area empty.
    out.rings.clear();
#ifndef OQ_HAVE_GDAL
    (void)path;
    error = "this build cannot read area files (no GDAL)";
    return false;
#else
    GDALAllRegister();
    std::unique_ptr<GDALDataset> ds(
        GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!ds || ds->GetLayerCount() < 1) {
        error = path + ": not a vector file with a polygon (GeoJSON expected)";
        return false;
    }
    OGRLayer* layer = ds->GetLayer(0);
    OGRSpatialReference wgs84;
    wgs84.importFromEPSG(4326);
    // EPSG:4326 itself puts latitude first; this order makes X the longitude, as addPolygon reads
    // it.
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> toWgs84;
    // A layer that names no coordinate system is taken to be in WGS84 already.
    if (const OGRSpatialReference* srs = layer->GetSpatialRef(); srs && !srs->IsSame(&wgs84)) {
        toWgs84.reset(OGRCreateCoordinateTransformation(srs, &wgs84));
        if (!toWgs84) {
            error = path + ": its coordinate system cannot be brought to WGS84";
            return false;
        }
    }
    layer->ResetReading();
    for (auto& feature : *layer) {
        OGRGeometry* g = feature->GetGeometryRef();
        if (!g)
            continue;
        // A feature that cannot be transformed is left out; loading fails only when no ring
        // remains at all.
        if (toWgs84 && g->transform(toWgs84.get()) != OGRERR_NONE)
            continue;
        addGeometry(g, out);
    }
    if (out.rings.empty()) {
        error = path + ": holds no polygon (the area to survey must be a polygon)";
        return false;
    }
    return true;
#endif
}
