#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/blocks/FilterRun.h"
#include "dsp/blocks/GlidingValue.h"

#include <array>

// Band-limiting voice colour for the telephone and megaphone sounds: high-pass, low-pass
// (each optionally doubled for steeper slopes), a presence peak and an optional tanh drive,
// blended with the dry voice. Works on the first two channels; further channels pass.
class VoiceFilter final
{
public:
    VoiceFilter();

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;

    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    // Wet share in percent, 0..100; a change glides over 20 ms.
    void setMix (float percent) noexcept;
    // 0..100; 50 applies the preset's peak gain, 100 twice it (in dB).
    void setIntensity (float percent) noexcept;

    // The presets also apply their peak gain at the current intensity (1 until set), so a
    // filter that is never given an intensity still sounds its preset's presence peak.
    void loadTelephonePreset() noexcept;
    void loadMegaphonePreset() noexcept;

    void updateFilters() noexcept;
    float applyDrive (float x) const noexcept;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    bool isEnabled() const noexcept { return enabled; }

private:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    enum Stage
    {
        highPass1,
        highPass2,
        lowPass1,
        lowPass2,
        peak,
        numStages
    };

    void loadPreset (bool doubled, float highPass, float lowPass, float driveAmount, float peakFrequency,
                     float peakGainDb, float q) noexcept;

    double sampleRate = 44100.0;
    bool enabled = false;
    GlidingValue mix{1.0f};
    float intensity = 1.0f;
    bool doubleSlopes = false;
    float highPassHz = 500.0f;
    float lowPassHz = 3000.0f;
    float drive = 3.0f;
    float peakHz = 2445.0f;
    float basePeakDb = 0.0f;
    float appliedPeakDb = 0.0f;
    float peakQ = 2.0f;
    float driveNorm = 1.0f;

    // Both high-pass stages share one set of coefficients, as do both low-pass stages; the sets
    // are rewritten in place, so a change on the audio thread allocates nothing.
    Coefficients highPassCoefficients{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    Coefficients lowPassCoefficients{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    Coefficients peakCoefficients{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    std::array<std::array<::dsp::BiquadRun, numStages>, 2> filters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceFilter)
};
