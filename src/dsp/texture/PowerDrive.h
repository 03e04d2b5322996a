#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/blocks/GlidingValue.h"

// Asymmetric tanh waveshaper of the Texture drive voicings. Each half-wave has its own
// drive and is normalised by tanh(drive), so a full-scale sample stays at full scale.
class PowerDrive final
{
public:
    PowerDrive() noexcept { updateDrives(); }

    // Voicings in table order: 0 "Amber Drive", 1 "Analog Tape", 2 "Grit Amp", 3 "Warm Body".
    // Anything outside 0..3 falls back to "Amber Drive".
    void setType (int voicing) noexcept;
    // Once a block has run, a new voicing or intensity glides the drives over 20 ms rather than
    // bending the curve at once, which would click.
    void setIntensity (float percent) noexcept; // 0..100, 50 = the voicing's own drive
    void setMix (float percent) noexcept;       // 0..100 wet share, gliding over 20 ms
    void updateDrives() noexcept;

    // The shaper is stateless; only the glides need the rate.
    void prepare (const juce::dsp::ProcessSpec& processSpec) noexcept
    {
        mix.prepare (processSpec.sampleRate);
        positiveGlide.reset (processSpec.sampleRate > 0.0 ? processSpec.sampleRate : 44100.0, 0.02);
        negativeGlide.reset (processSpec.sampleRate > 0.0 ? processSpec.sampleRate : 44100.0, 0.02);
        reset();
    }
    void reset() noexcept
    {
        mix.reset();
        positiveGlide.setCurrentAndTargetValue (positiveDrive);
        negativeGlide.setCurrentAndTargetValue (negativeDrive);
        running = false;
    }

    float shape (float x) const noexcept;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    float getMix() const noexcept { return mix.getTarget(); }

private:
    void shapeRun (const float* x, float* shaped, size_t numSamples) const noexcept;
    // shapeRun with the drives of a glide, one pair per sample, and their normalisations.
    static void shapeRunGliding (const float* x, float* shaped, size_t numSamples, const float* positive,
                                 const float* negative, const float* positiveNorms,
                                 const float* negativeNorms) noexcept;

    GlidingValue mix;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> positiveGlide{2.0f}, negativeGlide{1.7f};
    bool running = false;
    float intensityScale = 1.0f;
    float positiveBase = 2.0f, negativeBase = 1.7f;
    float positiveDrive = 2.0f, negativeDrive = 1.7f;
    // tanh of the drives, cached so a sample costs one tanh rather than two.
    float positiveNorm = 0.0f, negativeNorm = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerDrive)
};
