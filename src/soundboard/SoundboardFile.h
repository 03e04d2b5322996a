#pragma once

#include <juce_core/juce_core.h>

// One entry of "soundboard.json" as the engine uses it: mode and behaviour clamped to their
// ranges, the gain to -12..+12 dB (0 when not a finite number), a path only when it is text.
struct PadRecord
{
    juce::String path;
    int mode = 0;
    int retrigger = 0;
    float gainDb = 0.0f;
};

// Missing keys, and entries that are not objects (arrays included), read as defaults.
PadRecord padRecordFromVar (const juce::var& entry);
