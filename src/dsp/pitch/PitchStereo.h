#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/blocks/GlidingValue.h"

// Widens the image by blending a slowly modulated delayed copy (7 ms +/- depth, 0.3 Hz)
// into the right channel only; the left stays dry, so the two sides decorrelate.
class PitchStereo final
{
public:
    PitchStereo() = default;

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;

    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    void setMix (float percent) noexcept;   // 0..100, gliding over 20 ms
    void setDepth (float percent) noexcept; // 0..100 gives 0..6 ms of modulation

    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    int getDelayLineLength() const noexcept { return prepared ? delayLine.getMaximumDelayInSamples() + 1 : 0; }

private:
    double sampleRate = 44100.0;
    bool enabled = false;
    bool prepared = false;
    GlidingValue mix{1.0f};
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> delayLine;
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;
    float depthMs = 3.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchStereo)
};
