#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/blocks/GlidingValue.h"

// Two-line stereo chorus: each side reads its own line 12 ms +/- depth behind the input,
// swept by a 0.6 Hz sine, the right side a quarter cycle ahead of the left. No feedback.
// The sweep is its own: the framework's chorus moves both sides with one phase and feeds back.
// The dry share is read from the same lines at the centre delay, so the whole voice is held
// getLatencySamples() late at any mix, a delay a host can be told.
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

    // The centre delay in whole samples, at which the dry share is heard.
    int getLatencySamples() const noexcept { return latencySamples; }
    // Samples from a reset until the farthest a tap may sweep holds the voice: only then is the
    // wet voice whole on both sides.
    int getWarmUpSamples() const noexcept { return warmUpSamples; }
    // How long the wet voice runs on past the delayed dry voice: the sweep's reach past the centre.
    static constexpr double ringSeconds = 0.011;

private:
    double sampleRate = 44100.0;
    bool prepared = false;
    GlidingValue mix;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> lines;
    float phaseLeft = 0.0f, phaseRight = 0.0f;
    float lfoIncrement = 0.0f;
    float depthMs = 5.0f;
    int latencySamples = 0;
    int warmUpSamples = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionShimmer)
};
