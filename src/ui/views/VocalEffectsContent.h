#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

#include "ui/toolkit/ControlTable.h"
#include "ui/toolkit/RightClickSlider.h"

class MidiLearnEngine;
class HotkeyLearnEngine;

// The eight one-touch stage effects: a toggle and an amount slider under it per effect, two rows
// of its control table per effect. Paints nothing; its frame does.
class VocalEffectsContent final : public juce::Component
{
public:
    static constexpr int numEffects = 8;
    // The toggles' on colour, the same in every theme.
    static constexpr juce::uint32 onColour = 0xFF1D9E75;

    struct Effect
    {
        juce::String name;
        juce::String onParamID;
        juce::String amountParamID;
        juce::String help;
    };
    // In display order, top to bottom.
    static const std::array<Effect, numEffects>& getEffects();

    VocalEffectsContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters,
                         MidiLearnEngine& midiLearn, HotkeyLearnEngine& hotkeys);
    ~VocalEffectsContent() override;

    void resized() override;

    // Where the keyboard focus goes after "Hotkey Learn" in a right-click menu.
    void setFocusReturnTarget (juce::Component* component);
    void closePopups();

    juce::OwnedArray<juce::TextButton> effectButtons;
    juce::OwnedArray<RightClickSlider> amountSliders;

    ControlTable controls;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VocalEffectsContent)
};
