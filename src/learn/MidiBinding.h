#pragma once

#include <juce_core/juce_core.h>

// One MIDI binding: a controller or note, on one channel (0 = every channel),
// tied to a parameter or a soundboard pad.
struct MidiBinding
{
    enum Type : int
    {
        parameter = 0,
        pad = 1
    };

    int type = parameter;
    int channel = 0;
    bool isNoteOn = false;
    int ccOrNote = 0;
    juce::String paramID;
    int padIndex = -1;
};
