#include "dsp/VoiceFilter.h"

#include "dsp/DspUtils.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double butterworthQ = 0.70710678118654752440;
} // namespace

VoiceFilter::VoiceFilter() noexcept
{
    updateFilters();
}

void VoiceFilter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    updateFilters();
    reset();
}

void VoiceFilter::reset() noexcept
{
    for (auto& channel : states)
        for (auto& state : channel)
            state = {};
}

void VoiceFilter::setMix (float percent) noexcept
{
    if (std::isnan (percent))
        return;
    mix = std::clamp (percent, 0.0f, 100.0f) / 100.0f;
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
    const double hp = dsp::safeFilterFrequency (highPassHz, sampleRate);
    const double lp = dsp::safeFilterFrequency (lowPassHz, sampleRate);
    const double pk = dsp::safeFilterFrequency (peakHz, sampleRate);

    {
        const double n = std::tan (pi * hp / sampleRate);
        const double n2 = n * n;
        const double c1 = 1.0 / (1.0 + n / butterworthQ + n2);
        highPassCoefficients = {c1, -2.0 * c1, c1, c1 * 2.0 * (n2 - 1.0), c1 * (1.0 - n / butterworthQ + n2)};
    }
    {
        const double n = 1.0 / std::tan (pi * lp / sampleRate);
        const double n2 = n * n;
        const double c1 = 1.0 / (1.0 + n / butterworthQ + n2);
        lowPassCoefficients = {c1, 2.0 * c1, c1, c1 * 2.0 * (1.0 - n2), c1 * (1.0 - n / butterworthQ + n2)};
    }
    {
        // A gain of exactly 0 would divide by zero below; -100 dB is silence enough.
        const double gain = std::max (static_cast<double> (dsp::dbToGain (appliedPeakDb)), 1.0e-5);
        const double a = std::sqrt (gain);
        const double omega = 2.0 * pi * pk / sampleRate;
        const double alpha = std::sin (omega) / (2.0 * std::max (static_cast<double> (peakQ), 0.01));
        const double c2 = -2.0 * std::cos (omega);
        const double a0 = 1.0 + alpha / a;
        peakCoefficients = {(1.0 + alpha * a) / a0, c2 / a0, (1.0 - alpha * a) / a0, c2 / a0, (1.0 - alpha / a) / a0};
    }

    driveNorm = drive > 0.0f ? std::tanh (drive) : 1.0f;
}

float VoiceFilter::applyDrive (float x) const noexcept
{
    return drive <= 0.0f ? x : std::tanh (drive * x) / driveNorm;
}

void VoiceFilter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (!enabled)
        return;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& s = states[static_cast<size_t> (ch)];
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = data[i];
            float y = s[highPass1].process (highPassCoefficients, x);
            if (doubleSlopes)
                y = s[highPass2].process (highPassCoefficients, y);
            y = s[lowPass1].process (lowPassCoefficients, y);
            if (doubleSlopes)
                y = s[lowPass2].process (lowPassCoefficients, y);
            y = s[peak].process (peakCoefficients, y);
            y = applyDrive (y);
            data[i] = (1.0f - mix) * x + mix * y;
        }
    }
}
