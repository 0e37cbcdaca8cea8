#pragma once
// GDAL made ready once per process: every driver registered, and its block
// cache kept small (by default it may take a share of the machine's memory; the
// products and the map's reads stream, so a small cache does as well).

namespace GdalSetup {
// Only with GDAL; a no-op without it.
void ensure();

// While one lives, GDAL's messages on this thread stay off standard error. Once
// GDAL's TIFF driver is registered libtiff's messages go through GDAL too, so
// the program's own TIFF reading is kept quiet with it (the readers say what
// matters themselves).
class Quiet
{
public:
    Quiet();
    ~Quiet();
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
};
} // namespace GdalSetup
