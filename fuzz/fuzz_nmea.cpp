// Both GPS sentence parsers on arbitrary bytes: no crash, no read outside the
// input, and a fix is only reported with sane coordinates.
#include "FuzzDeep.h"
#include "netClass/GpsParser.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(int result, const GpsData& fix)
{
    if (result < 0 || result > GpsParser::NoFix)
        std::abort();
    if (result != GpsParser::Parsed)
        return;
    fuzzdeep::reached();   // a sentence parsed into a fix
    if (!(std::fabs(fix.latitude) <= 90.0) || !(std::fabs(fix.longitude) <= 180.0)
        || !std::isfinite(fix.speed) || !std::isfinite(fix.heading))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    GpsData fix;
    check(GpsParser::parseRmc(text, fix), fix);
    GpsData fix2;
    check(GpsParser::parseSgpfps(text, fix2), fix2);
    return 0;
}
