/*
 * Decodes one XTF ping record at a time into a packageInfo header followed by interleaved 8-bit
 * rows, with the port channel turned round to run outwards. A successful open() must come first,
 * since it takes the channel limit, the sample width and the navigation units from the file
 * header, and decodePing refuses to work without them. decodePing checks the record and locates
 * its channels before it builds the header, calls pingTimeUs and decodeNavigation to fill in time
 * and position, then copies the samples. Two-byte samples go through a square-root table shared by
 * all decoders.
 */
#include "processClass/XtfDecoder.h"

#include "processClass/XtfLogging.h"
#include "processClass/XtfRecords.h"
#include "sdk/packageInfo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

using ZkSideScanSDK::packageInfo;

namespace {

// The root only ever grows because v ascends, so the whole table takes 255 increments and no
// floating point. At v = 65535 the root stops at 255, since 256 * 256 = 65536 is already larger,
// so the cast to 8 bits loses nothing.
std::array<uint8_t, 65536> buildSqrtTable()
{
    std::array<uint8_t, 65536> t{};
    uint32_t root = 0;
    for (uint32_t v = 0; v < 65536; ++v) {
        while ((root + 1) * (root + 1) <= v)
            ++root;
        t[v] = uint8_t(root);
    }
    return t;
}

// The static local is built on the first call, and the language guarantees that threads arriving
// together wait for that one build. After that the table is only read.
const std::array<uint8_t, 65536>& sqrtTable()
{
    static const std::array<uint8_t, 65536> table = buildSqrtTable();
    return table;
}

// Replaces the first '%' and the one character after it, whatever the digit is. Nested calls
// therefore fill %1 and then %2 by position, and an inserted text must not itself contain '%'.
std::string arg(std::string pattern, const std::string& a)
{
    const size_t at = pattern.find('%');
    if (at != std::string::npos && at + 1 < pattern.size())
        pattern.replace(at, 2, a);
    return pattern;
}

// A failed decode leaves no data (the buffer's memory is kept for the next ping).
bool failInto(XtfResult& r, std::string text)
{
    r.ok = false;
    r.data.clear();
    r.error = std::move(text);
    return false;
}

} // namespace

int64_t XtfDecoder::pingTimeUs(const Xtf::XTFPINGHEADER& ping)
{
    // Zero doubles as the "no time" result, so an all-zero date ends here. Second may be 60 and
    // simply carries into the next minute in the sum below.
    if (ping.Year < 1970 || ping.Month < 1 || ping.Month > 12 || ping.Day < 1 || ping.Day > 31 || ping.Hour > 23
        || ping.Minute > 59 || ping.Second > 60 || ping.HSeconds > 99)
        return 0;
    // Days since 1970-01-01 of a civil date (proleptic Gregorian).
    const int64_t y = int64_t(ping.Year) - (ping.Month <= 2 ? 1 : 0);
    // The year is at least 1969 here, so plain integer division is enough and no rounding for
    // negative years is needed.
    const int64_t era = y / 400;
    const int64_t yoe = y - era * 400;
    // Months count from March = 0, which puts the leap day at the end of the counted year; January
    // and February became months 10 and 11 of the year before.
    const int64_t mp = ping.Month > 2 ? ping.Month - 3 : ping.Month + 9;
    const int64_t doy = (153 * mp + 2) / 5 + ping.Day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01: y = 1969, era = 4, yoe = 369, mp = 10, doy = 306 and doe = 135080, so 584388
    // + 135080 - 719468 gives day 0.
    const int64_t days = era * 146097 + doe - 719468;
    const int64_t seconds = days * 86400 + ping.Hour * 3600 + ping.Minute * 60 + ping.Second;
    return seconds * 1000000 + int64_t(ping.HSeconds) * 10000;
}

XtfDecoder::XtfDecoder() = default;

