#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The two-position slide switch that chooses the Air+ voicing: off at the left, on at the right.
class AirCharacterSwitch final : public juce::Button
{
public:
    AirCharacterSwitch();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AirCharacterSwitch)
};
