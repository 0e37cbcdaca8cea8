#pragma once
// Finds the seabed in one ping and turns slant ranges into ground ranges.
//
// A ping is the interleaved sample block of one frame: channel c of range sample k
// is element k * stride + c (0 port, 1 starboard, 2 downscan when present). Range
// sample k lies at slant range k * resolution.
//
// The altitude of the towfish is the slant range of the first strong echo: the
// downscan's when the frame has a downscan channel and it shows one, else the
// nearer of the two sidescan channels' first returns. Detection looks at the ping
// alone (no state), so it can run on any ping in any order; AltitudeSmoother adds
// an optional running median across consecutive pings.
//
// Plain C++, no Qt: used by the view's frame path and by the line-image writer.
// Samples may be 8-bit (frames) or 16-bit (raw file channels).

#include <cstddef>
#include <cstdint>

namespace Bottom {

enum class Source { None, Downscan, Sidescan };

enum class Status {
    Found,           // altitude is the first return
    NoBottom,        // no echo stands out of the ping: the ping is left as it is
    BeyondRange,     // the altitude does not lie inside the ping's samples
    BadPing,         // no samples, no stride or a resolution that is not a positive number
};

struct Options {
    // The transmit pulse rings at the start of every channel: echoes nearer than
    // this are never taken for the seabed.
    double blankMetres = 0.3;
    int minBlankSamples = 2;
    // An echo must stay above the threshold for this many samples (speckle and
    // single fish do not).
    int minRun = 3;
    // Threshold between the ping's dark level (a low percentile) and its bright
    // level (a high percentile), as a fraction of the way up.
    double level = 0.4;
};

struct Result {
    Status status = Status::NoBottom;
    Source source = Source::None;
    int sample = -1;          // range sample of the first return (-1 when none)
    double altitude = 0.0;    // metres (0 when none)
    bool found() const { return status == Status::Found; }
};

// Range sample of the first strong echo in one channel, or -1 when the channel has
// none. `data` holds `count` samples of `stride` elements each; the channel's
// sample k is data[k * stride + channel].
int firstReturn(const uint8_t* data, size_t stride, int channel, int count, double resolution,
                const Options& options = Options());
int firstReturn(const uint16_t* data, size_t stride, int channel, int count, double resolution,
                const Options& options = Options());

// The altitude of one ping. With stride >= 3 the downscan channel is tried first.
Result detect(const uint8_t* data, size_t stride, int count, double resolution,
              const Options& options = Options());
Result detect(const uint16_t* data, size_t stride, int count, double resolution,
              const Options& options = Options());

// Ground range of a slant range above a flat seabed at `altitude`; 0 inside the
// water column (slant <= altitude).
double groundRange(double slant, double altitude);
// Slant range whose echo comes from ground range `ground`.
double slantRange(double ground, double altitude);

// Writes the ground-range picture of one channel of a ping into `dest` (same
// layout and resolution as the source: ground sample j lies at ground range
// j * resolution and takes the source value at slant range
// sqrt((j * resolution)^2 + altitude^2), interpolated linearly). The water column
// disappears and the first return lands on ground sample 0; ground samples whose
// slant range lies past the last source sample become 0. Only element `channel`
// of every dest sample is written. Returns Found when the channel was remapped;
// BeyondRange (altitude not below the ping's last sample) or BadPing copy the
// channel unchanged.
Status toGroundRange(const uint8_t* src, uint8_t* dest, size_t stride, int channel, int count,
                     double resolution, double altitude);
Status toGroundRange(const uint16_t* src, uint16_t* dest, size_t stride, int channel, int count,
                     double resolution, double altitude);

// Both sidescan channels (0 and 1) of an 8-bit frame into ground range; the other
// channels (downscan) are copied as they are. With a result that is not Found the
// whole frame is copied unchanged and that status is returned.
Status frameToGroundRange(const uint8_t* src, uint8_t* dest, size_t stride, int count, double resolution,
                          const Result& bottom);

// Optional smoothing: the median altitude of the last few pings in which the
// bottom was found. A ping without a bottom keeps the previous median (and is
// reported as found with it), so a single missed ping does not make the picture
// jump; after more than `window` such pings in a row the smoother reports the
// pings as they are again and starts afresh.
class AltitudeSmoother
{
public:
    static constexpr int kMaxWindow = 15;
    explicit AltitudeSmoother(int window = 5);
    // Takes one ping's detection and returns the smoothed one. The sample number
    // follows the smoothed altitude at `resolution`.
    Result add(const Result& ping, double resolution);
    void reset();

private:
    double m_values[kMaxWindow] = {};
    int m_window;
    int m_size = 0;
    int m_next = 0;
    int m_missed = 0;              // pings without a bottom since the last one with
    Source m_source = Source::None;
};

// The first bottom return's slant range (m) for laying a ping on the ground, 0
// when none was found: the ping's own detection unless it strays from the
// smoother's median of the last pings by more than half a metre and a tenth (a
// fish or a burst taken for the seabed); the median stands in for a stray or
// missing detection. The median alone would lag a changing altitude and leave a
// strip of water at the track. `samples` holds `count` range samples of
// `stride` values of `bytesPerValue` (1 or 2, little-endian) bytes.
double trackedAltitude(const uint8_t* samples, int stride, int bytesPerValue, int count, double resolution,
                       AltitudeSmoother& smoother);

} // namespace Bottom
