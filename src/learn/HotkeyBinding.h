#pragma once

#include <juce_core/juce_core.h>

namespace juce
{
class RangedAudioParameter;
}

// One key binding: a key code with an exact set of modifier flags, tied to a
// parameter or a soundboard pad.
struct HotkeyBinding
{
    enum Type : int
    {
        parameter = 0,
        pad = 1
    };

    int type = parameter;
    int keyCode = 0;
    int modifiers = 0;
    juce::String paramID;
    int padIndex = -1;

    // The parameter paramID names, looked up when the binding is learned, or for a loaded list
    // once at its first event, so that events need no search by name. Null for pads and for
    // names the tree does not know; never saved.
    juce::RangedAudioParameter* resolvedParameter = nullptr;
};
