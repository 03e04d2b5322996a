#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/blocks/GlidingValue.h"

#include <array>

// Six-stage phaser: first-order all-passes share one coefficient swept 300..3000 Hz by a
// 0.3 Hz sine, with feedback of the last output; the dry blend makes the moving notches.
// The chain is its own: the framework's phaser sweeps on another curve and other stages.
class MotionSweep final
{
public:
    MotionSweep() = default;

    void prepare (const juce::dsp::ProcessSpec& processSpec) noexcept;
    void reset() noexcept;

    void setFeedback (float percent) noexcept; // 0..100 gives feedback 0..0.9 (0.9 from 90 up)
    void setMix (float percent) noexcept;      // 0..100, gliding over 20 ms
    // The same at once, for a chain that takes over the blend meanwhile.
    void setMixAtOnce (float percent) noexcept
    {
        setMix (percent);
        mix.reset();
    }

    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

private:
    static constexpr int numStages = 6;

    float feedback = 0.5f;
    std::array<float, numStages> statesLeft{}, statesRight{};
    float lastLeft = 0.0f, lastRight = 0.0f;
    double sampleRate = 44100.0;
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;
    GlidingValue mix;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionSweep)
};