// Expects info zeroed and its reception time already set, because the fix time is dated from it.
// Values the ping lacks stay zero, except the position, which starts as NaN.
void XtfDecoder::decodeNavigation(const Xtf::XTFPINGHEADER& ping, packageInfo& info) const
{
    // Writers leave what they do not know at zero.
    const auto filled = [](double x, double y) {
        // Only a pair that is zero in both parts counts as unfilled; a point on the equator or on
        // the zero meridian is kept.
        return std::isfinite(x) && std::isfinite(y) && !(x == 0.0 && y == 0.0);
    };
    const bool sensor = filled(ping.SensorXcoordinate, ping.SensorYcoordinate);
    const double x = sensor ? ping.SensorXcoordinate : ping.ShipXcoordinate;
    const double y = sensor ? ping.SensorYcoordinate : ping.ShipYcoordinate;
    double latitude = std::numeric_limits<double>::quiet_NaN();
    double longitude = latitude;
    if (filled(x, y)) {
        if (m_navUnits != 0) {
            // Degrees out of range leave the position unknown instead of being clamped to a wrong
            // place.
            if (std::fabs(y) <= 90.0 && std::fabs(x) <= 180.0) {
                latitude = y;
                longitude = x;
            }
        } else if (m_gridInverse && !m_gridInverse(x, y, latitude, longitude)) {
            // The inverse writes through references, so a failed call may have left partial values
            // that must be wiped.
            latitude = longitude = std::numeric_limits<double>::quiet_NaN();
        }
    }
    info.longitude = longitude;
    info.latitude = latitude;
    ZkSideScanSDK::normalizePosition(info);

    const auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    const float sensorHeading = finite(ping.SensorHeading);
    info.direction = finite(ping.ShipGyro);
    // A sensor heading of exactly zero counts as unfilled and gives way to the ship's gyro.
    info.yaw = sensorHeading != 0.0f ? sensorHeading : info.direction;
    // press holds hundredths of a metre of depth: 12.5 m becomes 1250, and the encoder divides by
    // 100 again.
    if (std::isfinite(ping.SensorDepth) && ping.SensorDepth > 0.0f)
        info.press = ping.SensorDepth * 100.0f;

    ZkSideScanSDK::FixRecord fix;
    fix.flags = sensor ? ZkSideScanSDK::kFixSensorPosition : 0;
    // Whole metres and hundredths are stored apart: 12 and 34 make 12.34.
    const float cable = float(ping.CableOut) + float(ping.CableOutHundredths) / 100.0f;
    fix.cableOut = cable;
    fix.layback = std::isfinite(ping.Layback) && ping.Layback > 0.0f ? ping.Layback : 0.0f;
    fix.altitude = std::isfinite(ping.SensorPrimaryAltitude) && ping.SensorPrimaryAltitude > 0.0f
                       ? ping.SensorPrimaryAltitude : 0.0f;
    // The fix's time of day, on the ping's date (the day before or after when the
    // two straddle midnight); all zeros is a writer that gives none.
    const int64_t pingUs = ZkSideScanSDK::receptionTimeUs(info);
    const bool anyFixTime = ping.FixTimeHour || ping.FixTimeMinute || ping.FixTimeSecond || ping.FixTimeHsecond;
    if (pingUs > 0 && anyFixTime && ping.FixTimeHour < 24 && ping.FixTimeMinute < 60 && ping.FixTimeSecond < 60
        && ping.FixTimeHsecond < 100) {
        constexpr int64_t kDay = 86400LL * 1000000;
        // Integer division cuts the ping's time down to midnight of its day.
        const int64_t day = pingUs / kDay * kDay;
        int64_t t = day + (int64_t(ping.FixTimeHour) * 3600 + ping.FixTimeMinute * 60 + ping.FixTimeSecond) * 1000000
                    + int64_t(ping.FixTimeHsecond) * 10000;
        // More than half a day apart means the two lie on different dates. A fix at 23:59:58 with
        // a ping at 00:00:05 first lands almost a day ahead; taking a day off puts it 7 seconds
        // before the ping.
        if (t > pingUs + kDay / 2)
            t -= kDay;
        else if (t < pingUs - kDay / 2)
            t += kDay;
        fix.fixUtcUs = t;
    }
    ZkSideScanSDK::setFixRecord(info, fix);
}

uint8_t XtfDecoder::mapSample16(uint16_t v)
{
    return sqrtTable()[v];
}

