#pragma once
// The deep half of a fuzz target: the part an input reaches only once it has got
// past the checks at the door (a valid header, a whole frame, a sentence that
// parses). Each target marks that point with fuzzdeep::reached(). With OQ_FUZZ_DEEP
// set the program says at exit how many inputs got there, so running a target
// over its committed corpus alone (-runs=0) shows whether the seeds reach it;
// scripts/test.sh fails a corpus that does not.
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace fuzzdeep {

inline std::atomic<long> g_reached{0};

inline void reached()
{
    g_reached.fetch_add(1, std::memory_order_relaxed);
}

struct Report
{
    ~Report()
    {
        if (std::getenv("OQ_FUZZ_DEEP"))
            std::fprintf(stderr, "deep inputs: %ld\n", g_reached.load());
    }
};
inline Report g_report;

} // namespace fuzzdeep
