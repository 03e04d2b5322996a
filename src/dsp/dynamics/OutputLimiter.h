#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// Final safety limiter: a stereo-linked gain that holds the output under -0.3 dBFS,
// followed by a clip just below that ceiling for what the smoothing lets through.
class OutputLimiter final
{
public:
    OutputLimiter() = default;

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;

    // Stereo-linked over the first two channels; a single channel is limited on its own.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    void processStereoSample (float& left, float& right) noexcept;
    void updateCoefficients() noexcept;

    float getEnvelopeDb() const noexcept { return envelopeDb; }
    // The peak magnitude of the last block it limited, taken as it clipped; 0 when it did not run.
    float getOutputPeak() const noexcept { return outputPeak; }
    float getGainDb() const noexcept { return gainDb; }

    // Single-precision 0.96478188, about -0.311 dBFS.
    static constexpr float clipLevel = 0.9647819f;
    static constexpr float ceilingDb = -0.3f;

private:
    double sampleRate = 44100.0;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    // Followers in dB, where the fast attack and the release sound alike at every level; the
    // framework's ballistics filter follows linear level and would change the release.
    float envelopeDb = -100.0f;
    float gainDb = 0.0f;
    float outputPeak = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputLimiter)
};

// Peak magnitude over all channels and samples.
float getPeakMagnitude (const juce::AudioBuffer<float>& buffer) noexcept;
// The same in dB, floored at -100 dB (the meters' silence).
float getPeakLevelDb (const juce::AudioBuffer<float>& buffer) noexcept;
inline float peakToMeterDb (float peak) noexcept { return juce::Decibels::gainToDecibels (peak, -100.0f); }
