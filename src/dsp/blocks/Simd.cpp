#include "dsp/blocks/Simd.h"

namespace dsp::simd
{
namespace
{
struct Features
{
    bool avx2 = false;
    bool fma = false;
};

Features askTheProcessor() noexcept
{
    Features features;
#if MIVORA_SIMD_X86
    // Static initialisers of other files may ask before the runtime has looked.
    __builtin_cpu_init();
    features.avx2 = __builtin_cpu_supports ("avx2") != 0;
    features.fma = __builtin_cpu_supports ("fma") != 0;
#endif
    return features;
}

const Features& features() noexcept
{
    static const Features answer = askTheProcessor();
    return answer;
}

// Asked while the library loads, so no audio thread ever waits on the first answer; from then
// on each question is a plain read.
[[maybe_unused]] const bool askedAtLoad = features().avx2;
} // namespace

bool hasAvx2() noexcept
{
    return features().avx2;
}

bool hasAvx2AndFma() noexcept
{
    return features().avx2 && features().fma;
}
} // namespace dsp::simd
