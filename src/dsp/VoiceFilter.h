#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// Band-limiting voice colour for the telephone and megaphone sounds: high-pass, low-pass
// (each optionally doubled for steeper slopes), a presence peak and an optional tanh drive,
// blended with the dry voice. Works on the first two channels; further channels pass.
class VoiceFilter final
{
public:
    VoiceFilter() noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    void setMix (float percent) noexcept;
    // 0..100; 50 applies the preset's peak gain, 100 twice it (in dB).
    void setIntensity (float percent) noexcept;

    // The presets also apply their peak gain at the current intensity (1 until set), so a
    // filter that is never given an intensity still sounds its preset's presence peak.
    void loadTelephonePreset() noexcept;
    void loadMegaphonePreset() noexcept;

    void updateFilters() noexcept;
    float applyDrive (float x) const noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    bool isEnabled() const noexcept { return enabled; }
    float getAppliedPeakDb() const noexcept { return appliedPeakDb; }

private:
    struct Coefficients
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    // Transposed direct form II: two state values per filter and channel.
    struct State
    {
        double z1 = 0.0, z2 = 0.0;

        float process (const Coefficients& c, float x) noexcept
        {
            const double in = x;
            const double y = c.b0 * in + z1;
            z1 = c.b1 * in - c.a1 * y + z2;
            z2 = c.b2 * in - c.a2 * y;
            return static_cast<float> (y);
        }
    };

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
    float mix = 1.0f;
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

    // Both high-pass stages share one set of coefficients, as do both low-pass stages.
    Coefficients highPassCoefficients, lowPassCoefficients, peakCoefficients;
    std::array<std::array<State, numStages>, 2> states{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceFilter)
};
