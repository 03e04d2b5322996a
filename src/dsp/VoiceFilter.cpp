/*
 * Colours a voice by running each of the first two channels through a high-pass, a low-pass (each
 * optionally run twice for a steeper slope), a presence peak and an optional tanh drive, then
 * crossfading with the dry input by a gliding mix. The preset and intensity setters store
 * parameters and call updateFilters, which rewrites three coefficient sets in place; every
 * channel's filters point at those shared sets, so one update reaches all of them. prepare sets
 * the rate and clears the filter state; process does nothing while disabled or bypassed.
 */
#include "dsp/VoiceFilter.h"

#include "dsp/DspUtils.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float butterworthQ = 0.70710678f;
} // namespace

VoiceFilter::VoiceFilter()
{
    // Identity sections (b0 = a0 = 1, all else 0) pass the signal unchanged until updateFilters
    // designs the real ones.
    highPassCoefficients = new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    lowPassCoefficients = new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    peakCoefficients = new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);

    for (auto& channel : filters)
    {
        // Both high-pass stages and both low-pass stages of each channel share one coefficient
        // object, which is why updateFilters assigns through the pointers rather than replacing
        // them.
        channel[highPass1].coefficients = highPassCoefficients;
        channel[highPass2].coefficients = highPassCoefficients;
        channel[lowPass1].coefficients = lowPassCoefficients;
        channel[lowPass2].coefficients = lowPassCoefficients;
        channel[peak].coefficients = peakCoefficients;
    }

    updateFilters();
    reset(); // sizes each filter's state now, not on its first sample
}

void VoiceFilter::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : 44100.0;
    mix.prepare (sampleRate);
    updateFilters();
    reset();
}

void VoiceFilter::reset() noexcept
{
    for (auto& channel : filters)
        for (auto& filter : channel)
            filter.reset();
    mix.reset();
}

void VoiceFilter::setMix (float percent) noexcept
{
    if (std::isnan (percent))
        return;
    mix.setTarget (std::clamp (percent, 0.0f, 100.0f) / 100.0f);
}

void VoiceFilter::setIntensity (float percent) noexcept
{
    // A NaN would reach the coefficients and poison the filter states for good.
    if (std::isnan (percent))
        return;
    // Percent maps to a 0..2 scale on the preset's peak gain in dB: the telephone preset's 14 dB
    // at 75 % becomes 1.5 × 14 = 21 dB.
    const float newIntensity = std::clamp (percent, 0.0f, 100.0f) / 50.0f;
    const float newPeakDb = newIntensity * basePeakDb;
    intensity = newIntensity;
    // The intensity is kept even when the peak gain does not change, so a later preset still
    // applies it; only the redesign is skipped.
    if (juce::approximatelyEqual (newPeakDb, appliedPeakDb))
        return;
    appliedPeakDb = newPeakDb;
    updateFilters();
}

void VoiceFilter::loadTelephonePreset() noexcept
{
    loadPreset (true, 500.0f, 5500.0f, 0.0f, 2445.0f, 14.0f, 1.4f);
}

void VoiceFilter::loadMegaphonePreset() noexcept
{
    loadPreset (false, 500.0f, 3000.0f, 5.0f, 1800.0f, 4.5f, 1.5f);
}

void VoiceFilter::loadPreset (bool doubled, float highPass, float lowPass, float driveAmount, float peakFrequency,
                              float peakGainDb, float q) noexcept
{
    doubleSlopes = doubled;
    highPassHz = highPass;
    lowPassHz = lowPass;
    drive = driveAmount;
    peakHz = peakFrequency;
    basePeakDb = peakGainDb;
    appliedPeakDb = intensity * basePeakDb;
    peakQ = q;
    updateFilters();
}

void VoiceFilter::updateFilters() noexcept
{
    // Second-order sections from the bilinear transform with pre-warping (the Audio EQ
    // Cookbook forms), so each corner and the peak land on their given frequencies.
    using Maker = juce::dsp::IIR::ArrayCoefficients<float>;
    *highPassCoefficients =
        Maker::makeHighPass (sampleRate, dsp::safeFilterFrequency (highPassHz, sampleRate), butterworthQ);
    *lowPassCoefficients =
        Maker::makeLowPass (sampleRate, dsp::safeFilterFrequency (lowPassHz, sampleRate), butterworthQ);

    // A gain of exactly 0 would divide by zero in the peak design; -100 dB is silence enough.
    const float gain = std::max (dsp::dbToGain (appliedPeakDb), 1.0e-5f);
    *peakCoefficients = Maker::makePeakFilter (sampleRate, dsp::safeFilterFrequency (peakHz, sampleRate),
                                               std::max (peakQ, 0.01f), gain);

    // Dividing by tanh(drive) makes a full-scale input of 1 come out at exactly 1, so the drive
    // shapes the signal without changing its peak level.
    driveNorm = drive > 0.0f ? std::tanh (drive) : 1.0f;
}

float VoiceFilter::applyDrive (float x) const noexcept
{
    return drive <= 0.0f ? x : std::tanh (drive * x) / driveNorm;
}

void VoiceFilter::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (!enabled || context.isBypassed)
        return;

    auto& block = context.getOutputBlock();
    const auto numSamples = block.getNumSamples();
    const auto numChannels = std::min<size_t> (block.getNumChannels(), 2);
    // Taken once before the loop so advanceTo has a ramp even with no channels; each channel then
    // starts a fresh ramp, so both channels see the same mix values.
    auto ramp = mix.ramp();
    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        auto& f = filters[ch];
        auto* data = block.getChannelPointer (ch);
        ramp = mix.ramp();
        for (size_t i = 0; i < numSamples; ++i)
        {
            const float x = data[i];
            float y = f[highPass1].processSample (x);
            if (doubleSlopes)
                y = f[highPass2].processSample (y);
            y = f[lowPass1].processSample (y);
            if (doubleSlopes)
                y = f[lowPass2].processSample (y);
            y = f[peak].processSample (y);
            y = applyDrive (y);
            const float m = ramp.getNextValue();
            data[i] = (1.0f - m) * x + m * y;
        }
    }
    mix.advanceTo (ramp);
    mix.markRunning();
}
