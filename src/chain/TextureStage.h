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
    // are read once, at the first place, and used as read at either. delayBetween: how late the
    // voice reaches the second place after the first (Motion's delay), given at the first.
    void process (juce::AudioBuffer<float>& buffer, Position position, int delayBetween = 0) noexcept;

    // Runs the module with these settings. When inactive nothing happens, not even the gain.
    void process (juce::AudioBuffer<float>& buffer, const Settings& settings) noexcept;

private:
    // The module at one place, with its own state: a move to the other place fades out here while
    // it fades in there, each place with the voice it hears.
    struct Site
    {
        PowerDrive drive;
        VoiceFilter telephone;
        PitchStereo width;
        GlidingValue moduleGain{1.0f};
        chain::SwitchFade fade;
        // A preset type on another module crossfades from the one left.
        chain::ChangeFade typeFade;
        // Samples this place still plays on after the placement has left it for the earlier place.
        int holdOn = 0;
    };

    // The modules the preset types run on: the drive's voicings, the telephone, the width.
    static int moduleOf (int presetType) noexcept;
    static void runModule (Site& site, int module, juce::AudioBuffer<float>& buffer, const Settings& settings) noexcept;
    static void resetModule (Site& site, int module) noexcept;
    static void resetSite (Site& site) noexcept;
    void process (Site& site, juce::AudioBuffer<float>& buffer, const Settings& settings) noexcept;
    void runSite (Site& site, juce::AudioBuffer<float>& buffer, bool on, int warmUp) noexcept;

    const ParameterReader& params;
    Site sites[2];
    Settings blockSettings{};
    bool afterAtmosphere = false;
    // The placement has been read once since prepare or reset.
    bool placed = false;
    int warmUpAfter = 0;
    juce::AudioBuffer<float> dryScratch;
    juce::AudioBuffer<float> leavingScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextureStage)
};
