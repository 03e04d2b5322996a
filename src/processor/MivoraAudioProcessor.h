#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <atomic>

#include "dsp/AirExciter.h"
#include "dsp/BusCutFilter.h"
#include "dsp/CharacterEqualizer.h"
#include "dsp/DeEsser.h"
#include "dsp/InstrumentChain.h"
#include "dsp/MotionShimmer.h"
#include "dsp/MotionSweep.h"
#include "dsp/Ducker.h"
#include "dsp/LinearPhaseEqualizer.h"
#include "dsp/ModulatedReverb.h"
#include "dsp/NeuralDenoiser.h"
#include "dsp/NoiseGate.h"
#include "dsp/OutputLimiter.h"
#include "dsp/PitchCorrector.h"
#include "dsp/PitchShifter.h"
#include "dsp/PitchStereo.h"
#include "dsp/PowerDrive.h"
#include "dsp/StereoDelay.h"
#include "dsp/VoiceDoubler.h"
#include "dsp/VoiceFilter.h"
#include "dsp/VocalCompressor.h"
#include "learn/HotkeyLearnEngine.h"
#include "learn/MidiLearnEngine.h"
#include "core/ParamIDs.h"
#include "core/UpdateChecker.h"
#include "soundboard/SoundboardEngine.h"

class MivoraAudioProcessor final : public juce::AudioProcessor
{
public:
    MivoraAudioProcessor();
    ~MivoraAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    bool isStandalone() const noexcept { return wrapperType == wrapperType_Standalone; }

    int computeLatencySamples() const;

    // One-value settings, written on the message thread.
    void setQualityMode (int mode);
    void setInputSource (int source);
    void setInstrumentSource (int source);
    static void saveLaunchMasterPreset (const juce::String& name);
    static juce::String loadLaunchMasterPreset();
    static int loadQualityMode();
    static int loadInputSource();
    static int loadInstrumentSource();

    // Current value of a parameter in natural units, as the audio thread reads it.
    float param (ParamIndex index) const noexcept
    {
        const auto i = static_cast<size_t> (index);
        const float value = rawParams[i]->load (std::memory_order_relaxed);
        // A host or a damaged state can deliver NaN; no stage should ever see it.
        return std::isfinite (value) ? value : defaultValues[i];
    }

    // Declaration order matters: destruction runs in reverse, so the MIDI bindings are
    // saved before the soundboard writes its file.
    juce::AudioProcessorValueTreeState parameters;
    SoundboardEngine soundboard;
    MidiLearnEngine midiLearn;
    HotkeyLearnEngine hotkeys;
    UpdateChecker updateChecker;

    std::atomic<int> qualityMode{0};
    std::atomic<bool> stateInitialised{false};

private:
    // Twice oversampling of the Control dynamics; integer latency off.
    juce::dsp::Oversampling<float> oversampler;

public:
    bool denoiserActive = false;

    // Smallest gain of the last block on each Atmosphere send, 0 to -24 dB.
    float getReverbDuckingDb() const noexcept { return reverbDucker.getDuckingMeterDb(); }
    float getDelayDuckingDb() const noexcept { return delayDucker.getDuckingMeterDb(); }

private:
    void reportLatency();
    static void applyGainDb (juce::AudioBuffer<float>& buffer, float db) noexcept;
    void routeInputs (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void processControl (juce::AudioBuffer<float>& buffer) noexcept;
    void processCharacter (juce::AudioBuffer<float>& buffer) noexcept;
    void delayForStudioBypass (juce::AudioBuffer<float>& buffer) noexcept;
    void processChain (juce::AudioBuffer<float>& buffer) noexcept;
    void processAtmosphere (juce::AudioBuffer<float>& buffer) noexcept;
    void processStage (juce::AudioBuffer<float>& buffer) noexcept;
    void processMotion (juce::AudioBuffer<float>& buffer) noexcept;
    void processPitcher (juce::AudioBuffer<float>& buffer) noexcept;
    struct PowerSettings
    {
        bool active;
        int presetType;
        float amount, intensity, gainDb;
    };
    void processPower (juce::AudioBuffer<float>& buffer, const PowerSettings& power) noexcept;
    void processInstrument (juce::AudioBuffer<float>& buffer) noexcept;


    NoiseGate gate;
    NeuralDenoiser denoiser;
    VocalCompressor compressor;
    DeEsser deEsser;
    CharacterEqualizer characterEq;
    LinearPhaseEqualizer linearPhaseEq;
    AirExciter airExciter;
    ModulatedReverb atmosphereReverb;
    BusCutFilter reverbBusCut, delayBusCut;
    Ducker reverbDucker;
    StereoDelay stereoDelay;
    Ducker delayDucker;
    PowerDrive powerDrive;
    VoiceFilter powerTelephone;
    PitchStereo powerWidth;
    VoiceDoubler twinVoice, wildMotion;
    MotionShimmer shimmer;
    MotionSweep sweep;
    VoiceFilter megaphone, telephone;
    ModulatedReverb superReverb;
    PitchStereo stagePitchStereo;
    PitchShifter chipmunkShifter, spookyShifter;
    ModulatedReverb spookyReverb;
    PitchShifter maleToFemaleShifter, femaleToMaleShifter;
    InstrumentChain instrumentChain;
    PitchCorrector pitcher;

    // Scratch buffers, sized in prepareToPlay and used over each block's own length.
    juce::AudioBuffer<float> spookyCopy, spookySend, superReverbSend, delaySend, reverbSend, instrumentBuffer,
        motionDry;
    int preparedBlockSize = 0;

    std::array<std::atomic<float>*, static_cast<size_t> (numParameters)> rawParams{};
    std::array<float, static_cast<size_t> (numParameters)> defaultValues{};

    // In Studio Mode the reported latency includes the linear-phase filter's delay; while
    // Character is off the voice is delayed by the same amount so the host's compensation holds.
    juce::AudioBuffer<float> studioBypassDelay;
    int studioBypassPosition = 0;
    bool studioBypassRan = false;
    bool linearPhaseRan = false;

    // Shifters held at mix 0 keep old audio; they start clean when switched on again.
    bool chipmunkWasOn = false, maleToFemaleWasOn = false, femaleToMaleWasOn = false, spookyWasOn = false;

    OutputLimiter outputLimiter;

public:
    // Peak levels in dBFS, written by the audio thread once per block; -100 dB is silence.
    std::atomic<float> inputLevelDb{-100.0f};
    std::atomic<float> outputLevelDb{-100.0f};
    std::atomic<float> reverbSendInDb{-100.0f};
    std::atomic<float> reverbSendOutDb{-100.0f};
    std::atomic<float> delaySendInDb{-100.0f};
    std::atomic<float> delaySendOutDb{-100.0f};

    // Standalone input routing: 0 channel 1, 1 channel 2, 2 both averaged, 3 none.
    std::atomic<int> inputSource{0};
    std::atomic<int> instrumentSource{0};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MivoraAudioProcessor)
};
