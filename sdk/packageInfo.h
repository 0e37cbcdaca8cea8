#pragma once
// The 256-byte header that starts every sonar packet, on the wire and in DB files.
// Packed and little-endian; several 32-bit fields sit at odd offsets, so the record
// is always copied as a whole (memcpy), never accessed through a cast pointer into
// a byte buffer of unknown alignment.
//
// Navigation fields are written by this program's receiver, not by the sonar:
//  - longitude/latitude hold the position of a GPS fix that was valid and younger
//    than 5 s when the packet arrived; otherwise both are NaN ("no position").
//    Recordings made before this rule carry 0, 0 instead, which readers also take
//    as no position (see hasPosition).
//  - reserve4 (offset 64) holds the host's UTC time of reception: signed 64-bit
//    microseconds since 1970-01-01 00:00 UTC, little-endian; 0 = unknown (older
//    recordings). See receptionTimeUs / setReceptionTimeUs.
//  - reserve8 (offsets 140-171) holds what a later interpolation between fixes
//    needs, written together with the position (all zero while the packet has
//    none, and in recordings made before this field was used; older readers skip
//    it as reserved bytes). See FixRecord / fixRecordOf / setFixRecord.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sdk/CorePlatform.h"

namespace ZkSideScanSDK {

#pragma pack(push, 1)
struct packageInfo {
    uint8_t  packType;          // packet kind as sent; carried, not interpreted
    uint8_t  dataWidth;         // sample width code, see bytesPerSample()
    uint8_t  reserve1[6];
    uint16_t numPerRow;         // samples per row (one per channel)
    uint16_t numPerCol;
    uint16_t rowNumPerPack;     // rows carried by this packet
    uint16_t rowSerialNum;
    uint16_t packSerialNum;     // index of this packet within its frame
    uint16_t packNumPerFrame;   // packets that make up the frame
    uint32_t frameSerialNum;    // ping number, common to all packets of a frame
    uint8_t  reserve2[8];
    char     deviceName[15];    // ASCII, not terminated inside the record
    uint8_t  reserve3;
    float    acousticVelocity;  // m/s
    uint32_t dataHeight;        // displayed rows per frame
    float    maxDist;           // working range, m
    float    distReso;          // m per row
    uint8_t  reserve4[8];       // reception time, see the note above
    double   longitude;         // degrees, east positive
    double   latitude;          // degrees, north positive
    float    yaw;
    float    pitch;
    float    roll;
    float    speed;             // m/s over ground
    float    direction;         // heading, degrees
    uint8_t  reserve5;
    float    workCycle;         // ping period, s
    uint8_t  power;
    uint8_t  sigModel;
    uint8_t  tvgSet;            // downscan is shown only while this is 0
    uint8_t  reserve6[5];
    float    TVGA;
    float    TVGB;
    float    TVGC;
    uint8_t  brightness;        // 0..16
    uint8_t  dynImprove;        // 0 off, 1 on
    uint8_t  reserve7;
    float    press;             // shown as press / 100 metres of depth
    uint8_t  reserve8[32];      // fix record, see the note above
    uint32_t chirpPulstT;
    uint8_t  reserve9[80];
};
#pragma pack(pop)

static_assert(sizeof(packageInfo) == 256, "packageInfo must be exactly 256 bytes");
static_assert(offsetof(packageInfo, packType) == 0);
static_assert(offsetof(packageInfo, dataWidth) == 1);
static_assert(offsetof(packageInfo, reserve1) == 2);
static_assert(offsetof(packageInfo, numPerRow) == 8);
static_assert(offsetof(packageInfo, numPerCol) == 10);
static_assert(offsetof(packageInfo, rowNumPerPack) == 12);
static_assert(offsetof(packageInfo, rowSerialNum) == 14);
static_assert(offsetof(packageInfo, packSerialNum) == 16);
static_assert(offsetof(packageInfo, packNumPerFrame) == 18);
static_assert(offsetof(packageInfo, frameSerialNum) == 20);
static_assert(offsetof(packageInfo, reserve2) == 24);
static_assert(offsetof(packageInfo, deviceName) == 32);
static_assert(offsetof(packageInfo, reserve3) == 47);
static_assert(offsetof(packageInfo, acousticVelocity) == 48);
static_assert(offsetof(packageInfo, dataHeight) == 52);
static_assert(offsetof(packageInfo, maxDist) == 56);
static_assert(offsetof(packageInfo, distReso) == 60);
static_assert(offsetof(packageInfo, reserve4) == 64);
static_assert(offsetof(packageInfo, longitude) == 72);
static_assert(offsetof(packageInfo, latitude) == 80);
static_assert(offsetof(packageInfo, yaw) == 88);
static_assert(offsetof(packageInfo, pitch) == 92);
static_assert(offsetof(packageInfo, roll) == 96);
static_assert(offsetof(packageInfo, speed) == 100);
static_assert(offsetof(packageInfo, direction) == 104);
static_assert(offsetof(packageInfo, reserve5) == 108);
static_assert(offsetof(packageInfo, workCycle) == 109);
static_assert(offsetof(packageInfo, power) == 113);
static_assert(offsetof(packageInfo, sigModel) == 114);
static_assert(offsetof(packageInfo, tvgSet) == 115);
static_assert(offsetof(packageInfo, reserve6) == 116);
static_assert(offsetof(packageInfo, TVGA) == 121);
static_assert(offsetof(packageInfo, TVGB) == 125);
static_assert(offsetof(packageInfo, TVGC) == 129);
static_assert(offsetof(packageInfo, brightness) == 133);
static_assert(offsetof(packageInfo, dynImprove) == 134);
static_assert(offsetof(packageInfo, reserve7) == 135);
static_assert(offsetof(packageInfo, press) == 136);
static_assert(offsetof(packageInfo, reserve8) == 140);
static_assert(offsetof(packageInfo, chirpPulstT) == 172);
static_assert(offsetof(packageInfo, reserve9) == 176);

// The record only has a defined byte layout on little-endian hosts; every target
// this program runs on is one.
static_assert(sizeof(float) == 4 && sizeof(double) == 8);

constexpr int kHeaderSize = 256;
constexpr int kPayloadSize = 760;
constexpr int kDefaultPacketSize = kHeaderSize + kPayloadSize;   // 1016
constexpr int kFramePackets = 200;                                // packets a frame buffer holds

// Process-wide packet length, set once at start-up before any other object exists.
extern int packetSize;

// Bytes per sample for a width code, or 0 for a code the data path does not know.
int bytesPerSample(uint8_t dataWidth);

// Copies the device name out of a header with the terminator the record lacks.
std::string deviceNameString(const packageInfo& info);
#ifndef OQ_CORE_WITHOUT_QT
QByteArray deviceNameOf(const packageInfo& info);
#endif

// Microseconds since 1970-01-01 UTC at which the packet was received; 0 = unknown.
int64_t receptionTimeUs(const packageInfo& info);
void setReceptionTimeUs(packageInfo& info, int64_t us);

// The fix behind a packet's position (reserve8, little-endian):
//   140 int64  arrivalUs  host UTC microseconds since 1970 at which the fix reached
//                         this program (the clock of receptionTimeUs); 0 unknown
//   148 int64  fixUtcUs   the fix's own UTC time as its sentence gives it (RMC
//                         time and date; XTF FixTime); 0 when it gives none
//   156 uint8  flags      kFixSensorPosition: the position is the sensor's own (an
//                         XTF file's sensor fields), not the GPS antenna's
//   157 3 bytes zero
//   160 float  layback    m behind the antenna, as a file stated it; 0 unknown
//   164 float  cableOut   m, as a file stated it; 0 unknown
//   168 float  altitude   m of the sensor above the bottom, as a file stated it; 0 unknown
// The receiver fills the times; the XTF decoder fills all of it from a ping.
constexpr uint8_t kFixSensorPosition = 0x01;
struct FixRecord {
    int64_t arrivalUs = 0;
    int64_t fixUtcUs = 0;
    uint8_t flags = 0;
    float layback = 0.0f;
    float cableOut = 0.0f;
    float altitude = 0.0f;
};
FixRecord fixRecordOf(const packageInfo& info);
void setFixRecord(packageInfo& info, const FixRecord& fix);
// The fix times of a header as far as they can be believed: a fix that arrived
// after its packet, or more than kMaxFixAgeUs before it, or a fix time more than a
// day from the packet's, is bytes of some other writer and reads as 0 (unknown).
constexpr int64_t kMaxFixAgeUs = 60LL * 1000000;
int64_t fixArrivalUs(const packageInfo& info);
int64_t fixUtcUs(const packageInfo& info);

// True when the header carries a position: both values finite and not the 0, 0
// that recordings made before NaN meant "no position" hold in its place.
bool hasPosition(double longitude, double latitude);
bool hasPosition(const packageInfo& info);
// Rewrites an old recording's 0, 0 (or any non-finite half) as NaN, NaN, so every
// later reader sees one representation of "no position".
void normalizePosition(packageInfo& info);

// Registers the record with the meta-type system as "packageInfo".
void registerPackageInfoMetaType();

} // namespace ZkSideScanSDK

Q_DECLARE_METATYPE(ZkSideScanSDK::packageInfo)
