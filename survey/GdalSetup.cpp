/*
 * Runs GDAL's global setup behind a once-flag and mutes its messages by pushing and popping an
 * error handler; without GDAL the bodies are empty.
 */
#include "survey/GdalSetup.h"

#ifdef OQ_HAVE_GDAL
#include <cpl_error.h>
#include <gdal.h>

#include <mutex>

void GdalSetup::ensure()
{
    static std::once_flag once;
    std::call_once(once, [] {
        GDALAllRegister();
        // A limit already below 256 MiB is kept.
        if (GDALGetCacheMax64() > (GIntBig(256) << 20))
            GDALSetCacheMax64(GIntBig(256) << 20);
    });
}

GdalSetup::Quiet::Quiet()
{
    CPLPushErrorHandler(CPLQuietErrorHandler);
}

GdalSetup::Quiet::~Quiet()
{
    CPLPopErrorHandler();
}
#else
void GdalSetup::ensure() {}
GdalSetup::Quiet::Quiet() {}
GdalSetup::Quiet::~Quiet() {}
#endif
