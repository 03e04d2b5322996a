#pragma once

#include "dsp/Ducker.h"
#include "dsp/InstrumentEqualizer.h"
#include "dsp/InstrumentPreamp.h"
#include "dsp/InstrumentReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The standalone instrument path: preamp, ducking under the voice, seven-band category EQ and the
// instrument reverb, added under the voice with a reverb mix and a volume.
class InstrumentChain final
{
public:
    InstrumentChain();

    // Sizes the reverb scratch buffer and prepares every stage; the ducker is fixed at 65 %.
    void prepare (double sampleRate, int blockSize);
    void reset();

    // Processes the instrument in place and adds it to the first two channels of the output.
    // Works over the block's own length: the smallest sample count of the three buffers, so a
    // prepared-size instrument scratch buffer may be passed with a shorter host block.
    void process (const juce::AudioBuffer<float>& voice, juce::AudioBuffer<float>& instrument,
                  juce::AudioBuffer<float>& output);

    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    void setEqActive (bool shouldBeActive) noexcept { eqActive = shouldBeActive; }
    void setPreampActive (bool shouldBeActive) noexcept { preampActive = shouldBeActive; }
    void setEqCategory (int index); // clamped to the category table
    void applyEqCategory();
    void setBandGain (int band, float db); // bands 0..6
    void setReverbMix (float percent);     // 0..100
    void setVolumeDb (float db);           // -100 dB and below is silence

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
    float reverbMix = 0.0f;
    float volumeGain = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentChain)
};