// Clears the open flag first, so a failed reopening leaves a decoder that refuses pings. The
// configuration and units are replaced only after every check has passed.
bool XtfDecoder::open(const uint8_t* header, size_t size)
{
    m_open = false;
    if (!header || size < size_t(Xtf::kFileHeaderSize)) {
        qCCritical(lcXtf) << "[XtfDecoder] Header data too small." << size;
        return false;
    }
    Xtf::XTFFILEHEADER h;
    std::memcpy(&h, header, sizeof h);
    if (h.FileFormat != Xtf::kFileFormat) {
        qCCritical(lcXtf) << "[XtfDecoder] Invalid FileFormat.";
        return false;
    }
    // The cap of 3 is what keeps decodePing within its fixed array of three channels.
    const int channels = std::min(3, int(h.NumberOfSonarChannels) + int(h.NumberOfBathymetryChannels));

    const Xtf::CHANINFO* active = nullptr;
    // The first channel with a nonzero type sets the sample width for all channels of the file.
    for (const Xtf::CHANINFO& c : h.ChanInfo) {
        if (c.TypeOfChannel != 0) {
            active = &c;
            break;
        }
    }
    if (!active) {
        qCCritical(lcXtf) << "[XtfDecoder] No active channels found or sample count is 0.";
        return false;
    }
    // Most writers leave the per-file sample count at zero (the field is obsolete
    // in the published layout): every ping carries its own NumSamples, which is
    // what decoding uses, so zero here is no reason to refuse the file.
    const int bytes = active->BytesPerSample;
    if (bytes != 1 && bytes != 2) {
        qCCritical(lcXtf) << "[XtfDecoder] Unsupported bytes per sample:" << bytes;
        return false;
    }

    m_config = XtfConfig();
    m_config.channels = channels;
    // The file's field is unsigned 32-bit, so it is clamped before it goes into a signed one.
    m_config.samplesPerChannel = int32_t(std::min<uint32_t>(active->SamplesPerChannel, INT32_MAX));
    m_config.bytesPerSample = bytes;
    m_navUnits = h.NavUnits;
    m_open = true;
    qCDebug(lcXtf) << "[XtfDecoder] Opened. Channels:" << channels << "Samples:" << m_config.samplesPerChannel;
    return true;
}

XtfResult XtfDecoder::decodePing(const uint8_t* data, size_t size) const
{
    XtfResult r;
    decodePing(data, size, r);
    return r;
}

