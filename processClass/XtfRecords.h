/*
 * Gives the byte layouts that let a whole header be copied between a buffer and a struct in one
 * step. A file starts with one XTFFILEHEADER, whose CHANINFO entries tell how samples are stored.
 * A sonar record then starts with an XTFPINGHEADER, followed by NumChansToFollow pairs of
 * XTFPINGCHANHEADER and sample bytes. Byte packing fixes the position of every field, and the
 * assertions at the end stop the build when a size or a listed offset moves. No value is
 * converted, so the numbers come out right on a little-endian machine.
 */
#pragma once
// The published XTF record layouts this program reads and writes: the 1024-byte
// file header with its six channel descriptions, the 256-byte ping header and the
// 64-byte per-channel header that precedes each channel's samples.
// Packed and little-endian, field by field as published. Fields this program does
// not use are kept with their published names so the offsets can be checked.
// Records are always copied in and out with memcpy, never cast over a byte buffer.

#include <cstddef>
#include <cstdint>

namespace Xtf {

constexpr uint8_t kFileFormat = 123;        // FileFormat of every XTF file
// Lies in the file as the bytes CE FA, low byte first.
constexpr uint16_t kMagicNumber = 0xFACE;   // starts every data record
constexpr uint8_t kHeaderTypeSonar = 0;     // side-scan ping record
// 256 bytes of general fields plus six CHANINFO of 128 bytes: 256 + 768 = 1024.
constexpr int kFileHeaderSize = 1024;
constexpr int kPingHeaderSize = 256;
constexpr int kPingChanHeaderSize = 64;
// Magic number 2, type 1, subchannel 1, channel count 2, reserved 4 and record length 4 make 14
// bytes. Reading just these is enough to learn a record's length and step over a type that is not
// handled.
constexpr int kPacketHeaderSize = 14;       // the part common to every record type
constexpr int kChanInfoCount = 6;

// Channel types of CHANINFO.TypeOfChannel.
enum ChannelType : uint8_t { Subbottom = 0, Port = 1, Starboard = 2, Bathymetry = 3 };

#pragma pack(push, 1)

// One channel's description, 128 bytes: 12 bytes of integers, a 16-byte name, eleven floats (44
// bytes) up to offset 72, then 3 bytes of integers and 53 reserved.
struct CHANINFO {
    uint8_t  TypeOfChannel;        // 0 subbottom/unused, 1 port, 2 starboard, 3 bathymetry
    uint8_t  SubChannelNumber;
    uint16_t CorrectionFlags;      // 1 = slant range
    uint16_t UniPolar;             // 0 = bipolar samples, 1 = unipolar
    // Multiplied by NumSamples of the channel header, this gives the length of the sample block:
    // 1000 samples of 2 bytes take 2000 bytes.
    uint16_t BytesPerSample;
    uint32_t SamplesPerChannel;    // obsolete in the published layout; most writers leave 0
    // Fixed width: a name that fills all 16 bytes leaves no room for a terminating zero, so reads
    // must stop at 16.
    char     ChannelName[16];
    float    VoltScale;
    float    Frequency;            // Hz
    float    HorizBeamAngle;       // degrees
    float    TiltAngle;            // degrees
    float    BeamWidth;
    float    OffsetX;
    float    OffsetY;
    float    OffsetZ;
    float    OffsetYaw;
    float    OffsetPitch;
    float    OffsetRoll;
    uint16_t BeamsPerArray;
    uint8_t  SampleFormat;         // 3 = 2-byte integer, 8 = 1-byte integer, ...
    char     ReservedArea2[53];
};

// Depends on the packing: ReferencePointHeight sits at offset 178, which the usual float alignment
// would move to 180, shifting the fields after it.
struct XTFFILEHEADER {
    uint8_t  FileFormat;
    uint8_t  SystemType;
    char     RecordingProgramName[8];
    char     RecordingProgramVersion[8];
    char     SonarName[16];
    uint16_t SonarType;
    char     NoteString[64];
    char     ThisFileName[64];
    uint16_t NavUnits;                    // 0 metres, 3 latitude/longitude
    uint16_t NumberOfSonarChannels;
    uint16_t NumberOfBathymetryChannels;
    uint8_t  NumberOfSnippetChannels;
    uint8_t  NumberOfForwardLookArrays;
    uint16_t NumberOfEchoStrengthChannels;
    uint8_t  NumberOfInterferometryChannels;
    uint8_t  Reserved1;
    uint16_t Reserved2;
    float    ReferencePointHeight;
    uint8_t  ProjectionType[12];
    uint8_t  SpheriodType[10];
    int32_t  NavigationLatency;
    // Y comes before X in this header's origin and offsets, while CHANINFO puts OffsetX first, so
    // fill these by name.
    float    OriginY;
    float    OriginX;
    float    NavOffsetY;
    float    NavOffsetX;
    float    NavOffsetZ;
    float    NavOffsetYaw;
    float    MRUOffsetY;
    float    MRUOffsetX;
    float    MRUOffsetZ;
    float    MRUOffsetYaw;
    float    MRUOffsetPitch;
    float    MRUOffsetRoll;
    // All six entries take up space even when a file uses fewer, so the first record starts at
    // byte 1024.
    CHANINFO ChanInfo[kChanInfoCount];
};

// Some fields lie at unaligned offsets, such as OptionalOffsey at 245, so read and write them by
// value rather than through a pointer or reference to the member.
struct XTFPINGHEADER {
    uint16_t MagicNumber;          // 0xFACE
    uint8_t  HeaderType;           // 0 = sonar ping
    uint8_t  SubChannelNumber;
    uint16_t NumChansToFollow;
    uint16_t Reserved1[2];
    // For two channels of 1024 one-byte samples the value is 256 + 2 * (64 + 1024) = 2432. A
    // reader adds it to the record's start to find the next record.
    uint32_t NumBytesThisRecord;   // whole record, this header included
    uint16_t Year;
    uint8_t  Month;
    uint8_t  Day;
    uint8_t  Hour;
    uint8_t  Minute;
    uint8_t  Second;
    // Hundredths of a second, 0 to 99, so 250 ms is stored as 25.
    uint8_t  HSeconds;
    uint16_t JulianDay;
    uint32_t EventNumber;
    uint32_t PingNumber;
    float    SoundVelocity;
    float    OceanTide;
    uint32_t Reserved2;
    float    ConductivityFreq;
    float    TemperatureFreq;
    float    PressureFreq;
    float    PressureTemp;
    float    Conductivity;
    float    WaterTemperature;
    float    Pressure;
    float    ComputedSoundVelocity;
    float    MagX;
    float    MagY;
    float    MagZ;
    float    AuxVal1;
    float    AuxVal2;
    float    AuxVal3;
    float    AuxVal4;
    float    AuxVal5;
    float    AuxVal6;
    float    SpeedLog;
    float    Turbidity;
    float    ShipSpeed;
    float    ShipGyro;
    // Doubles, because a float's 24 significant bits resolve a longitude near 180 degrees only to
    // about 1.5e-5 degrees, more than a metre at the equator.
    double   ShipYcoordinate;
    double   ShipXcoordinate;
    uint16_t ShipAltitude;
    uint16_t ShipDepth;
    uint8_t  FixTimeHour;
    uint8_t  FixTimeMinute;
    uint8_t  FixTimeSecond;
    uint8_t  FixTimeHsecond;
    float    SensorSpeed;
    float    KP;
    double   SensorYcoordinate;
    double   SensorXcoordinate;
    uint16_t SonarStatus;
    uint16_t RangeToFish;
    uint16_t BearingToFish;
    uint16_t CableOut;
    float    Layback;
    float    CableTension;
    float    SensorDepth;
    float    SensorPrimaryAltitude;
    float    SensorAuxAltitude;
    float    SensorPitch;
    float    SensorRoll;
    float    SensorHeading;
    float    Heave;
    float    Yaw;
    uint32_t AttitudeTimeTag;
    float    DOT;
    uint32_t NavFixMilliseconds;
    uint8_t  ComputerClockHour;
    uint8_t  ComputerClockMinute;
    uint8_t  ComputerClockSecond;
    uint8_t  ComputerClockHsec;
    int16_t  FishPositionDeltaX;
    int16_t  FishPositionDeltaY;
    uint8_t  FishPositionErrorCode;
    uint32_t OptionalOffsey;
    uint8_t  CableOutHundredths;
    uint8_t  ReservedSpace2[6];
};

// Repeated for each channel of a ping; the samples start directly after its 64 bytes.
struct XTFPINGCHANHEADER {
    uint16_t ChannelNumber;
    uint16_t DownsampleMethod;
    float    SlantRange;           // m
    float    GroundRange;
    float    TimeDelay;
    float    TimeDuration;
    float    SecondsPerPing;
    uint16_t ProcessingFlags;
    // A 16-bit count of kHz, whereas CHANINFO.Frequency is a float in Hz: 450000 Hz is 450 here
    // and would not fit unscaled.
    uint16_t Frequency;            // kHz
    uint16_t InitialGainCode;
    uint16_t GainCode;
    uint16_t BandWidth;
    uint32_t ContactNumber;
    uint16_t ContactClassification;
    uint8_t  ContactSubNumber;
    uint8_t  ContactType;
    uint32_t NumSamples;           // samples of this channel that follow
    uint16_t MillivoltScale;
    float    ContactTimeOffTrack;
    uint8_t  ContactCloseNumber;
    uint8_t  Reserved2;
    float    FixedVSOP;
    int16_t  Weight;
    uint8_t  ReservedSpace[4];
};

#pragma pack(pop)

// Compile-time checks of the packed layout: inserting, removing or resizing a field breaks a size
// or offset here instead of silently shifting what is read from a file.
static_assert(sizeof(CHANINFO) == 128);
static_assert(offsetof(CHANINFO, CorrectionFlags) == 2);
static_assert(offsetof(CHANINFO, BytesPerSample) == 6);
static_assert(offsetof(CHANINFO, SamplesPerChannel) == 8);
static_assert(offsetof(CHANINFO, ChannelName) == 12);
static_assert(offsetof(CHANINFO, VoltScale) == 28);
static_assert(offsetof(CHANINFO, Frequency) == 32);
static_assert(offsetof(CHANINFO, HorizBeamAngle) == 36);
static_assert(offsetof(CHANINFO, TiltAngle) == 40);
static_assert(offsetof(CHANINFO, BeamsPerArray) == 72);
static_assert(offsetof(CHANINFO, SampleFormat) == 74);

static_assert(sizeof(XTFFILEHEADER) == kFileHeaderSize);
static_assert(offsetof(XTFFILEHEADER, RecordingProgramName) == 2);
static_assert(offsetof(XTFFILEHEADER, RecordingProgramVersion) == 10);
static_assert(offsetof(XTFFILEHEADER, SonarName) == 18);
static_assert(offsetof(XTFFILEHEADER, SonarType) == 34);
static_assert(offsetof(XTFFILEHEADER, ThisFileName) == 100);
static_assert(offsetof(XTFFILEHEADER, NavUnits) == 164);
static_assert(offsetof(XTFFILEHEADER, NumberOfSonarChannels) == 166);
static_assert(offsetof(XTFFILEHEADER, NumberOfBathymetryChannels) == 168);
static_assert(offsetof(XTFFILEHEADER, ReferencePointHeight) == 178);
static_assert(offsetof(XTFFILEHEADER, NavigationLatency) == 204);
static_assert(offsetof(XTFFILEHEADER, MRUOffsetRoll) == 252);
static_assert(offsetof(XTFFILEHEADER, ChanInfo) == 256);

static_assert(sizeof(XTFPINGHEADER) == kPingHeaderSize);
static_assert(offsetof(XTFPINGHEADER, NumChansToFollow) == 4);
static_assert(offsetof(XTFPINGHEADER, NumBytesThisRecord) == 10);
static_assert(offsetof(XTFPINGHEADER, Year) == 14);
static_assert(offsetof(XTFPINGHEADER, HSeconds) == 21);
static_assert(offsetof(XTFPINGHEADER, PingNumber) == 28);
static_assert(offsetof(XTFPINGHEADER, SoundVelocity) == 32);
static_assert(offsetof(XTFPINGHEADER, ShipSpeed) == 120);
static_assert(offsetof(XTFPINGHEADER, ShipGyro) == 124);
static_assert(offsetof(XTFPINGHEADER, ShipYcoordinate) == 128);
static_assert(offsetof(XTFPINGHEADER, ShipXcoordinate) == 136);
static_assert(offsetof(XTFPINGHEADER, SensorYcoordinate) == 160);
static_assert(offsetof(XTFPINGHEADER, SensorPitch) == 204);
static_assert(offsetof(XTFPINGHEADER, SensorRoll) == 208);
static_assert(offsetof(XTFPINGHEADER, SensorHeading) == 212);
static_assert(offsetof(XTFPINGHEADER, ComputerClockHour) == 236);
static_assert(offsetof(XTFPINGHEADER, OptionalOffsey) == 245);
static_assert(offsetof(XTFPINGHEADER, ReservedSpace2) == 250);

// The last offset plus the 4 bytes of ReservedSpace, 60 + 4, must give the 64 that a reader steps
// over before the samples.
static_assert(sizeof(XTFPINGCHANHEADER) == kPingChanHeaderSize);
static_assert(offsetof(XTFPINGCHANHEADER, SlantRange) == 4);
static_assert(offsetof(XTFPINGCHANHEADER, SecondsPerPing) == 20);
static_assert(offsetof(XTFPINGCHANHEADER, Frequency) == 26);
static_assert(offsetof(XTFPINGCHANHEADER, NumSamples) == 42);
static_assert(offsetof(XTFPINGCHANHEADER, FixedVSOP) == 54);
static_assert(offsetof(XTFPINGCHANHEADER, ReservedSpace) == 60);

} // namespace Xtf
