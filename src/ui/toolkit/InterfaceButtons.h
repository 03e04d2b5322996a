#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Interface buttons never take the keyboard focus, so Return and the learned keys keep
// reaching the editor after a click.
inline void keepKeyboardFocusAway (juce::Component& button)
{
    button.setWantsKeyboardFocus (false);
    button.setMouseClickGrabsKeyboardFocus (false);
}
