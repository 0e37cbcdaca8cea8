#ifdef OQ_HAVE_GDAL
#include "survey/GdalSetup.h"

#include <gdal.h>

#include <mutex>

void GdalSetup::ensure()
{
    static std::once_flag once;
    std::call_once(once, [] {
        GDALAllRegister();
        if (GDALGetCacheMax64() > (GIntBig(256) << 20))
            GDALSetCacheMax64(GIntBig(256) << 20);
    });
}
#endif
