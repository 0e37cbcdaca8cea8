// Contacts: the image chip made when a contact is saved (ContactChip::makePing for
// every ping around it, then ContactChip::render: 400 x 400 pixels at 0.05 m),
// and grouping a survey's contacts into objects (ContactGrouping::group). CPU
// time of the calling thread; plain C++, one thread.
#include "survey/ContactChip.h"
#include "survey/ContactGrouping.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

// 2,000 samples of 3 channels at 0.0375 m (a 75 m range), textured, water column dark.
std::vector<uint8_t> pingSamples(int k)
{
    std::vector<uint8_t> s(2000 * 3);
    uint32_t seed = 17u + uint32_t(k) * 2654435761u;
    for (int j = 0; j < 2000; ++j)
        for (int c = 0; c < 3; ++c) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            s[size_t(j) * 3 + size_t(c)] = j * 0.0375 < 10.0 ? 4 : uint8_t(60 + seed % 120);
        }
    return s;
}

// The pings a window holds around a contact: 400 pings 0.08 m apart (32 m of line).
void BM_ChipFromPings(benchmark::State& state)
{
    const bool alongTrack = state.range(0) != 0;
    std::vector<std::vector<uint8_t>> samples;
    for (int k = 0; k < 400; ++k)
        samples.push_back(pingSamples(k));
    const double heading = 63.0;
    ContactChip::Options options;
    options.orientation = alongTrack ? ContactChip::Orientation::AlongTrack : ContactChip::Orientation::NorthUp;
    state.SetLabel(alongTrack ? "along-track" : "north-up");
    for (auto _ : state) {
        std::vector<ContactChip::Ping> pings;
        pings.reserve(samples.size());
        for (int k = 0; k < int(samples.size()); ++k) {
            const LineImage::Pose pose{k * 0.08 * std::sin(heading * kDeg), k * 0.08 * std::cos(heading * kDeg), heading, 0.0};
            ContactChip::Ping p;
            if (ContactChip::makePing(pose, samples[size_t(k)].data(), samples[size_t(k)].size(), 3, 1, 2000, 0.0375,
                                      10.0, options.scale, p))
                pings.push_back(std::move(p));
        }
        const double along = 16.0, across = 25.0;   // 25 m to starboard of the middle ping
        const double e = along * std::sin(heading * kDeg) + across * std::cos(heading * kDeg);
        const double n = along * std::cos(heading * kDeg) - across * std::sin(heading * kDeg);
        const ContactChip::Chip chip = ContactChip::render(pings, e, n, heading, options);
        benchmark::DoNotOptimize(chip.coveredPixels);
    }
}
BENCHMARK(BM_ChipFromPings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A survey's contacts: N on 20 lines, each object seen on two neighbouring lines
// 1 m apart, the objects 15 m apart on a grid of 60 degrees north.
void BM_Group(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::vector<ContactGrouping::Observation> obs;
    for (int i = 0; i < n; ++i) {
        const int object = i / 2;
        ContactGrouping::Observation o;
        o.latitude = 60.0 + (object % 200) * 15.0 / 111000.0;
        o.longitude = 25.0 + (object / 200) * 15.0 / 55600.0 + (i % 2) * 1.0 / 55600.0;
        o.line = "line" + std::to_string((object / 200) % 20 + (i % 2));
        obs.push_back(o);
    }
    for (auto _ : state) {
        const std::vector<ContactGrouping::Object> objects = ContactGrouping::group(obs);
        benchmark::DoNotOptimize(objects.size());
    }
}
BENCHMARK(BM_Group)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
