#pragma once

#include "dsp/dynamics/Ducker.h"
#include "dsp/blocks/GlidingValue.h"
#include "dsp/instrument/InstrumentEqualizer.h"
#include "dsp/instrument/InstrumentPreamp.h"
#include "dsp/instrument/InstrumentReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// The standalone instrument path: preamp, ducking under the voice, seven-band category EQ and the
// instrument reverb, added under the voice with a reverb mix and a volume.
class InstrumentChain final
{
public:
    InstrumentChain();

    // Sizes the reverb scratch buffer and prepares every stage; the ducker is fixed at 65 %.
    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;

    // A send with a sidechain: processes the instrument in place (the context's block), ducked
    // under the voice, and adds it to the first two channels of the output block. Works over the
    // smallest sample count of the three blocks, so a prepared-size instrument scratch block may
    // be passed with a shorter host block.
    void process (const juce::dsp::ProcessContextReplacing<float>& instrument,
                  const juce::dsp::AudioBlock<const float>& voice, const juce::dsp::AudioBlock<float>& output) noexcept;

    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    void setEqActive (bool shouldBeActive) noexcept { eqActive = shouldBeActive; }
    void setPreampActive (bool shouldBeActive) noexcept { preampActive = shouldBeActive; }
    void setEqCategory (int index); // clamped to the category table
    void applyEqCategory();
    void setBandGain (int band, float db);      // bands 0..6
    void setReverbMix (float percent) noexcept; // 0..100, gliding over 20 ms
    void setVolumeDb (float db) noexcept;       // gliding over 20 ms; -100 dB and below is silence

    InstrumentPreamp& getPreamp() noexcept { return preamp; }
    InstrumentReverb& getReverb() noexcept { return reverb; }
    const InstrumentEqualizer& getEqualizer() const noexcept { return equalizer; }
    int getEqCategory() const noexcept { return categoryIndex; }
    bool isEnabled() const noexcept { return enabled; }

private:
    static constexpr float duckingAmountPercent = 65.0f;

    InstrumentPreamp preamp;
    Ducker ducker;
    InstrumentEqualizer equalizer;
    InstrumentReverb reverb;
    juce::AudioBuffer<float> reverbBuffer;
    bool enabled = false;
    bool eqActive = true;
    bool preampActive = true;
    int categoryIndex = 0;
    GlidingValue reverbMix;
    GlidingValue volumeGain{1.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentChain)
};
