#pragma once

#include "learn/HotkeyBinding.h"
#include "learn/MidiBinding.h"

// One object of "midiBindings.json" or "hotkeyBindings.json". Missing keys take their
// defaults; anything that is not an object (an array included) reads as all defaults.
MidiBinding midiBindingFromVar (const juce::var& value);
HotkeyBinding hotkeyBindingFromVar (const juce::var& value);
