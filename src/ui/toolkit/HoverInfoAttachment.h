#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/HoverInfoTarget.h"

// Shows a fixed help text while the mouse is over a control or anything inside it.
// Must be destroyed before the control it watches.
class HoverInfoAttachment final : public juce::MouseListener
{
public:
    HoverInfoAttachment (juce::Component& target, HoverInfoTarget& hoverTarget, juce::String text);
    ~HoverInfoAttachment() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    juce::Component* target;
    HoverInfoTarget* hoverTarget;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverInfoAttachment)
};
