#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// A gain or mix that glides to a new setting over a short linear ramp instead of jumping at a
// block boundary. The first setting after prepare or reset is taken at once, so a freshly
// prepared module starts at its settings rather than fading in from the defaults.
class GlidingValue final
{
public:
    explicit GlidingValue (float initial = 0.0f) noexcept { value.setCurrentAndTargetValue (initial); }

    void prepare (double sampleRate, double rampSeconds = 0.02) noexcept
    {
        value.reset (sampleRate > 0.0 ? sampleRate : 44100.0, rampSeconds);
        reset();
    }

    void reset() noexcept
    {
        value.setCurrentAndTargetValue (value.getTargetValue());
        settled = true;
    }

    void setTarget (float newTarget) noexcept
    {
        if (settled)
            value.setCurrentAndTargetValue (newTarget);
        else
            value.setTargetValue (newTarget);
    }

    // Called once a block has run: from then on a new setting glides.
    void markRunning() noexcept { settled = false; }

    float getTarget() const noexcept { return value.getTargetValue(); }
    bool isGliding() const noexcept { return value.isSmoothing(); }

    // The ramp itself, copied per channel so every channel of a block sees the same values.
    class Ramp final : public juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>
    {
    public:
        // Samples until the ramp stands at its target; 0 once it does.
        int samplesLeft() const noexcept { return this->countdown; }
    };
    const Ramp& ramp() const noexcept { return value; }
    void advanceTo (const Ramp& channelRamp) noexcept { value = channelRamp; }

    // Multiplies every channel of the block by the value, gliding where a ramp runs; a steady
    // unity gain costs nothing.
    void applyGain (const juce::dsp::AudioBlock<float>& block) noexcept
    {
        markRunning();
        if (!value.isSmoothing())
        {
            if (value.getTargetValue() != 1.0f)
                block.multiplyBy (value.getTargetValue());
            return;
        }

        auto channelRamp = value;
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        {
            channelRamp = value;
            auto* data = block.getChannelPointer (ch);
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                data[i] *= channelRamp.getNextValue();
        }
        if (block.getNumChannels() > 0)
            value = channelRamp;
        else
            value.skip ((int)block.getNumSamples());
    }

private:
    Ramp value;
    bool settled = true;
};
