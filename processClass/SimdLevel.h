#pragma once
// The widest instruction set the dispatching kernels (waterfall rendering, XTF
// channel split) may use. It is the CPU's best unless the environment variable
// OQ_SIMD caps it ("scalar", "avx2" or "avx512"), so every path can be run and
// measured on one machine. Read once, on first use; a request above what the CPU
// has falls back to the CPU's best with one log line.

class SimdLevel
{
public:
    enum Level {
        Scalar = 0,
        Avx2 = 1,    // AVX2: byte shuffles of 16-byte windows, gathers where samples spread wider
        Avx512 = 2,  // AVX-512 F/BW/VL with VBMI byte permutes
    };

    // The level in force: min(cpuBest(), OQ_SIMD).
    static Level active();
    static Level cpuBest();
    // "scalar", "avx2", "avx512".
    static const char* name(Level level);
    // Parses a name as above; false for anything else.
    static bool parse(const char* text, Level& level);
};
