#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A labelled on/off button. A left click toggles it; a right click never does, it calls
// onRightClick instead (the owner shows the section's page).
class BypassToggleButton final : public juce::Button
{
public:
    explicit BypassToggleButton (const juce::String& text);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    std::function<void()> onRightClick;

private:
    bool rightClickPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassToggleButton)
};
