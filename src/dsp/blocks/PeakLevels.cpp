/*
 * Fills a run of stereo peak levels in dB, a vector of samples at a time, with stereoPeakDbOf. The
 * entry point takes eight lanes where the processor has AVX2 and four otherwise. Every lane does
 * the same arithmetic at either width, so a sample's level does not depend on the path.
 */
#include "dsp/blocks/PeakLevels.h"

#include "dsp/blocks/Simd.h"

namespace dsp
{
namespace
{
using Float8 = float __attribute__ ((vector_size (32)));
using Int8 = int __attribute__ ((vector_size (32)));

template <typename Floats, typename Ints>
inline __attribute__ ((always_inline)) void stereoPeakLevelsOf (const float* left, const float* right, float* levels,
                                                                int numSamples) noexcept
{
    constexpr int width = (int)(sizeof (Floats) / sizeof (float));
    int i = 0;
    for (; i + width <= numSamples; i += width)
    {
        Floats l, r;
        std::memcpy (&l, left + i, sizeof (l));
        std::memcpy (&r, right + i, sizeof (r));
        Floats db;
        stereoPeakDbOf<Floats, Ints> (l, r, db);
        std::memcpy (levels + i, &db, sizeof (db));
    }
    // For the last partial vector, lanes past numSamples stay zero and are not written back. A
    // zero peak gives -100. For example, 10 samples at width 8 make one full vector, then lanes 0
    // and 1 of a padded one.
    if (i < numSamples)
    {
        Floats l = {}, r = {};
        for (int k = 0; i + k < numSamples; ++k)
        {
            l[k] = left[i + k];
            r[k] = right[i + k];
        }
        Floats db;
        stereoPeakDbOf<Floats, Ints> (l, r, db);
        for (int k = 0; i + k < numSamples; ++k)
            levels[i + k] = db[k];
    }
}

#if MIVORA_SIMD_X86
MIVORA_TARGET ("avx2") void stereoPeakLevelsAvx2 (const float* left, const float* right, float* levels,
                                                  int numSamples) noexcept
{
    stereoPeakLevelsOf<Float8, Int8> (left, right, levels, numSamples);
}

#endif
} // namespace

void stereoPeakLevelsDb (const float* left, const float* right, float* levels, int numSamples) noexcept
{
#if MIVORA_SIMD_X86
    // hasAvx2 asks the processor once per process, so after that this check is a plain read.
    if (simd::hasAvx2())
    {
        stereoPeakLevelsAvx2 (left, right, levels, numSamples);
        return;
    }
#endif
    stereoPeakLevelsOf<Float4, Int4> (left, right, levels, numSamples);
}
} // namespace dsp
