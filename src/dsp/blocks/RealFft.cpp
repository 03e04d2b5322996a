#include "dsp/blocks/RealFft.h"

#include <fftw3.h>

#include <cstring>

namespace
{
// FFTW's planner is shared by every transform in the process, the framework's included (its
// convolution plans on a background thread), so it is made safe once, when this code loads.
const bool plannerIsThreadSafe = []
{
    fftwf_make_planner_thread_safe();
    return true;
}();

fftwf_plan asPlan (void* plan) noexcept
{
    return static_cast<fftwf_plan> (plan);
}
fftwf_complex* asFftw (std::complex<float>* bins) noexcept
{
    return reinterpret_cast<fftwf_complex*> (bins);
}
} // namespace

RealFft::RealFft (int sizeToUse, int roomBToUse)
    : size (juce::jmax (2, sizeToUse)), roomB (juce::jmax (size, roomBToUse))
{
    jassert (juce::isPowerOfTwo (size) && plannerIsThreadSafe);
    const auto bins = static_cast<size_t> (getNumBins());
    realA = fftwf_alloc_real (static_cast<size_t> (size));
    realB = fftwf_alloc_real (static_cast<size_t> (roomB));
    binsA = reinterpret_cast<std::complex<float>*> (fftwf_alloc_complex (bins));
    binsB = reinterpret_cast<std::complex<float>*> (fftwf_alloc_complex (bins));
    std::memset (realA, 0, sizeof (float) * static_cast<size_t> (size));
    std::memset (realB, 0, sizeof (float) * static_cast<size_t> (roomB));
    std::memset (static_cast<void*> (binsA), 0, sizeof (fftwf_complex) * bins);
    std::memset (static_cast<void*> (binsB), 0, sizeof (fftwf_complex) * bins);

    // Estimated plans: the same arithmetic on every run and every machine of a kind, so a
    // rendered file does not depend on what the planner happened to measure.
    forwardPlan = fftwf_plan_dft_r2c_1d (size, realA, asFftw (binsA), FFTW_ESTIMATE);
    inversePlan = fftwf_plan_dft_c2r_1d (size, asFftw (binsA), realA, FFTW_ESTIMATE);
}

RealFft::~RealFft()
{
    fftwf_destroy_plan (asPlan (forwardPlan));
    fftwf_destroy_plan (asPlan (inversePlan));
    fftwf_free (realA);
    fftwf_free (realB);
    fftwf_free (binsA);
    fftwf_free (binsB);
}

void RealFft::forwardA() noexcept
{
    fftwf_execute_dft_r2c (asPlan (forwardPlan), realA, asFftw (binsA));
}
void RealFft::forwardB() noexcept
{
    fftwf_execute_dft_r2c (asPlan (forwardPlan), realB, asFftw (binsB));
}
void RealFft::inverseA() noexcept
{
    fftwf_execute_dft_c2r (asPlan (inversePlan), asFftw (binsA), realA);
}
