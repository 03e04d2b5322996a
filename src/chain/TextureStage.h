#pragma once

#include <juce_dsp/juce_dsp.h>

#include "chain/ParameterReader.h"
#include "chain/SwitchFade.h"
#include "dsp/blocks/GlidingValue.h"
#include "dsp/pitch/PitchStereo.h"
#include "dsp/texture/PowerDrive.h"
#include "dsp/filters/VoiceFilter.h"

// Texture (the Power module): the stage of the preset type, then the module gain; before
// Motion or, when placed so, after Atmosphere.
class TextureStage final
{
public:
    struct Settings
    {
        bool active;
        // 0 "Amber Drive", 1 "Telephone", 2 "Stage Width", 3 "Analog Tape", 4 "Grit Amp",
        // 5 "Warm Body"; any other value is "Amber Drive".
        int presetType;
        // 0..100.
        float amount, intensity;
        // The module gain, gliding to a new value over 20 ms; -100 dB or less is silence.
        float gainDb;
    };

    enum class Position
    {
        beforeMotion,
        afterAtmosphere
    };

    explicit TextureStage (const ParameterReader& params);

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;

    // Called at both places in the chain; runs at the one its placement names. The settings
    // are read once, at the first place, and used as read at either.
    void process (juce::AudioBuffer<float>& buffer, Position position) noexcept;

    // Runs the module with these settings. When inactive nothing happens, not even the gain.
    void process (juce::AudioBuffer<float>& buffer, const Settings& settings) noexcept;

private:
    // The modules the preset types run on: the drive's voicings, the telephone, the width.
    static int moduleOf (int presetType) noexcept;
    void runModule (int module, juce::AudioBuffer<float>& buffer, const Settings& settings) noexcept;
    void resetModule (int module) noexcept;

    const ParameterReader& params;
    PowerDrive drive;
    VoiceFilter telephone;
    PitchStereo width;
    GlidingValue moduleGain{1.0f};
    Settings blockSettings{};
    bool afterAtmosphere = false;
    chain::SwitchFade fade;
    juce::AudioBuffer<float> dryScratch;
    // A preset type on another module crossfades from the one left.
    chain::ChangeFade typeFade;
    juce::AudioBuffer<float> leavingScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextureStage)
};
