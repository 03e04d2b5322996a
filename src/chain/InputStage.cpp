/*
 * Cleans both input channels of non-finite and out-of-range samples; when routing is asked for, it
 * copies the pair into the instrument buffer and routes voice and instrument each by its own
 * setting. It then applies the gliding input gain and stores the block's peak for the meter.
 * prepare must run first, because it sizes the instrument buffer to the largest block and readies
 * the gain for the sample rate.
 */
#include "chain/InputStage.h"

#include "chain/BlockTools.h"
#include "dsp/blocks/PeakLevels.h"
#include "dsp/dynamics/OutputLimiter.h"

#include <algorithm>
#include <cmath>
#include <limits>

InputStage::InputStage (const ParameterReader& p, const std::atomic<int>& voiceSource,
                        const std::atomic<int>& instrumentInput)
    : params (p), inputSource (voiceSource), instrumentSource (instrumentInput)
{
}

void InputStage::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    instrument.setSize (2, static_cast<int> (processSpec.maximumBlockSize), false, false, true);
    gain.prepare (processSpec.sampleRate);
}

void InputStage::reset() noexcept
{
    instrument.clear();
    gain.reset();
}

// Routes one stereo pair in place: 0 puts the left channel on both sides, 1 the right, and 2 their
// average (left 0.4 and right 0.2 give 0.3 on both). 3 gives silence, and any other value leaves
// the pair untouched.
static void routePair (float* left, float* right, int numSamples, int source) noexcept
{
    switch (source)
    {
    case 0:
        juce::FloatVectorOperations::copy (right, left, numSamples);
        break;
    case 1:
        juce::FloatVectorOperations::copy (left, right, numSamples);
        break;
    case 2:
        juce::FloatVectorOperations::add (left, right, numSamples);
        juce::FloatVectorOperations::multiply (left, 0.5f, numSamples);
        juce::FloatVectorOperations::copy (right, left, numSamples);
        break;
    case 3:
        juce::FloatVectorOperations::clear (left, numSamples);
        juce::FloatVectorOperations::clear (right, numSamples);
        break;
    default:
        break;
    }
}

float InputStage::holdToRange (float* data, int numSamples) noexcept
{
    // The peak finds a bad sample (a NaN counts as larger than any number), so a clean block
    // costs one pass.
    const float peak = dsp::peakMagnitude (data, numSamples);
    // A NaN peak fails this test too, so any bad sample falls through to the repair pass.
    if (peak <= maxInput)
        return peak;
    for (int i = 0; i < numSamples; ++i)
        data[i] = std::isfinite (data[i]) ? std::clamp (data[i], -maxInput, maxInput) : 0.0f;
    return dsp::peakMagnitude (data, numSamples);
}

void InputStage::process (juce::AudioBuffer<float>& buffer, bool routeInputs) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const float gainDb = params.get (ParamIndex::globalInputGainDb);

    // One bad or absurd sample from a device or host would poison every filter and reverb state
    // for good. The peaks are the meter's too while nothing below changes the block.
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        peak = std::max (peak, holdToRange (buffer.getWritePointer (ch), numSamples));

    if (routeInputs)
    {
        // The copy is taken before routing rewrites the voice pair, so both routings start from
        // the same cleaned input; numSamples must not exceed the prepared size.
        auto routed = chain::blockView (instrument, numSamples);
        for (int ch = 0; ch < 2; ++ch)
            routed.copyFrom (ch, 0, buffer, ch, 0, numSamples);

        routePair (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples, inputSource.load());
        routePair (routed.getWritePointer (0), routed.getWritePointer (1), numSamples, instrumentSource.load());
    }

    gain.setTarget (dsp::dbToGain (gainDb));
    // With no routing and the gain resting at exactly 1, the block is still as it was when
    // measured, so the first peak is reused instead of a second scan.
    const bool unchanged = !routeInputs && !gain.isGliding() && gain.getTarget() == 1.0f;
    gain.applyGain (juce::dsp::AudioBlock<float> (buffer));
    peakLevel.store (unchanged ? peak : getPeakMagnitude (buffer), std::memory_order_relaxed);
}