// Every exit sets ok, and a failure also empties the data, so a result reused from an earlier ping
// never shows old samples.
bool XtfDecoder::decodePing(const uint8_t* data, size_t size, XtfResult& r) const
{
    r.error.clear();
    if (!m_open)
        return failInto(r, "Decoder not open.");
    if (!data || size < size_t(Xtf::kPingHeaderSize))
        return failInto(r, "Ping data too small.");

    Xtf::XTFPINGHEADER ping;
    std::memcpy(&ping, data, sizeof ping);
    if (ping.MagicNumber != Xtf::kMagicNumber)
        return failInto(r, "Invalid Magic Number.");
    if (ping.HeaderType != Xtf::kHeaderTypeSonar)
        return failInto(r, "Invalid not sidescan data.");
    // A ping may carry fewer channels than the file header counts (sidescan-only
    // pings in a file that also declares a bathymetry channel); more is corrupt.
    if (ping.NumChansToFollow == 0 || int(ping.NumChansToFollow) > m_config.channels)
        return failInto(r, arg(arg("Ping channel count (%1) mismatches decoder config (%2).",
                                          std::to_string(ping.NumChansToFollow)),
                                      std::to_string(m_config.channels)));

    struct Channel {
        const uint8_t* samples;
        uint32_t count;
        float slantRange;
        float secondsPerPing;
    };
    Channel chans[3] = {};
    const int channels = int(ping.NumChansToFollow);
    const size_t bytes = size_t(m_config.bytesPerSample);
    size_t at = Xtf::kPingHeaderSize;
    for (int c = 0; c < channels; ++c) {
        // at never exceeds size, because each advance is checked first; the unsigned subtraction
        // therefore cannot wrap.
        if (size - at < size_t(Xtf::kPingChanHeaderSize))
            return failInto(r, "Unexpected end of data at Channel Header.");
        Xtf::XTFPINGCHANHEADER ch;
        std::memcpy(&ch, data + at, sizeof ch);
        at += Xtf::kPingChanHeaderSize;
        // The product is formed in 64 bits, since a corrupt sample count times two could overflow
        // 32 bits and pass the check.
        const uint64_t payload = uint64_t(ch.NumSamples) * bytes;
        if (uint64_t(size - at) < payload)
            return failInto(r, "Unexpected end of data at Channel Payload.");
        // Points into the caller's block without copying, which must stay valid until this call
        // returns.
        chans[c] = {data + at, ch.NumSamples, ch.SlantRange, ch.SecondsPerPing};
        at += size_t(payload);
    }
    if (channels == 0)
        return failInto(r, "通道数为0.");

    // Channels may differ in length; the longest decides the number of rows.
    uint32_t rows = 0;
    for (int c = 0; c < channels; ++c)
        rows = std::max(rows, chans[c].count);

    packageInfo info;
    std::memset(&info, 0, sizeof info);
    info.dataWidth = 0;
    info.numPerRow = uint16_t(channels);
    info.frameSerialNum = ping.PingNumber;
    static const char kName[] = "GenericSonar";
    std::memcpy(info.deviceName, kName, sizeof kName - 1);
    info.acousticVelocity = ping.SoundVelocity;
    // The record's own size field is not trusted: it only stands when it agrees
    // with the rows actually decoded.
    const int64_t declared = (int64_t(ping.NumBytesThisRecord) - int64_t(Xtf::kPingChanHeaderSize) * channels
                              - Xtf::kPingHeaderSize)
                             / (int64_t(channels) * int64_t(bytes));
    // Two 8-bit channels of 1000 samples leave 2000 bytes after the headers are subtracted, hence
    // 1000 rows. The signed arithmetic lets a size field that is too small go negative and fall
    // back to rows.
    info.dataHeight = (declared >= 1 && declared <= int64_t(rows)) ? uint32_t(declared) : rows;
    if (chans[0].slantRange > 0.0f && chans[0].count > 0) {
        info.maxDist = chans[0].slantRange;
        // Metres per row: a slant range of 100 over 2000 samples gives 0.05.
        info.distReso = chans[0].slantRange / float(chans[0].count);
    } else {
        info.maxDist = 100.0f;
        info.distReso = 0.05f;
    }
    // Must come before decodeNavigation, which reads this time back to date the fix.
    ZkSideScanSDK::setReceptionTimeUs(info, pingTimeUs(ping));
    decodeNavigation(ping, info);
    info.pitch = ping.SensorPitch;
    info.roll = ping.SensorRoll;
    info.speed = ping.ShipSpeed;
    info.workCycle = chans[0].secondsPerPing;

    // Zeroing the whole buffer matters: rows beyond the end of a shorter channel are not written
    // below and must read as zero.
    r.data.assign(sizeof info + size_t(rows) * size_t(channels), 0);
    std::memcpy(r.data.data(), &info, sizeof info);
    uint8_t* out = r.data.data() + sizeof info;
    const auto& table = sqrtTable();
    const size_t stride = size_t(channels);
    for (int c = 0; c < channels; ++c) {
        const Channel& ch = chans[c];
        const uint32_t n = ch.count;
        // Row j of channel c lies at out[j * channels + c], so each channel starts at its own
        // offset and steps by the stride.
        uint8_t* o = out + c;
        // Port samples run from the far end inwards in the file; rows here run
        // outwards from the nadir for every channel. One loop per case, so the
        // per-sample work has no branch.
        if (bytes == 1) {
            const uint8_t* in = ch.samples;
            // With n = 4, row 0 takes in[3] and row 3 takes in[0]. The reversal uses the channel's
            // own count, so a shorter port channel still starts at the nadir.
            if (c == 0)
                for (uint32_t j = 0; j < n; ++j)
                    o[size_t(j) * stride] = in[n - 1 - j];
            else
                for (uint32_t j = 0; j < n; ++j)
                    o[size_t(j) * stride] = in[j];
        } else {
            // Builds the value from two bytes, low byte first, so neither the alignment of the
            // data nor the host's byte order matters.
            auto sample16 = [&](uint32_t s) {
                const uint8_t* p = ch.samples + size_t(s) * 2;
                return table[uint16_t(p[0] | (p[1] << 8))];
            };
            if (c == 0)
                for (uint32_t j = 0; j < n; ++j)
                    o[size_t(j) * stride] = sample16(n - 1 - j);
            else
                for (uint32_t j = 0; j < n; ++j)
                    o[size_t(j) * stride] = sample16(j);
        }
    }
    r.ok = true;
    return true;
}
