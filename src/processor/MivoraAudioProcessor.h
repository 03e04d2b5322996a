#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "chain/AtmosphereStage.h"
#include "chain/CharacterStage.h"
#include "chain/ControlStage.h"
#include "chain/InputStage.h"
#include "chain/InstrumentStage.h"
#include "chain/MotionStage.h"
#include "chain/OutputStage.h"
#include "chain/ParameterReader.h"
#include "chain/PitcherStage.h"
#include "chain/StageEffectsStage.h"
#include "chain/TextureStage.h"
#include "core/UpdateChecker.h"
#include "learn/HotkeyLearnEngine.h"
#include "learn/MidiLearnEngine.h"
#include "processor/EditorContext.h"
#include "soundboard/SoundboardEngine.h"

class MivoraAudioProcessor final : public juce::AudioProcessor, public EditorContext
{
public:
    MivoraAudioProcessor();
    ~MivoraAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void setNonRealtime (bool isNonRealtime) noexcept override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    // A host that bypasses by calling this hears the same crossfade to the delayed dry voice as
    // one that sets the bypass parameter.
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }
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

    int computeLatencySamples() const;

    // EditorContext
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept override { return parameters; }
    SoundboardEngine& getSoundboard() noexcept override { return soundboard; }
    MidiLearnEngine& getMidiLearn() noexcept override { return midiLearn; }
    HotkeyLearnEngine& getHotkeys() noexcept override { return hotkeys; }
    UpdateChecker& getUpdateChecker() noexcept override { return updateChecker; }
    MasterPresetLibrary& getMasterPresetLibrary() override;

    float getInputLevelDb() const noexcept override { return input.getLevelDb(); }
    float getOutputLevelDb() const noexcept override { return output.getLevelDb(); }
    float getReverbSendInDb() const noexcept override { return atmosphere.getReverbBus().getInputLevelDb(); }
    float getReverbSendOutDb() const noexcept override { return atmosphere.getReverbBus().getOutputLevelDb(); }
    float getDelaySendInDb() const noexcept override { return atmosphere.getDelayBus().getInputLevelDb(); }
    float getDelaySendOutDb() const noexcept override { return atmosphere.getDelayBus().getOutputLevelDb(); }
    float getReverbDuckingDb() const noexcept override { return atmosphere.getReverbBus().getDuckingDb(); }
    float getDelayDuckingDb() const noexcept override { return atmosphere.getDelayBus().getDuckingDb(); }

    bool isStandalone() const noexcept override { return wrapperType == wrapperType_Standalone; }

    // One-value settings, written on the message thread.
    int getQualityMode() const noexcept override { return qualityMode.load(); }
    bool setQualityMode (int mode) override;
    int getInputSource() const noexcept override { return inputSource.load(); }
    bool setInputSource (int source) override;
    int getInstrumentSource() const noexcept override { return instrumentSource.load(); }
    bool setInstrumentSource (int source) override;
    juce::String getLaunchMasterPreset() const override { return loadLaunchMasterPreset(); }
    bool setLaunchMasterPreset (const juce::String& name) override { return saveLaunchMasterPreset (name); }

    // True once a host or the standalone restored a state, refused or not.
    bool isStateInitialised() const noexcept { return stateInitialised.load(); }

    static bool saveLaunchMasterPreset (const juce::String& name);
    static juce::String loadLaunchMasterPreset();
    static int loadQualityMode();
    static int loadInputSource();
    static int loadInstrumentSource();

private:
    void reportLatency();
    // How far the stage gains can lift the voice, and an effect's ring, above unity, in dB.
    double getRingLiftDb() const noexcept;
    void noteLatencyOnAudioThread() noexcept;

    // Hands a latency the audio thread saw change to the host, from the message thread: telling
    // the host takes its listener locks and posts a message, neither allowed while processing.
    struct LatencyReporter final : juce::Timer
    {
        explicit LatencyReporter (MivoraAudioProcessor& p) : owner (p) {}
        void timerCallback() override
        {
            if (owner.latencyChanged.exchange (false))
                owner.reportLatency();
        }
        MivoraAudioProcessor& owner;
    };
    void processChain (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;
    void processPieces (juce::AudioBuffer<float>& buffer, bool hostBypassing) noexcept;

    // Declaration order matters: destruction runs in reverse, so the MIDI bindings are
    // saved before the soundboard writes its file.
    juce::AudioProcessorValueTreeState parameters;
    SoundboardEngine soundboard;
    MidiLearnEngine midiLearn;
    HotkeyLearnEngine hotkeys;
    UpdateChecker updateChecker;
    std::unique_ptr<MasterPresetLibrary> masterPresets;

    // Written on the message thread, read by the audio thread once per block.
    std::atomic<int> qualityMode{0};
    // Standalone input routing: 0 channel 1, 1 channel 2, 2 both averaged, 3 none.
    std::atomic<int> inputSource{0};
    std::atomic<int> instrumentSource{0};
    std::atomic<bool> stateInitialised{false};

    const ParameterReader params;
    InputStage input;
    ControlStage control;
    PitcherStage pitcher;
    CharacterStage character;
    TextureStage texture;
    MotionStage motion;
    AtmosphereStage atmosphere;
    StageEffectsStage stageEffects;
    InstrumentStage instrument;
    OutputStage output;

    // The host's bypass: the chain runs on, and its output is crossfaded with the input delayed
    // by the reported latency, so a delay-compensating host hears the dry voice in time.
    juce::AudioProcessorParameter* const bypassParameter;
    const std::atomic<float>* const bypassValue;
    chain::SwitchFade bypassFade;
    chain::BlockDelay bypassDelay;
    juce::AudioBuffer<float> bypassDry;
    bool dryWasHeard = false;

    int preparedBlockSize = 0;
    // The audio thread's last sight of the latency, and its flag for the reporter.
    int audioThreadLatency = 0;
    std::atomic<bool> latencyChanged{false};
    // prepareToPlay may run on a host's thread while the reporter's timer runs on the message
    // thread: one of them tells the host at a time. Never taken on the audio thread.
    std::mutex latencyReportLock;
    LatencyReporter latencyReporter{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MivoraAudioProcessor)
};
