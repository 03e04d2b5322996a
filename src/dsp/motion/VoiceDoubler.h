#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

#include "dsp/blocks/GlidingValue.h"
#include "dsp/pitch/PitchShifter.h"

// Layers two or three slightly detuned copies of the voice ("Twin Voice", "Wild Motion"),
// optionally all drifting together on a slow 0.25 Hz wobble, and blends them with the dry voice.
// The copies hold the voice at one fixed delay and the dry voice is delayed to match, so the
// doubler delays the whole voice by getLatencySamples() at any mix.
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
    // The same at once, for a chain that takes over the blend meanwhile.
    void setMixAtOnce (float percent) noexcept
    {
        setMix (percent);
        mix.reset();
    }
    void updateDetunes() noexcept;

    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    int getLatencySamples() const noexcept { return voices[0].getLatencySamples(); }
    // How long the copies run on past the delayed dry voice: a grain, and a splice's reach.
    double getRingSeconds() const noexcept { return 1.25 * voices[0].getGrainSamples() / sampleRate; }

private:
    void processChunk (const juce::dsp::AudioBlock<float>& block, int start, int numSamples) noexcept;
    float wobbleCentsAt (int64_t sample) const noexcept;

    // The wobble sets the copies' pitch at every lfoStep samples of the stream, on a grid that
    // does not move with the host's blocks.
    static constexpr int lfoStep = 32;
    // The widest detune the copies reach (Wild Motion at full intensity, wobble included).
    static constexpr float widestDetuneCents = 50.0f;

    std::array<PitchShifter, 3> voices;
    int voiceCount = 2;
    std::array<float, 3> baseDetuneCents{7.0f, -7.0f, 0.0f};
    std::array<float, 3> detuneCents{7.0f, -7.0f, 0.0f};
    float intensityScale = 1.0f;
    bool lfoEnabled = false;
    int64_t samplesDone = 0;
    float lfoDepthCents = 8.0f;
    double sampleRate = 44100.0;
    GlidingValue mix;
    juce::AudioBuffer<float> workBuffer;
    juce::AudioBuffer<float> sumBuffer;
    // The dry voice, delayed as the copies are.
    juce::AudioBuffer<float> dryLine;
    int dryPosition = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceDoubler)
};
