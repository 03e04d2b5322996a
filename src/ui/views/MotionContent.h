#pragma once

#include "ui/views/ModePairContent.h"

// The panel of the Motion module: intensity, dry/wet, and whether dry/wet crossfades against the
// voice (Blend) or layers the effect on top like a send (Bus Mix).
class MotionContent final : public ModePairContent
{
public:
    MotionContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionContent)
};
