#pragma once

#include <juce_core/juce_core.h>

// How a pad answers its trigger and release; the pad stores the value as an int.
struct PadPlaybackMode
{
    enum Value : int
    {
        oneShot = 0,
        hold = 1,
        loop = 2,
        toggle = 3,
        retrigger = 4,
        continuePlaying = 5,
        playPause = 6
    };

    static constexpr int count = 7;

    // The options panel's texts, in value order.
    static juce::StringArray getLabels()
    {
        return {"ONE SHOT", "HOLD", "LOOP", "TOGGLE", "RETRIGGER", "CONTINUE", "PLAY/PAUSE"};
    }

    // "" for a value outside 0..6.
    static juce::String getLabel (int mode) { return getLabels()[mode]; }
};
