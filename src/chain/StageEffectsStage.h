#pragma once

#include <juce_dsp/juce_dsp.h>

#include "chain/ParameterReader.h"
#include "dsp/ModulatedReverb.h"
#include "dsp/PitchShifter.h"
#include "dsp/PitchStereo.h"
#include "dsp/VoiceFilter.h"

// The eight Stage effects, in order: megaphone, telephone, super reverb, pitch stereo,
// chipmunk, male to female, female to male and spooky. Each is a switch and an amount.
class StageEffectsStage final
{
public:
    explicit StageEffectsStage (const ParameterReader& params);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();
    void process (juce::AudioBuffer<float>& buffer) noexcept;

private:
    void processSpooky (juce::AudioBuffer<float>& buffer, bool on, float amount) noexcept;

    const ParameterReader& params;
    VoiceFilter megaphone, telephone;
    ModulatedReverb superReverb;
    PitchStereo pitchStereo;
    PitchShifter chipmunkShifter, spookyShifter;
    ModulatedReverb spookyReverb;
    PitchShifter maleToFemaleShifter, femaleToMaleShifter;
    juce::AudioBuffer<float> superReverbSend, spookyCopy, spookySend;

    // Shifters held at mix 0 keep old audio; they start clean when switched on again.
    bool chipmunkWasOn = false, maleToFemaleWasOn = false, femaleToMaleWasOn = false, spookyWasOn = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageEffectsStage)
};
