#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Stand-ins that hold their places in the main view until the real views are built:
// the module panels (empty), and the stage and instrument pages (filled, with the stage's
// three slots for the borrowed frames).

class ModulePanelPlaceholder final : public juce::Component
{
public:
    ModulePanelPlaceholder() = default;

    void setCompact (bool shouldBeCompact) { compact = shouldBeCompact; }
    bool isCompact() const noexcept { return compact; }

private:
    bool compact = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulePanelPlaceholder)
};

// The stage and instrument pages fill their area with the same colour in every theme.
class PagePlaceholder : public juce::Component
{
public:
    static constexpr juce::uint32 fillColour = 0xFF0D0E12;

    PagePlaceholder() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (fillColour)); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PagePlaceholder)
};

class StagePlaceholder final : public PagePlaceholder
{
public:
    StagePlaceholder() = default;

    // Where the main view puts the Atmosphere, Motion and Pitcher frames while the stage shows.
    juce::Rectangle<int> atmosphereSlot, motionSlot, pitcherSlot;

    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StagePlaceholder)
};
