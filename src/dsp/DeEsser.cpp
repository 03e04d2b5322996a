#include "dsp/DeEsser.h"

#include "dsp/DspUtils.h"

#include <algorithm>
#include <cmath>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

// Each filter gets its own second-order coefficient object up front; later updates write into
// it in place, so rebuilding at block rate never allocates.
Coefficients::Ptr makeBiquadStorage()
{
    return Coefficients::Ptr (new Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f));
}
} // namespace

DeEsser::DeEsser()
{
    detectorFilter.coefficients = makeBiquadStorage();
    for (auto& f : cutFilters)
        f.coefficients = makeBiquadStorage();
    for (auto& f : listenFilters)
        f.coefficients = makeBiquadStorage();

    // Sizes the filters' state for the second-order sections.
    reset();
}

void DeEsser::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    updateDetectorFilter();
    updateCutFilter (0.0f);
    updateListenFilters();
    reset();
}

void DeEsser::reset() noexcept
{
    reductionDb = 0.0f;
    detectorFilter.reset();
    for (auto& f : cutFilters)
        f.reset();
    for (auto& f : listenFilters)
        f.reset();
}

void DeEsser::setAmount (float value) noexcept
{
    amount = std::clamp (value, 0.0f, 100.0f);
}

void DeEsser::setFrequency (float hz) noexcept
{
    const float clamped = std::clamp (hz, 2000.0f, 12000.0f);
    if (juce::approximatelyEqual (clamped, frequency))
        return;

    frequency = clamped;
    updateDetectorFilter();
    updateListenFilters();
}

float DeEsser::filterFrequency() const noexcept
{
    // Prepared at a low rate, the band is kept below Nyquist so the biquads stay stable.
    return dsp::safeFilterFrequency (frequency, sampleRate);
}

void DeEsser::updateDetectorFilter() noexcept
{
    *detectorFilter.coefficients = ArrayCoefficients::makeBandPass (sampleRate, filterFrequency(), 2.0f);
}

void DeEsser::updateListenFilters() noexcept
{
    const auto c = ArrayCoefficients::makeBandPass (sampleRate, filterFrequency(), 4.0f);
    for (auto& f : listenFilters)
        *f.coefficients = c;
}

void DeEsser::updateCutFilter (float reduction) noexcept
{
    // The cut is at most 14 dB, but the peak filter needs a gain above zero whatever happens.
    const float gain = std::max (dsp::dbToGain (-reduction), 1.0e-5f);
    const auto c = ArrayCoefficients::makePeakFilter (sampleRate, filterFrequency(), 2.0f, gain);
    for (auto& f : cutFilters)
        *f.coefficients = c;
}

void DeEsser::process (juce::AudioBuffer<float>& buffer) noexcept
{
    process (juce::dsp::AudioBlock<float> (buffer));
}

void DeEsser::process (juce::dsp::AudioBlock<float> block) noexcept
{
    const int numChannels = static_cast<int> (block.getNumChannels());
    const int numSamples = static_cast<int> (block.getNumSamples());
    const int filtered = std::min (numChannels, 2);

    if (listen)
    {
        // Listening shows the watched band; the detector and the cut stand still meanwhile.
        for (int ch = 0; numSamples > 0 && ch < filtered; ++ch)
        {
            auto* x = block.getChannelPointer (static_cast<size_t> (ch));
            for (int i = 0; i < numSamples; ++i)
                x[i] = listenFilters[ch].processSample (x[i]);
        }
        for (auto& f : listenFilters)
            f.snapToZero();
        return;
    }

    float peak = 0.0f;
    if (numChannels > 0)
    {
        const float scale = 1.0f / static_cast<float> (numChannels);
        for (int i = 0; i < numSamples; ++i)
        {
            float mono = 0.0f;
            for (int ch = 0; ch < numChannels; ++ch)
                mono += block.getSample (ch, i);

            peak = std::max (peak, std::abs (detectorFilter.processSample (mono * scale)));
        }
        detectorFilter.snapToZero();
    }

    const float levelDb = peak > 0.0f ? std::max (20.0f * std::log10 (peak), -100.0f) : -100.0f;
    const float thresholdDb = -12.0f - 0.18f * amount;
    const float over = (levelDb - thresholdDb) * 0.6f;
    const float most = 0.14f * amount;
    const float target = levelDb > thresholdDb ? std::min (over, most) : 0.0f;

    // Moves a fixed share per block, whatever the block's length.
    reductionDb += (target - reductionDb) * 0.3f;

    updateCutFilter (reductionDb);
    // An empty block has no channel pointers to ask for.
    for (int ch = 0; numSamples > 0 && ch < filtered; ++ch)
    {
        auto* x = block.getChannelPointer (static_cast<size_t> (ch));
        for (int i = 0; i < numSamples; ++i)
            x[i] = cutFilters[ch].processSample (x[i]);
    }
    for (auto& f : cutFilters)
        f.snapToZero();
}
