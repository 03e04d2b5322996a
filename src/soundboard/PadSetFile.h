#pragma once

#include <juce_core/juce_core.h>

#include <vector>

#include "soundboard/SoundboardFile.h"

// "soundboard.json": the pad set kept across sessions, one entry per pad in pad order.
namespace PadSetFile
{
// Where the set lives; File() when there is no per-user folder.
juce::File getFile();

// The stored entries, at most maxPads of them; none when the file is missing or unreadable.
std::vector<PadRecord> read (int maxPads);

// Stores one pad's entry into the set as the file holds it at that moment, under its lock:
// the other pads' entries stay as they are there (another instance may have changed them).
// The set keeps one entry per pad: missing ones up to numPads are stored empty. False when
// the file could not be written: then the file is as it was. Without a per-user folder there
// is nothing to write, and nothing fails.
bool storePad (int index, const PadRecord& pad, int numPads);
} // namespace PadSetFile
