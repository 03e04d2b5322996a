#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A horizontal bar filling from the left with a level of 0 to 1. Fixed colours.
class LevelMeter final : public juce::Component
{
public:
    LevelMeter() = default;

    // Clamped to 0..1; repaints on every call.
    void setLevel (float newLevel);
    float getLevel() const noexcept { return level; }

    void paint (juce::Graphics&) override;

private:
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
