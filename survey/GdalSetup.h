#pragma once
// GDAL made ready once per process: every driver registered, and its block
// cache kept small (by default it may take a share of the machine's memory; the
// products and the map's reads stream, so a small cache does as well). Only
// built with GDAL.

namespace GdalSetup {
void ensure();
}
