#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ui/toolkit/ControlTable.h"
#include "ui/toolkit/FirstModeSelector.h"
#include "ui/toolkit/RotaryKnob.h"
#include "ui/toolkit/Theme.h"

// The construction the Texture and Motion panels share: an intensity knob, a dry/wet knob and a
// pair of radio buttons choosing how the module is placed, the second bound to a switch
// parameter. Every control is a row of its control table; nothing here writes a parameter itself.
class ModePairContent : public juce::Component, private juce::ChangeListener
{
public:
    struct Setup
    {
        juce::String intensityId, dryWetId, modeId;
        juce::String firstText, secondText;
        // Whose colour the knobs and the first button take in a theme with module colours.
        ThemedModule module;
        juce::String intensityHover, dryWetHover, firstHover, secondHover;
    };

    ModePairContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters, Setup setup);
    ~ModePairContent() override;

    // Only ever switched on: the main view makes both panels compact right after building them.
    void setCompact (bool shouldBeCompact);
    bool isCompact() const noexcept { return compact; }

    void resized() override;
    void closePopups();

    RotaryKnob intensityKnob{"Intensity", false};
    RotaryKnob dryWetKnob{"Dry/Wet", false};
    juce::TextButton firstModeButton;
    juce::TextButton secondModeButton;

    ControlTable controls;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void applyThemeColours();

    const ThemedModule module;
    bool compact = false;

    std::unique_ptr<FirstModeSelector> modeFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModePairContent)
};
