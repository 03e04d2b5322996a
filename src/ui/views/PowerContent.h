#pragma once

#include "ui/views/ModePairContent.h"

// The panel of the Texture module (its parameters carry the prefix power_): intensity, dry/wet,
// and whether it runs before or after the Atmosphere module.
class PowerContent final : public ModePairContent
{
public:
    PowerContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerContent)
};
