#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/HoverInfoTarget.h"

// The strip across the top of the main view. For now it holds the Stage button, which the
// main view drives, and the help line every hover text goes to.
class TopBar final : public juce::Component, public HoverInfoTarget
{
public:
    TopBar();

    void resized() override;

    void showHoverInfo (const juce::String& text) override;
    void clearHoverInfo() override;

    juce::TextButton stageButton{"Stage"};
    juce::Label hoverLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
};
