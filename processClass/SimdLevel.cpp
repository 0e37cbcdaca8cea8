/*
 * Probes the CPU once, applies the optional cap from the environment and keeps both results for
 * the life of the process. The kernels ask active(), which goes through chooseLevel() to cpuBest()
 * and detectCpu().
 */
#include "processClass/SimdLevel.h"

#include "sdk/CorePlatform.h"

#include <cstdlib>
#include <cstring>

Q_LOGGING_CATEGORY(lcSimd, "oq.simd")

namespace {

SimdLevel::Level detectCpu()
{
#if defined(__GNUC__) && defined(__x86_64__)
    // The first call comes from the kernels' static initialisation, possibly before
    // the run time's own CPU probe has run (nothing orders the two on Windows).
    __builtin_cpu_init();
    // All four features are required together: a CPU with avx512f but no avx512vbmi is tested for
    // AVX2 instead.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi"))
        return SimdLevel::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return SimdLevel::Avx2;
#endif
    return SimdLevel::Scalar;
}

SimdLevel::Level chooseLevel()
{
    const SimdLevel::Level best = SimdLevel::cpuBest();
    const char* request = std::getenv("OQ_SIMD");
    if (!request || !*request)
        return best;
    SimdLevel::Level wanted = best;
    if (!SimdLevel::parse(request, wanted)) {
        qCWarning(lcSimd).noquote() << "OQ_SIMD 的值无效:" << request << "，使用" << SimdLevel::name(best);
        return best;
    }
    // Relies on the enum growing with capability: "avx512" on an AVX2 machine gives 2 > 1 and
    // falls back, while "scalar" gives 0 and is honoured.
    if (wanted > best) {
        qCWarning(lcSimd).noquote() << "本机 CPU 不支持" << SimdLevel::name(wanted) << "，使用"
                                    << SimdLevel::name(best);
        return best;
    }
    return wanted;
}

} // namespace

SimdLevel::Level SimdLevel::cpuBest()
{
    static const Level level = detectCpu();
    return level;
}

SimdLevel::Level SimdLevel::active()
{
    // Initialised once, even with concurrent callers; later changes to OQ_SIMD have no effect.
    static const Level level = chooseLevel();
    return level;
}

const char* SimdLevel::name(Level level)
{
    switch (level) {
    case Avx512:
        return "avx512";
    case Avx2:
        return "avx2";
    case Scalar:
        break;
    }
    return "scalar";
}

bool SimdLevel::parse(const char* text, Level& level)
{
    // Matching against name() keeps both directions in step. The match is exact, so "AVX2" is
    // refused and level stays untouched.
    for (Level l : {Scalar, Avx2, Avx512}) {
        if (std::strcmp(text, name(l)) == 0) {
            level = l;
            return true;
        }
    }
    return false;
}
