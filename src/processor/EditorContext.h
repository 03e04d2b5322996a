#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class HotkeyLearnEngine;
class MasterPresetLibrary;
class MidiLearnEngine;
class SoundboardEngine;
class UpdateChecker;

// What the editor and its views may reach of the processor, on the message thread only. Views
// hold this, never the processor, so none of them can touch the chain or its stages.
class EditorContext
{
public:
    virtual ~EditorContext() = default;

    virtual juce::AudioProcessorValueTreeState& getValueTreeState() noexcept = 0;
    virtual SoundboardEngine& getSoundboard() noexcept = 0;
    virtual MidiLearnEngine& getMidiLearn() noexcept = 0;
    virtual HotkeyLearnEngine& getHotkeys() noexcept = 0;
    virtual UpdateChecker& getUpdateChecker() noexcept = 0;
    // The master presets, favourites and selection; their files are read on the first call.
    virtual MasterPresetLibrary& getMasterPresetLibrary() = 0;

    // Levels of the last block in dBFS, -100 dB being silence: after the input gain, the final
    // output, and each Atmosphere send before its effect and after effect, cuts and ducking.
    virtual float getInputLevelDb() const noexcept = 0;
    virtual float getOutputLevelDb() const noexcept = 0;
    virtual float getReverbSendInDb() const noexcept = 0;
    virtual float getReverbSendOutDb() const noexcept = 0;
    virtual float getDelaySendInDb() const noexcept = 0;
    virtual float getDelaySendOutDb() const noexcept = 0;
    // Smallest gain of the last block on each Atmosphere send, 0 to -24 dB.
    virtual float getReverbDuckingDb() const noexcept = 0;
    virtual float getDelayDuckingDb() const noexcept = 0;

    virtual bool isStandalone() const noexcept = 0;

    // One-value settings; each setter writes its per-user file first, and a value whose file
    // could not be written does not take effect: the setter then returns false.
    virtual int getQualityMode() const noexcept = 0;
    virtual bool setQualityMode (int mode) = 0;
    virtual int getInputSource() const noexcept = 0;
    virtual bool setInputSource (int source) = 0;
    virtual int getInstrumentSource() const noexcept = 0;
    virtual bool setInstrumentSource (int source) = 0;
    virtual juce::String getLaunchMasterPreset() const = 0;
    virtual bool setLaunchMasterPreset (const juce::String& name) = 0;
};
