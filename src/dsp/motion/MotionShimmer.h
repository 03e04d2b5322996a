#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/blocks/GlidingValue.h"

// Two-line stereo chorus: each side reads its own line 12 ms +/- depth behind the input,
// swept by a 0.6 Hz sine, the right side a quarter cycle ahead of the left. No feedback.
// The sweep is its own: the framework's chorus moves both sides with one phase and feeds back.
class MotionShimmer final
{
public:
    MotionShimmer() = default;

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;

    void setDepth (float percent) noexcept; // 0..100 gives 0..10 ms of sweep
    void setMix (float percent) noexcept;   // 0..100, gliding over 20 ms
    // The same at once, for a chain that takes over the blend meanwhile.
    void setMixAtOnce (float percent) noexcept
    {
        setMix (percent);
        mix.reset();
    }

    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

private:
    double sampleRate = 44100.0;
    bool prepared = false;
    GlidingValue mix;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> lines;
    float phaseLeft = 0.0f, phaseRight = 0.0f;
    float lfoIncrement = 0.0f;
    float depthMs = 5.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionShimmer)
};
