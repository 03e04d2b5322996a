#include "dsp/filters/VoiceFilter.h"

#include "dsp/blocks/DspUtils.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace
{
constexpr float butterworthQ = 0.70710678f;
} // namespace

VoiceFilter::VoiceFilter()
{
    updateFilters();
    reset();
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
    const float newIntensity = std::clamp (percent, 0.0f, 100.0f) / 50.0f;
    const float newPeakDb = newIntensity * basePeakDb;
    intensity = newIntensity;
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
    highPassCoefficients =
        Maker::makeHighPass (sampleRate, dsp::safeFilterFrequency (highPassHz, sampleRate), butterworthQ);
    lowPassCoefficients =
        Maker::makeLowPass (sampleRate, dsp::safeFilterFrequency (lowPassHz, sampleRate), butterworthQ);

    // A gain of exactly 0 would divide by zero in the peak design; -100 dB is silence enough.
    const float gain = std::max (dsp::dbToGain (appliedPeakDb), 1.0e-5f);
    peakCoefficients = Maker::makePeakFilter (sampleRate, dsp::safeFilterFrequency (peakHz, sampleRate),
                                              std::max (peakQ, 0.01f), gain);

    driveNorm = drive > 0.0f ? std::tanh (drive) : 1.0f;
}

float VoiceFilter::applyDrive (float x) const noexcept
{
    return drive <= 0.0f ? x : std::tanh (drive * x) / driveNorm;
}

void VoiceFilter::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    if (!enabled || context.isBypassed || block.getNumSamples() == 0)
        return;

    const auto numSamples = block.getNumSamples();
    const auto numChannels = std::min<size_t> (block.getNumChannels(), 2);

    // Coefficients read once per block. Every channel of a block sees the same mix ramp values,
    // so one ramp serves both.
    const ::dsp::BiquadCoefficients highPass (highPassCoefficients), lowPass (lowPassCoefficients),
        presence (peakCoefficients);

    auto run = [&] (auto doubled, auto driven)
    {
        constexpr bool isDoubled = decltype (doubled)::value;
        constexpr bool isDriven = decltype (driven)::value;

        // The cascade, for one channel or for both in one register.
        auto cascade =
            [] (auto& f, const auto& highPassSet, const auto& lowPassSet, const auto& presenceSet, auto x) noexcept
        {
            auto y = f[highPass1].processSample (highPassSet, x);
            if constexpr (isDoubled)
                y = f[highPass2].processSample (highPassSet, y);
            y = f[lowPass1].processSample (lowPassSet, y);
            if constexpr (isDoubled)
                y = f[lowPass2].processSample (lowPassSet, y);
            return f[peak].processSample (presenceSet, y);
        };

        auto step = [&] (std::array<::dsp::BiquadRun, numStages>& f, float m, float x) noexcept
        {
            float y = cascade (f, highPass, lowPass, presence, x);
            if constexpr (isDriven)
                y = applyDrive (y);
            return (1.0f - m) * x + m * y;
        };

        auto* left = block.getChannelPointer (0);
        auto ramp = mix.ramp();

        if (numChannels == 1)
        {
            auto leftState = filters[0];
            for (size_t i = 0; i < numSamples; ++i)
                left[i] = step (leftState, ramp.getNextValue(), left[i]);
            filters[0] = leftState;
        }
        else
        {
            // Stereo: both channels share each filter and mix instruction; the drive works on
            // each channel alone.
            using ::dsp::StereoBiquadCoefficients, ::dsp::StereoBiquadRun, ::dsp::StereoSample;
            auto* right = block.getChannelPointer (1);
            auto& l = filters[0];
            auto& r = filters[1];
            const StereoBiquadCoefficients highPassBoth (highPass), lowPassBoth (lowPass), presenceBoth (presence);
            std::array<StereoBiquadRun, numStages> f{{{l[highPass1], r[highPass1]},
                                                      {l[highPass2], r[highPass2]},
                                                      {l[lowPass1], r[lowPass1]},
                                                      {l[lowPass2], r[lowPass2]},
                                                      {l[peak], r[peak]}}};
            for (size_t i = 0; i < numSamples; ++i)
            {
                const auto x = StereoSample::load (left + i, right + i);
                auto y = cascade (f, highPassBoth, lowPassBoth, presenceBoth, x);
                if constexpr (isDriven)
                    y = StereoSample::of (applyDrive (y.left()), applyDrive (y.right()));
                const float m = ramp.getNextValue();
                const auto mixed = StereoSample::broadcast (1.0f - m) * x + StereoSample::broadcast (m) * y;
                mixed.store (left + i, right + i);
            }
            for (size_t stage = 0; stage < numStages; ++stage)
                f[stage].storeTo (l[stage], r[stage]);
        }

        // Every channel saw the same ramp values; the mix moves on by one block.
        mix.advanceTo (ramp);
    };

    // applyDrive() passes the signal through unchanged exactly when this is false.
    const bool driven = !(drive <= 0.0f);
    if (numChannels == 0)
    {
        // Nothing to filter; the mix still counts as running below.
    }
    else if (doubleSlopes && driven)
        run (std::true_type{}, std::true_type{});
    else if (doubleSlopes)
        run (std::true_type{}, std::false_type{});
    else if (driven)
        run (std::false_type{}, std::true_type{});
    else
        run (std::false_type{}, std::false_type{});

    mix.markRunning();
}
