// The line image from outside numbers: a ping's samples and the poses of two pings
// as raw doubles (NaN, infinities, huge and tiny values included) are drawn into a
// small raster. Nothing may be read or written outside the profile or the raster.
//
// Layout: byte 0 (bit 0: 16-bit values, bits 1-2: 2..5 channels), then nine
// doubles (pixel, range resolution, altitude, east/north/heading of ping a and of
// ping b), one byte for the gap limit, the rest the ping's samples.
#include "FuzzDeep.h"
#include "survey/LineImage.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kHead = 1 + 9 * sizeof(double) + 1;
    if (size < kHead)
        return 0;
    double v[9];
    std::memcpy(v, data + 1, sizeof v);
    const int bytesPerValue = (data[0] & 1) ? 2 : 1;
    const int stride = 2 + ((data[0] >> 1) & 3);
    const double maxGap = data[kHead - 1] * 0.25;
    const uint8_t* samples = data + kHead;
    const size_t bytes = size - kHead;
    const int count = int(bytes / size_t(stride * bytesPerValue));

    // The raster's pixel comes from the input when it is a sane size; the profile
    // is built with the raw value, which must be refused or handled.
    const double pixel = v[0] >= 0.01 && v[0] <= 10.0 ? v[0] : 0.1;
    LineImage::Profile profile;
    const double swath = LineImage::buildProfile(samples, bytes, stride, bytesPerValue, count, v[1], v[2], v[0], profile);
    if (swath > 0.0)
        fuzzdeep::reached();   // a profile built: the pings are drawn with it
    LineImage::Raster raster(-3.2, 2.4, 64, 48, pixel);
    LineImage::Pose a{v[3], v[4], v[5], swath};
    LineImage::Pose b{v[6], v[7], v[8], swath};
    raster.drawPing(a, &b, profile, maxGap);
    raster.drawPing(b, nullptr, profile, maxGap);
    // A profile that does not match the swath claimed.
    a.swath = 1e6;
    raster.drawPing(a, &b, profile, maxGap);
    unsigned sum = 0;
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x)
            sum += raster.value(x, y) + raster.alpha(x, y);
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
