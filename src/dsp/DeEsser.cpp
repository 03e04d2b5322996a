/*
 * A de-esser. A band-pass detector follows the sibilant band of all channels mixed together. Once
 * every updateInterval samples, a target reduction is derived from that level and the amount. The
 * reduction glides toward the target sample by sample, and the peak filters on the first two
 * channels are redrawn with it at each interval. Listen mode instead outputs the watched band
 * through narrower band-passes. process splits each block into stretches that end at these
 * redraws.
 */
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
    // Each filter gets its own coefficient object, so the cut, listen and detector filters can be
    // redrawn independently.
    detectorFilter.coefficients = makeBiquadStorage();
    for (auto& f : cutFilters)
        f.coefficients = makeBiquadStorage();
    for (auto& f : listenFilters)
        f.coefficients = makeBiquadStorage();

    // Sizes the filters' state for the second-order sections.
    reset();
}

void DeEsser::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    // A rate that is NaN, zero or negative falls back to 44.1 kHz.
    sampleRate = (std::isfinite (processSpec.sampleRate) && processSpec.sampleRate > 0.0) ? processSpec.sampleRate : 44100.0;
    cutCoefficient = dsp::smoothingCoefficient (cutTimeConstantSeconds, sampleRate);
    releaseCoefficient = dsp::smoothingCoefficient (detectorReleaseSeconds, sampleRate);
    // The interval is at least one sample, so samplesToUpdate always reaches zero and the loop in
    // process advances even at very low rates.
    updateInterval = std::max (static_cast<int> (std::lround (cutUpdateSeconds * sampleRate)), 1);
    updateDetectorFilter();
    // The cut starts flat, at 0 dB of reduction.
    updateCutFilter (0.0f);
    updateListenFilters();
    reset();
}

void DeEsser::reset() noexcept
{
    reductionDb = 0.0f;
    targetDb = 0.0f;
    envelope = 0.0f;
    // The first redraw comes a full interval after a reset.
    samplesToUpdate = updateInterval;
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
    // Only the detector and listen filters are redrawn here. The cut picks up the new frequency at
    // its next redraw.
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
    // Q 4 is narrower than the detector's Q 2. Both channels receive a copy of the same
    // coefficients.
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

void DeEsser::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (context.isBypassed)
        return;

    auto block = context.getOutputBlock();
    const int numChannels = static_cast<int> (block.getNumChannels());
    const int numSamples = static_cast<int> (block.getNumSamples());
    // The detector mixes every channel, but only the first two are filtered.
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
        // Flushes tiny filter state values to zero after each block, so that no denormals build
        // up.
        for (auto& f : listenFilters)
            f.snapToZero();
        return;
    }

    // Each stretch runs up to the next redraw of the cut filter, wherever the block ends.
    for (int start = 0; start < numSamples;)
    {
        // Example: with updateInterval 48, samplesToUpdate 10 and a 64-sample block, the stretches
        // are 10 and 48 samples, each followed by a redraw, then 6 samples, which leaves 42 to the
        // next redraw.
        const int length = std::min (samplesToUpdate, numSamples - start);
        // Detection runs before the cut on the same stretch, so it reads this stretch's input
        // before the cut is applied.
        detect (block, start, length);

        for (int ch = 0; ch < filtered; ++ch)
        {
            auto* x = block.getChannelPointer (static_cast<size_t> (ch)) + start;
            for (int i = 0; i < length; ++i)
                x[i] = cutFilters[ch].processSample (x[i]);
        }

        start += length;
        samplesToUpdate -= length;
        if (samplesToUpdate == 0)
        {
            samplesToUpdate = updateInterval;
            const float levelDb = dsp::gainToDb (envelope);
            // Example: amount 50 gives a threshold of -21 dB and a cap of 7 dB. A level of -11 dB
            // asks for 10 × 0.6 = 6 dB, while -5 dB asks for 9.6 dB, which is capped at 7. Amount
            // 100 gives -30 dB and a 14 dB cap.
            const float thresholdDb = -12.0f - 0.18f * amount;
            const float over = (levelDb - thresholdDb) * 0.6f;
            const float most = 0.14f * amount;
            targetDb = levelDb > thresholdDb ? std::min (over, most) : 0.0f;
            // The filter is drawn with the smoothed reductionDb, not the new target, which detect
            // then approaches during the next stretch.
            updateCutFilter (reductionDb);
        }
    }

    detectorFilter.snapToZero();
    for (auto& f : cutFilters)
        f.snapToZero();
}

void DeEsser::detect (juce::dsp::AudioBlock<float>& block, int start, int length) noexcept
{
    const int numChannels = static_cast<int> (block.getNumChannels());
    if (numChannels == 0)
        return;

    // The channels are averaged rather than summed, so the detected level does not grow with the
    // channel count.
    const float scale = 1.0f / static_cast<float> (numChannels);
    const float follow = 1.0f - cutCoefficient;
    for (int i = start; i < start + length; ++i)
    {
        float mono = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            mono += block.getSample (ch, i);

        const float band = std::abs (detectorFilter.processSample (mono * scale));
        // The attack is instant: the envelope jumps up to the band level, and otherwise decays by
        // releaseCoefficient each sample.
        envelope = std::max (band, envelope * releaseCoefficient);
        // A one-pole glide: each sample closes a (1 - cutCoefficient) share of the gap to the
        // target.
        reductionDb += (targetDb - reductionDb) * follow;
    }
}
