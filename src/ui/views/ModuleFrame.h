#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ui/toolkit/HoverInfoAttachment.h"
#include "ui/toolkit/PowerButton.h"
#include "ui/toolkit/RightClickReset.h"
#include "ui/toolkit/RotaryKnob.h"

// The rounded box around a module panel: title and kind, the power switch, the gain knob,
// the preset row, and the panel below. Binds nothing itself; its owner attaches the public
// controls to parameters and decides what choosing a preset does.
class ModuleFrame final : public juce::Component, private juce::ChangeListener
{
public:
    // The header parts a frame shows; the ones it does not show stay hidden for good.
    struct Parts
    {
        bool powerButton, gainKnob, presetRow;
    };
    static constexpr Parts allParts{true, true, true};
    static constexpr Parts powerButtonOnly{true, false, false};
    static constexpr Parts powerAndGain{true, true, false};
    static constexpr Parts titleOnly{false, false, false};

    // content is laid out, not owned, and must outlive the frame.
    ModuleFrame (const juce::String& title, const juce::String& kind, const juce::StringArray& presetNames,
                 juce::Component& content, HoverInfoTarget& hoverTarget, Parts parts);
    ~ModuleFrame() override;

    void setGainVisible (bool shouldBeVisible);
    // Alpha 0 returns the outline to the theme's.
    void setAccentColour (juce::Colour colour);
    juce::Colour getAccentColour() const noexcept { return accentColour; }
    // Moves the selector by delta entries, wrapping; notifies asynchronously so the owner applies it.
    void stepPreset (int delta);

    juce::Component& getContent() const noexcept { return *content; }
    // The open right-click menu of the gain knob, if any, closes.
    void closePopups();

    void paint (juce::Graphics&) override;
    void resized() override;
    // Over a picture, what lies beneath the texts changes when the frame moves.
    void moved() override;
    void parentHierarchyChanged() override;

    juce::ComboBox presetSelector;
    juce::TextButton prevButton{"<"};
    juce::TextButton nextButton{">"};
    PowerButton bypassButton;
    RotaryKnob gainKnob{"Gain", false};
    juce::Label titleLabel;
    juce::Label kindLabel;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    // The title, kind and gain captions in the theme's colours where they read on the frame.
    void applyTextColours();

    juce::Component* content;
    juce::Colour accentColour{0x00000000};
    const bool showBypass, showGain, showPresetSelector;
    bool gainVisible = true;
    std::unique_ptr<HoverInfoAttachment> gainHover;
    std::unique_ptr<HoverInfoAttachment> bypassHover;
    std::unique_ptr<RightClickReset> gainReset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleFrame)
};
