/*
 * Wraps one PROJ transverse Mercator projection per object, for a zone and hemisphere fixed at
 * construction. Points pass through it in both directions, with degrees outside and radians
 * inside, and the same projection supplies convergence and scale. Built without OQ_HAVE_PROJ, the
 * zone and EPSG arithmetic still works, while conversions return false and the grid figures are
 * NaN. Callers can check ok() once after construction.
 */
#include "geo/Utm.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#ifdef OQ_HAVE_PROJ
#include <proj.h>
#endif

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

#ifdef OQ_HAVE_PROJ
struct Utm::Proj {
    PJ_CONTEXT* ctx = nullptr;
    PJ* pj = nullptr;
};
#else
struct Utm::Proj {};
#endif

int Utm::zoneFor(double longitude)
{
    if (!std::isfinite(longitude))
        return 1;
    // The second fmod is needed because the first keeps the sign of its input: -190 gives -10,
    // then 350, hence zone 59, the same as for 170. Longitude 180 folds to 0 and so falls in zone
    // 1, like -180.
    const double l = std::fmod(std::fmod(longitude + 180.0, 360.0) + 360.0, 360.0);
    return std::clamp(int(std::floor(l / 6.0)) + 1, 1, 60);
}

// The outputs are written only for a UTM code: 32651 gives zone 51 north, 32751 zone 51 south. On
// false they keep the caller's values.
bool Utm::fromEpsg(int epsg, int& zone, bool& south)
{
    if (epsg >= 32601 && epsg <= 32660) {
        zone = epsg - 32600;
        south = false;
        return true;
    }
    if (epsg >= 32701 && epsg <= 32760) {
        zone = epsg - 32700;
        south = true;
        return true;
    }
    return false;
}

Utm::Utm(int zone, bool south)
    : m_zone(std::clamp(zone, 1, 60))
    , m_south(south)
{
#ifdef OQ_HAVE_PROJ
    m_proj = new Proj;
    m_proj->ctx = proj_context_create();
    // The projection itself rather than EPSG's CRS: the same numbers, with no
    // look-up in PROJ's database and plain (east, north) axis order.
    std::string def = "+proj=utm +zone=" + std::to_string(m_zone) + (m_south ? " +south" : "")
                      + " +ellps=WGS84 +units=m";
    m_proj->pj = proj_create(m_proj->ctx, def.c_str());
#endif
}

Utm::~Utm()
{
#ifdef OQ_HAVE_PROJ
    // The projection was created in this context, so it has to be destroyed before the context.
    if (m_proj->pj)
        proj_destroy(m_proj->pj);
    proj_context_destroy(m_proj->ctx);
    delete m_proj;
#endif
}

bool Utm::ok() const
{
#ifdef OQ_HAVE_PROJ
    return m_proj->pj != nullptr;
#else
    return false;
#endif
}

bool Utm::forward(double latitude, double longitude, double& east, double& north) const
{
#ifdef OQ_HAVE_PROJ
    if (!ok())
        return false;
    const PJ_COORD c =
        proj_trans(m_proj->pj, PJ_FWD, proj_coord(proj_torad(longitude), proj_torad(latitude), 0, 0));
    east = c.xy.x;
    north = c.xy.y;
    return std::isfinite(east) && std::isfinite(north);
#else
    (void)latitude;
    (void)longitude;
    east = north = kNaN;
    return false;
#endif
}

bool Utm::inverse(double east, double north, double& latitude, double& longitude) const
{
#ifdef OQ_HAVE_PROJ
    if (!ok())
        return false;
    const PJ_COORD c = proj_trans(m_proj->pj, PJ_INV, proj_coord(east, north, 0, 0));
    longitude = proj_todeg(c.lp.lam);
    latitude = proj_todeg(c.lp.phi);
    return std::isfinite(latitude) && std::isfinite(longitude);
#else
    (void)east;
    (void)north;
    latitude = longitude = kNaN;
    return false;
#endif
}

#ifdef OQ_HAVE_PROJ
namespace {
// PROJ's map factors of the grid at a geographic point; a point PROJ cannot take
// leaves its error flag set, which must not stay on the shared object.
PJ_FACTORS factorsAt(PJ* pj, double latitude, double longitude)
{
    const PJ_FACTORS f = proj_factors(pj, proj_coord(proj_torad(longitude), proj_torad(latitude), 0, 0));
    proj_errno_reset(pj);
    return f;
}
} // namespace
#endif

double Utm::convergence(double latitude, double longitude) const
{
#ifdef OQ_HAVE_PROJ
    return ok() ? proj_todeg(factorsAt(m_proj->pj, latitude, longitude).meridian_convergence) : kNaN;
#else
    (void)latitude;
    (void)longitude;
    return kNaN;
#endif
}

double Utm::scaleFactor(double latitude, double longitude) const
{
#ifdef OQ_HAVE_PROJ
    // Conformal: the same along the meridian and the parallel.
    return ok() ? factorsAt(m_proj->pj, latitude, longitude).meridional_scale : kNaN;
#else
    (void)latitude;
    (void)longitude;
    return kNaN;
#endif
}
