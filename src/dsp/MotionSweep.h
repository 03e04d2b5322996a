#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// Six-stage phaser: first-order all-passes share one coefficient swept 300..3000 Hz by a
// 0.3 Hz sine, with feedback of the last output; the dry blend makes the moving notches.
class MotionSweep final
{
public:
    MotionSweep() = default;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    void setFeedback (float percent) noexcept; // 0..100 gives feedback 0..0.9 (0.9 from 90 up)
    void setMix (float percent) noexcept;      // 0..100

    void process (juce::AudioBuffer<float>& buffer) noexcept;

private:
    static constexpr int numStages = 6;

    float feedback = 0.5f;
    std::array<float, numStages> statesLeft{}, statesRight{};
    float lastLeft = 0.0f, lastRight = 0.0f;
    double sampleRate = 44100.0;
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;
    float mix = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionSweep)
};
