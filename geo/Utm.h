#pragma once
// The UTM grid on WGS84 (EPSG 32601-32660 north, 32701-32760 south) through
// PROJ: geographic degrees to grid metres and back, and the grid's meridian
// convergence and point scale factor at a point. One object per zone; each
// holds its own PROJ context, so objects may be used on different threads.

class Utm
{
public:
    // The zone (1..60) of a longitude by the plain 6-degree rule; 1 for NaN.
    static int zoneFor(double longitude);
    static int epsgFor(int zone, bool south) { return (south ? 32700 : 32600) + zone; }
    // Zone and hemisphere of a UTM EPSG code; false for any other code.
    static bool fromEpsg(int epsg, int& zone, bool& south);

    Utm(int zone, bool south);
    ~Utm();
    Utm(const Utm&) = delete;
    Utm& operator=(const Utm&) = delete;

    // False when PROJ refused the projection (or this build has no PROJ).
    bool ok() const;
    int zone() const { return m_zone; }
    bool south() const { return m_south; }
    int epsg() const { return epsgFor(m_zone, m_south); }

    // False when the result is not finite.
    bool forward(double latitude, double longitude, double& east, double& north) const;
    bool inverse(double east, double north, double& latitude, double& longitude) const;
    // Degrees from true north to grid north (a true azimuth a has the grid
    // bearing a - convergence); NaN when PROJ cannot tell.
    double convergence(double latitude, double longitude) const;
    // Grid metres per metre on the ellipsoid; NaN when PROJ cannot tell.
    double scaleFactor(double latitude, double longitude) const;

private:
    int m_zone = 1;
    bool m_south = false;
    struct Proj;
    Proj* m_proj = nullptr;
};
