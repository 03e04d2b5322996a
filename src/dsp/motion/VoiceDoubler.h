#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

#include "dsp/blocks/GlidingValue.h"
#include "dsp/pitch/PitchShifter.h"

// Layers two or three slightly detuned copies of the voice ("Twin Voice", "Wild Motion"),
// optionally all drifting together on a slow 0.25 Hz wobble, and blends them with the dry voice.
class VoiceDoubler final
{
public:
    // Longest stretch the work buffers hold; longer blocks are processed in pieces.
    static constexpr int maxChunk = 8192;

    VoiceDoubler() = default;

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;

    // Two voices at +7 / -7 cents, no wobble.
    void configureTwinVoice() noexcept;
    // Three voices at +15 / -15 / 0 cents with the common wobble.
    void configureWildMotion() noexcept;

    void setIntensity (float percent) noexcept; // 0..100, 50 = the configured detunes
    void setMix (float percent) noexcept;       // 0..100, gliding over 20 ms
    void updateDetunes() noexcept;

    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    int getVoiceCount() const noexcept { return voiceCount; }
    float getDetuneCents (int voice) const noexcept { return detuneCents[static_cast<size_t> (voice)]; }
    float getLfoDepthCents() const noexcept { return lfoDepthCents; }

private:
    void processChunk (const juce::dsp::AudioBlock<float>& block, int start, int numSamples) noexcept;

    std::array<PitchShifter, 3> voices;
    int voiceCount = 2;
    std::array<float, 3> baseDetuneCents{7.0f, -7.0f, 0.0f};
    std::array<float, 3> detuneCents{7.0f, -7.0f, 0.0f};
    float intensityScale = 1.0f;
    bool lfoEnabled = false;
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;
    float lfoDepthCents = 8.0f;
    double sampleRate = 44100.0;
    GlidingValue mix;
    // A mix rising from rest waits this many samples more, while the voices, started clean,
    // fill with the live voice; resting: the voices stood still at mix 0.
    int warmUpRemaining = 0;
    bool resting = false;
    juce::AudioBuffer<float> workBuffer;
    juce::AudioBuffer<float> sumBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceDoubler)
};
