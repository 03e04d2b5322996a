#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The round on/off symbol of a module frame. Starts on; a left click toggles it.
class PowerButton final : public juce::Button
{
public:
    PowerButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerButton)
};
