#pragma once
// Turns an XTF file header and side-scan ping records back into sonar frames: a
// 256-byte packageInfo header followed by channel-interleaved 8-bit sample rows,
// the same block the frame assembler gives for a DB frame. Takes byte blocks,
// never touches a file, and never reads past the bytes it is given.
//
// Samples two bytes wide (common in XTF written by other software) are mapped to
// 8 bits by an integer square root: out = floor(sqrt(v)), v read as unsigned
// 16-bit. This maps 0..65535 exactly onto 0..255, keeps weak returns visible and
// compresses the strong ones, much as a gain curve would; it needs no knowledge of
// the whole file, so every ping is mapped the same way.

#include "processClass/XtfCodecTypes.h"
#include "processClass/XtfRecords.h"
#include "sdk/packageInfo.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class XtfDecoder
{
public:
    XtfDecoder();

    // Reads the codec configuration from the file header (at least 1024 bytes).
    bool open(const uint8_t* header, size_t size);
    // One ping record of `size` bytes (the record's own size field is not trusted).
    XtfResult decodePing(const uint8_t* data, size_t size) const;
    // The same into `into`, whose buffer is reused: a reader decoding ping after
    // ping allocates once. Returns into.ok.
    bool decodePing(const uint8_t* data, size_t size, XtfResult& into) const;

    // Navigation. A ping's position is its sensor's (SensorX/Ycoordinate) where
    // the writer filled them, else the ship's; its heading (yaw) SensorHeading
    // where filled, else ShipGyro. The file header's NavUnits says what the
    // coordinates are: 3 (and any value but 0) longitude/latitude degrees, 0
    // metres on a projected grid, which only become positions through a grid
    // inverse (easting, northing to latitude, longitude; false when it fails).
    using GridInverse = std::function<bool(double east, double north, double& latitude, double& longitude)>;
    void setGridInverse(GridInverse inverse) { m_gridInverse = std::move(inverse); }
    uint16_t navUnits() const { return m_navUnits; }
    // True when the file's positions are projected and no inverse is given: every
    // ping then decodes without a position.
    bool positionsNeedGrid() const { return m_open && m_navUnits == 0 && !m_gridInverse; }

    bool isOpen() const { return m_open; }
    const XtfConfig& config() const { return m_config; }

    // The ping's time (Year .. HSeconds, UTC) as microseconds since 1970, 0 when
    // the writer left it out or it is not a date.
    static int64_t pingTimeUs(const Xtf::XTFPINGHEADER& ping);

    // The 8-bit value a 16-bit sample is shown as.
    static uint8_t mapSample16(uint16_t v);

private:
    void decodeNavigation(const Xtf::XTFPINGHEADER& ping, ZkSideScanSDK::packageInfo& info) const;

    XtfConfig m_config;
    bool m_open = false;
    uint16_t m_navUnits = 3;
    GridInverse m_gridInverse;
};
