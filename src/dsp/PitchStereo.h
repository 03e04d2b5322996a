#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Widens the image by blending a slowly modulated delayed copy (7 ms +/- depth, 0.3 Hz)
// into the right channel only; the left stays dry, so the two sides decorrelate.
class PitchStereo final
{
public:
    PitchStereo() = default;

    void prepare (double sampleRate);
    void reset() noexcept;

    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    void setMix (float percent) noexcept;   // 0..100
    void setDepth (float percent) noexcept; // 0..100 gives 0..6 ms of modulation

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    int getDelayLineLength() const noexcept { return static_cast<int> (delayLine.size()); }

private:
    double sampleRate = 44100.0;
    bool enabled = false;
    float mix = 1.0f;
    std::vector<float> delayLine;
    int writePosition = 0;
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;
    float depthMs = 3.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchStereo)
};
