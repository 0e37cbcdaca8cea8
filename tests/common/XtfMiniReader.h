/*
 * Walks a complete XTF file held in memory and turns its sonar records into plain structs. The
 * file header is checked first, then records are followed end to end by their own length field,
 * each sonar record yielding one ping with its channels. The first inconsistency ends the walk
 * with ok still false and a reason in error; pings read before it stay in the result.
 */
#pragma once
// A small XTF reader written from the published field offsets, independent of the
// program's own codec: tests check what the converter writes the way other
// software would read it. Header-only, plain C++ over a byte block; sonar ping
// records only (other record kinds are counted and skipped).

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace XtfMiniReader {

struct Channel {
    uint16_t number = 0;
    float slantRange = 0;
    uint32_t numSamples = 0;
    std::vector<uint8_t> samples;   // numSamples x bytesPerSample, as stored
};

struct Ping {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0, hundredths = 0;
    uint16_t julianDay = 0;
    uint32_t pingNumber = 0;
    double shipX = 0, shipY = 0, sensorX = 0, sensorY = 0;
    std::vector<Channel> channels;
};

struct File {
    bool ok = false;
    std::string error;              // why reading stopped, when !ok
    uint16_t navUnits = 0;
    uint16_t sonarChannels = 0;
    uint16_t bathymetryChannels = 0;
    std::vector<uint8_t> channelTypes;   // TypeOfChannel of the six descriptions
    uint16_t bytesPerSample = 0;    // of the first description
    std::vector<Ping> pings;
    int otherRecords = 0;
};

// Copies the bytes instead of casting the pointer, as records and channel headers may start at
// unaligned offsets. It takes the host's byte order and checks no bounds, so callers must have
// checked the range.
template <typename T>
T at(const uint8_t* p, size_t offset)
{
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

inline File read(const uint8_t* data, size_t size)
{
    File f;
    if (size < 1024 || data[0] != 123) {
        f.error = "no XTF file header";
        return f;
    }
    f.navUnits = at<uint16_t>(data, 164);
    f.sonarChannels = at<uint16_t>(data, 166);
    f.bathymetryChannels = at<uint16_t>(data, 168);
    for (int i = 0; i < 6; ++i)
        f.channelTypes.push_back(data[256 + 128 * i]);
    f.bytesPerSample = at<uint16_t>(data, 256 + 6);

    size_t pos = 1024;
    while (pos < size) {
        // Fourteen bytes are the least that hold the length field at 10-13; testing that first
        // keeps both reads inside the block.
        if (size - pos < 14 || at<uint16_t>(data, pos) != 0xFACE) {
            f.error = "bad record at " + std::to_string(pos);
            return f;
        }
        const uint32_t length = at<uint32_t>(data, pos + 10);
        // The minimum of 256 covers the fixed ping fields read below and guarantees that pos
        // advances. Comparing with size - pos avoids an overflow that pos + length could have.
        if (length < 256 || length > size - pos) {
            f.error = "record length " + std::to_string(length) + " at " + std::to_string(pos);
            return f;
        }
        const uint8_t* r = data + pos;
        if (r[2] != 0) {
            ++f.otherRecords;
            pos += length;
            continue;
        }
        Ping p;
        p.year = at<uint16_t>(r, 14);
        p.month = r[16];
        p.day = r[17];
        p.hour = r[18];
        p.minute = r[19];
        p.second = r[20];
        p.hundredths = r[21];
        p.julianDay = at<uint16_t>(r, 22);
        p.pingNumber = at<uint32_t>(r, 28);
        p.shipY = at<double>(r, 128);
        p.shipX = at<double>(r, 136);
        p.sensorY = at<double>(r, 160);
        p.sensorX = at<double>(r, 168);
        const uint16_t channels = at<uint16_t>(r, 4);
        size_t c = 256;
        for (uint16_t i = 0; i < channels; ++i) {
            // c never exceeds length here, so the unsigned subtraction cannot wrap.
            if (length - c < 64) {
                f.error = "channel header past the record at " + std::to_string(pos);
                return f;
            }
            Channel ch;
            ch.number = at<uint16_t>(r, c);
            ch.slantRange = at<float>(r, c + 4);
            ch.numSamples = at<uint32_t>(r, c + 42);
            c += 64;
            // Widened before multiplying; a stored sample size of 0 counts as one byte.
            const size_t bytes = size_t(ch.numSamples) * (f.bytesPerSample ? f.bytesPerSample : 1);
            if (length - c < bytes) {
                f.error = "samples past the record at " + std::to_string(pos);
                return f;
            }
            ch.samples.assign(r + c, r + c + bytes);
            c += bytes;
            p.channels.push_back(std::move(ch));
        }
        // Padding is refused too: two channels of 700 one-byte samples need exactly 256 + 2 x (64
        // + 700) = 1784 bytes.
        if (c != length) {
            f.error = "record length disagrees with its channels at " + std::to_string(pos);
            return f;
        }
        f.pings.push_back(std::move(p));
        pos += length;
    }
    f.ok = true;
    return f;
}

} // namespace XtfMiniReader
