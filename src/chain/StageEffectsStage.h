#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>

#include "chain/ParameterReader.h"
#include "chain/SwitchFade.h"
#include "chain/TailGate.h"
#include "dsp/blocks/GlidingValue.h"
#include "dsp/space/ModulatedReverb.h"
#include "dsp/pitch/PitchShifter.h"
#include "dsp/pitch/PitchStereo.h"
#include "dsp/filters/VoiceFilter.h"

// The eight Stage effects, in order: megaphone, telephone, super reverb, pitch stereo,
// chipmunk, male to female, female to male and spooky. Each is a switch and an amount.
class StageEffectsStage final
{
public:
    explicit StageEffectsStage (const ParameterReader& params);

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset();
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // How long the output rings once the voice stops, from the current settings: the super
    // reverb and the spooky reverb, each while on at an amount above 0 until it has fallen fallDb,
    // and the grains the pitch effects that are on lay down past their delayed voice. Any thread.
    double getTailSeconds (double fallDb = 60.0) const noexcept;
    // The delay of the pitch effects that are on (each holds the whole voice at its own delay,
    // in series), 0 while all are off. Any thread.
    int getLatencySamples() const noexcept { return latency.load (std::memory_order_relaxed); }

    // Whether a block with every effect off and at rest may skip to what runs on through
    // silence (on by default); off, every block takes the full path, to compare the two.
    void setRestAllowed (bool allowed) noexcept { restAllowed = allowed; }
    // The last block took the resting path.
    bool restedLastBlock() const noexcept { return rested; }

private:
    bool restWhileOff (juce::AudioBuffer<float>& buffer) noexcept;
    void updateLatency() noexcept;
    void updateLatency (bool chipmunkOn, bool maleToFemaleOn, bool femaleToMaleOn, bool spookyOn) noexcept;
    void processSpooky (juce::AudioBuffer<float>& buffer, bool on, float amount) noexcept;
    void runShifter (PitchShifter& shifter, chain::SwitchFade& fade, juce::AudioBuffer<float>& buffer, float semitones,
                     bool on, float amount) noexcept;

    static constexpr float chipmunkSemitones = 8.0f;
    static constexpr float maleToFemaleSemitones = 5.0f;
    static constexpr float femaleToMaleSemitones = -5.0f;
    static constexpr float spookySemitones = -6.0f;

    const ParameterReader& params;
    VoiceFilter megaphone, telephone;
    ModulatedReverb superReverb;
    PitchStereo pitchStereo;
    PitchShifter chipmunkShifter, spookyShifter;
    ModulatedReverb spookyReverb;
    PitchShifter maleToFemaleShifter, femaleToMaleShifter;
    juce::AudioBuffer<float> superReverbSend, spookyCopy, spookySend, dryScratch;

    // Every switch fades; a shifter switched on starts clean and is heard once its first grain is out.
    chain::SwitchFade megaphoneFade, telephoneFade, superReverbFade, pitchStereoFade, chipmunkFade, maleToFemaleFade,
        femaleToMaleFade, spookyFade, spookySendFade;
    chain::TailGate superReverbGate, spookyReverbGate;
    // The super reverb's return and the spooky share glide to a new amount.
    GlidingValue superReverbAmount, spookyAmount;
    // The voice under spooky's share, delayed as its shifted copy is.
    chain::BlockDelay spookyDryDelay;
    juce::AudioBuffer<float> spookyDry;
    double sampleRate = 44100.0;
    std::atomic<int> latency{0};
    bool restAllowed = true;
    bool rested = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageEffectsStage)
};
