#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Two-line stereo chorus: each side reads its own line 12 ms +/- depth behind the input,
// swept by a 0.6 Hz sine, the right side a quarter cycle ahead of the left. No feedback.
class MotionShimmer final
{
public:
    MotionShimmer() = default;

    void prepare (double sampleRate);
    void reset() noexcept;

    void setDepth (float percent) noexcept; // 0..100 gives 0..10 ms of sweep
    void setMix (float percent) noexcept;   // 0..100

    void process (juce::AudioBuffer<float>& buffer) noexcept;

private:
    float readTap (const std::vector<float>& line, int writePosition, float delayMs) const noexcept;

    double sampleRate = 44100.0;
    float mix = 0.0f;
    std::vector<float> bufferLeft, bufferRight;
    int writeLeft = 0, writeRight = 0;
    float phaseLeft = 0.0f, phaseRight = 0.0f;
    float lfoIncrement = 0.0f;
    float depthMs = 5.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionShimmer)
};
