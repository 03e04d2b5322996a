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

// Replaces the stored set with these entries.
void write (const std::vector<PadRecord>& pads);
} // namespace PadSetFile
