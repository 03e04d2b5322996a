#pragma once

#include <juce_core/juce_core.h>

// What a trigger does to a pad in RETRIGGER mode; the pad stores the value as an int.
struct RetriggerBehaviour
{
    enum Value : int
    {
        restart = 0,
        overlap = 1,
        ignoreWhilePlaying = 2,
        queue = 3
    };

    static constexpr int count = 4;

    static juce::StringArray getLabels() { return {"Restart", "Overlap", "Ignore While Playing", "Queue"}; }

    // "" for a value outside 0..3.
    static juce::String getLabel (int behaviour) { return getLabels()[behaviour]; }
};
