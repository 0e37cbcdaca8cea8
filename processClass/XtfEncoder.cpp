#include "processClass/XtfEncoder.h"

#include "processClass/ByteBlock.h"
#include "processClass/SimdLevel.h"
#include "processClass/XtfLogging.h"
#include "sdk/packageInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#if !defined(__clang__)
// GCC 12's AVX-512 headers start some permutes from deliberately undefined
// registers, which its own flow analysis then reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

using ZkSideScanSDK::packageInfo;

namespace {

constexpr int kLargeFrameBytes = 0x3200000;      // 52,428,800
constexpr int kLargeRowSamples = 500000;

// Copies UTF-8 text into a fixed field, cut to leave room for the terminator.
void putText(char* field, size_t width, const std::string& text)
{
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

std::string arg(std::string pattern, const std::string& a)
{
    const size_t at = pattern.find('%');
    if (at != std::string::npos && at + 1 < pattern.size())
        pattern.replace(at, 2, a);
    return pattern;
}

struct UtcTime {
    int year, month, day, hour, minute, second, millisecond;
};

// Civil date from milliseconds since 1970-01-01 UTC (proleptic Gregorian), so the
// time stamp needs neither gmtime nor its thread-safety variants.
UtcTime utcOf(int64_t ms, int* dayOfYear)
{
    int64_t days = ms / 86400000;
    int64_t rest = ms % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    UtcTime t;
    t.day = int(doy - (153 * mp + 2) / 5 + 1);
    t.month = int(mp < 10 ? mp + 3 : mp - 9);
    t.year = int(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = int(rest / 3600000);
    t.minute = int(rest / 60000 % 60);
    t.second = int(rest / 1000 % 60);
    t.millisecond = int(rest % 1000);
    // Day of the year, 1 on 1 January: doy counts from 1 March.
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    *dayOfYear = int(doy >= 306 ? doy - 305 : doy + 60 + (leap ? 1 : 0));
    return t;
}

// De-interleaves `rows` rows of C channels; the channel count is a constant so
// the copy runs without an inner loop.
template <int C>
void splitRowsPlain(const uint8_t* in, int rows, int n, uint8_t* const* samples)
{
    uint8_t* port = samples[0] + (n - 1);
    uint8_t* starboard = samples[1];
    uint8_t* down = C == 3 ? samples[2] : nullptr;
    for (int h = 0; h < rows; ++h, in += C) {
        port[-h] = in[0];
        starboard[h] = in[1];
        if constexpr (C == 3)
            down[h] = in[2];
    }
}

#if defined(__GNUC__) && defined(__x86_64__)
#define OQ_SPLIT_KERNEL 1
// The byte-permute kernel, unless OQ_SIMD caps the kernels below AVX-512.
const bool kHasVbmi = SimdLevel::active() >= SimdLevel::Avx512;

// Byte permutes that pick channel c out of 64 rows of C interleaved channels
// (C * 64 bytes in C registers): `pair` indexes the first two registers, `last`
// the third, and `fromLast` marks the rows whose byte lies in the third. The port
// channel (c = 0) is gathered in reverse, since it is stored from its far end.
struct SplitTables {
    alignas(64) uint8_t pair[3][64];
    alignas(64) uint8_t last[3][64];
    uint64_t fromLast[3];
};

SplitTables makeSplitTables(int channels)
{
    SplitTables t{};
    for (int c = 0; c < channels; ++c) {
        t.fromLast[c] = 0;
        for (int j = 0; j < 64; ++j) {
            const int row = c == 0 ? 63 - j : j;
            const int at = channels * row + c;
            t.pair[c][j] = static_cast<uint8_t>(at & 127);
            t.last[c][j] = static_cast<uint8_t>(at & 63);
            if (at >= 128)
                t.fromLast[c] |= uint64_t(1) << j;
        }
    }
    return t;
}

const SplitTables kSplit2 = makeSplitTables(2);
const SplitTables kSplit3 = makeSplitTables(3);

// The first rows - rows % 64 rows; returns how many it did.
template <int C>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int splitRowsWide(const uint8_t* in, int rows, int n,
                                                                           uint8_t* const* samples)
{
    const SplitTables& t = C == 3 ? kSplit3 : kSplit2;
    __m512i pair[C];
    __m512i last[C];
    for (int c = 0; c < C; ++c) {
        pair[c] = _mm512_load_si512(t.pair[c]);
        last[c] = _mm512_load_si512(t.last[c]);
    }
    int h = 0;
    for (; h + 64 <= rows; h += 64, in += 64 * C) {
        const __m512i a = _mm512_loadu_si512(in);
        const __m512i b = _mm512_loadu_si512(in + 64);
        const __m512i z = C == 3 ? _mm512_loadu_si512(in + 128) : a;
        for (int c = 0; c < C; ++c) {
            __m512i v = _mm512_permutex2var_epi8(a, pair[c], b);
            if (C == 3)
                v = _mm512_mask_blend_epi8(t.fromLast[c], v, _mm512_permutexvar_epi8(last[c], z));
            // Port rows h .. h + 63 go to port[n - 1 - h] down to port[n - 64 - h].
            uint8_t* to = c == 0 ? samples[0] + (n - 64 - h) : samples[c] + h;
            _mm512_storeu_si512(to, v);
        }
    }
    return h;
}
#endif

// The ship fields carry the GPS antenna (position and course over ground), the
// sensor fields the sonar: the caller's pose where it gives one, else the
// frame's own position and its heading (the sonar's own heading where the device
// reports one, else the course). Degrees, as the file header's NavUnits says; 0
// where nothing is known.
void fillNavigation(const packageInfo& info, const XtfSensorPose* pose, Xtf::XTFPINGHEADER& ping)
{
    const auto known = [](double v) { return std::isfinite(v); };
    ping.ShipSpeed = info.speed;
    ping.ShipGyro = std::isfinite(info.direction) ? info.direction : 0.0f;
    if (ZkSideScanSDK::hasPosition(info)) {
        ping.ShipYcoordinate = info.latitude;
        ping.ShipXcoordinate = info.longitude;
        ping.SensorYcoordinate = info.latitude;
        ping.SensorXcoordinate = info.longitude;
    }
    const ZkSideScanSDK::FixRecord fix = ZkSideScanSDK::fixRecordOf(info);
    float heading = std::isfinite(info.yaw) && info.yaw != 0.0f ? info.yaw : ping.ShipGyro;
    float depth = std::isfinite(info.press) && info.press > 0.0f ? info.press / 100.0f : 0.0f;
    float altitude = std::isfinite(fix.altitude) ? fix.altitude : 0.0f;
    float layback = std::isfinite(fix.layback) ? fix.layback : 0.0f;
    float cable = std::isfinite(fix.cableOut) ? fix.cableOut : 0.0f;
    if (pose) {
        if (known(pose->latitude) && known(pose->longitude)
            && ZkSideScanSDK::hasPosition(pose->longitude, pose->latitude)) {
            ping.SensorYcoordinate = pose->latitude;
            ping.SensorXcoordinate = pose->longitude;
        }
        if (known(pose->heading))
            heading = float(pose->heading);
        if (known(pose->depth))
            depth = float(pose->depth);
        if (known(pose->altitude))
            altitude = float(pose->altitude);
        if (known(pose->layback))
            layback = float(pose->layback);
        if (known(pose->cableOut))
            cable = float(pose->cableOut);
    }
    ping.SensorHeading = heading;
    ping.SensorDepth = depth;
    ping.SensorPrimaryAltitude = altitude;
    ping.Layback = layback;
    if (cable > 0.0f && cable < 65535.0f) {
        const long hundredths = std::lround(double(cable) * 100.0);
        ping.CableOut = uint16_t(hundredths / 100);
        ping.CableOutHundredths = uint8_t(hundredths % 100);
    }
    // The fix's own time where its sentence gave one, else when it arrived.
    const int64_t fixUs = fix.fixUtcUs > 0 ? fix.fixUtcUs : fix.arrivalUs;
    if (fixUs > 0 && ZkSideScanSDK::hasPosition(info)) {
        const int64_t ofDay = fixUs % (86400LL * 1000000);
        ping.FixTimeHour = uint8_t(ofDay / 3600000000LL);
        ping.FixTimeMinute = uint8_t(ofDay / 60000000LL % 60);
        ping.FixTimeSecond = uint8_t(ofDay / 1000000 % 60);
        ping.FixTimeHsecond = uint8_t(ofDay / 10000 % 100);
    }
}

template <int C>
void splitRows(const uint8_t* in, int rows, int n, uint8_t* const* samples)
{
    int done = 0;
#ifdef OQ_SPLIT_KERNEL
    if (kHasVbmi)
        done = splitRowsWide<C>(in, rows, n, samples);
#endif
    if (done == rows)
        return;
    // The rest, with the port channel still counted from its far end.
    uint8_t* const rest[3] = {samples[0], samples[1] + done, C == 3 ? samples[2] + done : nullptr};
    splitRowsPlain<C>(in + size_t(done) * C, rows - done, n - done, rest);
}

} // namespace

XtfEncoder::XtfEncoder()
{
    std::memset(&m_header, 0, sizeof m_header);
}

XtfEncoder::~XtfEncoder()
{
    close();
}

bool XtfEncoder::open(const XtfConfig& config)
{
    if (m_open) {
        qCWarning(lcXtf) << "[XtfEncoder] Encoder already open. Closing and reopening with new config.";
        close();
    }
    if (config.channels < 1 || config.channels > 3 || config.samplesPerChannel <= 0
        || config.bytesPerSample <= 0) {
        qCCritical(lcXtf) << "[XtfEncoder] Invalid configuration provided.";
        return false;
    }
    m_config = config;

    Xtf::XTFFILEHEADER& h = m_header;
    std::memset(&h, 0, sizeof h);
    h.FileFormat = Xtf::kFileFormat;
    h.SystemType = 1;
    std::memcpy(h.RecordingProgramName, "QtXtfEnc", 8);
    putText(h.RecordingProgramVersion, sizeof h.RecordingProgramVersion, "1.00");
    putText(h.SonarName, sizeof h.SonarName, config.sonarName);
    putText(h.ThisFileName, sizeof h.ThisFileName, config.fileName);
    // Positions are written as degrees: ShipXcoordinate / SensorXcoordinate hold
    // the longitude, the Y fields the latitude.
    h.NavUnits = 3;
    h.NumberOfSonarChannels = uint16_t(config.channels < 2 ? config.channels : 2);
    h.NumberOfBathymetryChannels = uint16_t(config.channels > 2 && !config.sidescanOnly ? 1 : 0);
    const int fileChannels = h.NumberOfSonarChannels + h.NumberOfBathymetryChannels;

    static const char* const kNames[3] = {"Port Side", "Starboard Side", "Down Scan"};
    const float frequencies[3] = {config.portFrequency, config.starboardFrequency, config.downFrequency};
    for (int i = 0; i < Xtf::kChanInfoCount; ++i) {
        Xtf::CHANINFO& c = h.ChanInfo[i];
        const bool used = i < 3 && i < fileChannels;
        c.TypeOfChannel = used ? uint8_t(i + 1) : uint8_t(0);
        c.CorrectionFlags = 1;
        c.UniPolar = 1;
        c.BytesPerSample = uint16_t(config.bytesPerSample);
        c.SamplesPerChannel = uint32_t(config.samplesPerChannel);
        putText(c.ChannelName, sizeof c.ChannelName, used ? kNames[i] : "Unused");
        c.VoltScale = 5.0f;
        c.Frequency = used ? frequencies[i] : 0.0f;
        c.HorizBeamAngle = used ? (i == 2 ? 1.0f : 120.0f) : 0.0f;
        c.TiltAngle = (used && i == 2) ? 90.0f : 0.0f;
        c.SampleFormat = config.bytesPerSample == 1 ? 8 : 3;
    }
    m_open = true;
    qCDebug(lcXtf) << "[XtfEncoder] Opened successfully. Config:" << "Channels=" << config.channels
                   << "Samples=" << config.samplesPerChannel << "Name=" << config.sonarName.c_str();
    return true;
}

int XtfEncoder::fileChannels() const
{
    return m_header.NumberOfSonarChannels + m_header.NumberOfBathymetryChannels;
}

XtfResult XtfEncoder::fileHeader() const
{
    if (!m_open)
        return XtfResult::failure("Encoder not open.");
    XtfResult r;
    r.data.resize(sizeof m_header);
    std::memcpy(r.data.data(), &m_header, sizeof m_header);
    r.ok = true;
    return r;
}

void XtfEncoder::close()
{
    if (!m_open)
        return;
    m_open = false;
    qCDebug(lcXtf) << "[XtfEncoder] Closed.";
}

XtfResult XtfEncoder::encodeFrame(const DbFrame& frame)
{
    XtfResult r;
    std::string error = appendFrame(frame, r.data);
    if (!error.empty())
        return XtfResult::failure(std::move(error));
    r.ok = true;
    return r;
}

template <typename Bytes>
std::string XtfEncoder::appendFrame(const DbFrame& frame, Bytes& record)
{
    if (!m_open)
        return "Encoder not open.";
    if (!frame.header || !frame.data || frame.size <= 0)
        return "Invalid input DB frame.";

    packageInfo info;
    std::memcpy(&info, frame.header, sizeof info);
    const int channels = m_config.channels;
    const int size = frame.size;

    if (channels != int(info.numPerRow))
        return arg(arg("Channel count mismatch: Input has %1 channels, Encoder configured for %2.",
                       std::to_string(info.numPerRow)),
                   std::to_string(channels));
    if (m_config.bytesPerSample != 1)
        return "Current implementation only supports 8-bit (1 byte) conversion.";
    if (channels != 2 && channels != 3)
        return arg("Unsupported channel count: %1. Only 2 or 3 channels supported.", std::to_string(channels));
    if (m_header.NumberOfSonarChannels != 2
        || m_header.NumberOfBathymetryChannels != (channels == 3 && !m_config.sidescanOnly ? 1 : 0))
        return "Internal Config Error: FileHeader channel definition mismatches the supported logic.";
    const int written = fileChannels();   // channels of the record
    if (size % channels != 0)
        return arg(arg(arg("Data alignment error: Payload size (%1 bytes) is not divisible by "
                           "channel layout (%2 channels * %3 bytes). This indicates corrupted "
                           "or truncated data.",
                           std::to_string(size)),
                       std::to_string(channels)),
                   std::to_string(m_config.bytesPerSample));
    if (size > kLargeFrameBytes)
        qCWarning(lcXtf) << "[XtfEncoder] Warning: Unusually large frame detected:" << size << "bytes.";

    const int n = size / int(info.numPerRow);
    if (n <= 0)
        return "Calculated samples is zero.";
    if (n > kLargeRowSamples)
        qCDebug(lcXtf) << "一行数据大于限定值，可能出问题：" << kLargeRowSamples;

    const size_t recordSize = size_t(Xtf::kPingHeaderSize)
                              + size_t(written) * (size_t(Xtf::kPingChanHeaderSize) + size_t(n));
    const size_t start = record.size();
    record.resize(start + recordSize);
    uint8_t* out = record.data() + start;

    Xtf::XTFPINGHEADER ping;
    std::memset(&ping, 0, sizeof ping);
    ping.MagicNumber = Xtf::kMagicNumber;
    ping.HeaderType = Xtf::kHeaderTypeSonar;
    ping.SubChannelNumber = 0;
    ping.NumChansToFollow = uint16_t(written);
    ping.NumBytesThisRecord = uint32_t(recordSize);
    // The ping's time is when its packet reached the host; a frame recorded
    // before reception was stamped keeps zeros (unknown), nothing is made up.
    const int64_t receivedUs = ZkSideScanSDK::receptionTimeUs(info);
    if (receivedUs > 0) {
        int dayOfYear = 0;
        const UtcTime t = utcOf(receivedUs / 1000, &dayOfYear);
        if (t.year > 0 && t.year < 65536) {
            ping.Year = uint16_t(t.year);
            ping.Month = uint8_t(t.month);
            ping.Day = uint8_t(t.day);
            ping.Hour = uint8_t(t.hour);
            ping.Minute = uint8_t(t.minute);
            ping.Second = uint8_t(t.second);
            ping.HSeconds = uint8_t(t.millisecond / 10);
            ping.JulianDay = uint16_t(dayOfYear);
        }
    }
    ping.PingNumber = info.frameSerialNum;
    ping.SoundVelocity = (info.acousticVelocity > 1000.0f && info.acousticVelocity < 2000.0f)
                             ? info.acousticVelocity : 1500.0f;
    fillNavigation(info, frame.sensor, ping);
    ping.SensorPitch = info.pitch;
    ping.SensorRoll = info.roll;
    std::memcpy(out, &ping, sizeof ping);

    const float frequencies[3] = {m_config.portFrequency, m_config.starboardFrequency, m_config.downFrequency};
    uint8_t* samples[3] = {nullptr, nullptr, nullptr};
    uint8_t* at = out + Xtf::kPingHeaderSize;
    // A channel the record leaves out is still split, into scratch space.
    thread_local std::vector<uint8_t> dropped;
    if (written < channels) {
        dropped.resize(size_t(n));
        samples[2] = dropped.data();
    }
    for (int c = 0; c < written; ++c) {
        Xtf::XTFPINGCHANHEADER ch;
        std::memset(&ch, 0, sizeof ch);
        ch.ChannelNumber = uint16_t(c);
        ch.SlantRange = info.maxDist;
        ch.SecondsPerPing = info.workCycle;
        const float khz = frequencies[c] / 1000.0f;
        ch.Frequency = (khz > 0.0f && khz < 65536.0f) ? uint16_t(khz) : uint16_t(0);
        ch.NumSamples = uint32_t(n);
        std::memcpy(at, &ch, sizeof ch);
        samples[c] = at + Xtf::kPingChanHeaderSize;
        at += Xtf::kPingChanHeaderSize + n;
    }

    // In the file the port channel runs from its far end inwards, the others from
    // the nadir outwards. Only whole rows inside the data are copied.
    const int rowsPresent = int(std::min<int64_t>(n, size / channels));
    if (channels == 3)
        splitRows<3>(frame.data, rowsPresent, n, samples);
    else
        splitRows<2>(frame.data, rowsPresent, n, samples);
    if (rowsPresent < n) {   // rows the frame lacks read as zeros
        std::memset(samples[0], 0, size_t(n - rowsPresent));
        for (int c = 1; c < written; ++c)
            std::memset(samples[c] + rowsPresent, 0, size_t(n - rowsPresent));
    }
    return std::string();
}

template std::string XtfEncoder::appendFrame(const DbFrame&, std::vector<uint8_t>&);
template std::string XtfEncoder::appendFrame(const DbFrame&, ByteBlock&);

bool XtfEncoder::configFromDbPacket(XtfConfig& config, const uint8_t* packet, size_t size,
                                    const std::string& dbFilePath)
{
    if (!packet || size != size_t(ZkSideScanSDK::packetSize) || size < sizeof(packageInfo)) {
        qCDebug(lcXtf) << "输入得数据长度不是一个DB 数据包的长度，请检查输入是否有误";
        return false;
    }
    packageInfo info;
    std::memcpy(&info, packet, sizeof info);

    config.sonarName = ZkSideScanSDK::deviceNameString(info);
    const size_t slash = dbFilePath.find_last_of("/\\");
    config.fileName = slash == std::string::npos ? dbFilePath : dbFilePath.substr(slash + 1);

    config.channels = info.numPerRow;
    if (config.channels == 0) {
        qCDebug(lcXtf) << "通道数为0, 配置xtf 文件头失败";
        return false;
    }
    qCDebug(lcXtf) << "通道数：" << config.channels;
    config.samplesPerChannel = 1024;
    if (info.dataWidth != 0) {
        qCDebug(lcXtf) << "数据位宽不是8 位，配置xtf文件头失败，当前只处理8 位的数据";
        return false;
    }
    config.bytesPerSample = 1;
    config.furtherValue = 100.0f;
    return true;
}
