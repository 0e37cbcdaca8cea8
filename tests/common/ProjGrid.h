#pragma once
// The reference the position tests hold the product against: WGS84 degrees <->
// the grid of an EPSG code (a UTM zone), straight through PROJ's database.

#include <QByteArray>
#include <proj.h>

class ProjGrid
{
public:
    explicit ProjGrid(int epsg)
    {
        m_ctx = proj_context_create();
        const QByteArray to = "EPSG:" + QByteArray::number(epsg);
        PJ* raw = proj_create_crs_to_crs(m_ctx, "EPSG:4326", to.constData(), nullptr);
        m_pj = raw ? proj_normalize_for_visualization(m_ctx, raw) : nullptr;
        if (raw)
            proj_destroy(raw);
    }
    ~ProjGrid()
    {
        if (m_pj)
            proj_destroy(m_pj);
        proj_context_destroy(m_ctx);
    }
    ProjGrid(const ProjGrid&) = delete;
    ProjGrid& operator=(const ProjGrid&) = delete;

    bool ok() const { return m_pj != nullptr; }
    void forward(double lat, double lon, double& e, double& n) const
    {
        const PJ_COORD c = proj_trans(m_pj, PJ_FWD, proj_coord(lon, lat, 0, 0));
        e = c.xy.x;
        n = c.xy.y;
    }
    void inverse(double e, double n, double& lat, double& lon) const
    {
        const PJ_COORD c = proj_trans(m_pj, PJ_INV, proj_coord(e, n, 0, 0));
        lon = c.lp.lam;
        lat = c.lp.phi;
    }

private:
    PJ_CONTEXT* m_ctx = nullptr;
    PJ* m_pj = nullptr;
};
