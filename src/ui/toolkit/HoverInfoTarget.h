#pragma once

#include <juce_core/juce_core.h>

// The place that shows a control's one-line help while the mouse is over it (the top bar).
class HoverInfoTarget
{
public:
    virtual ~HoverInfoTarget() = default;
    virtual void showHoverInfo (const juce::String& text) = 0;
    virtual void clearHoverInfo() = 0;
};
