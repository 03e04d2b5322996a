#pragma once

#include <juce_core/juce_core.h>

// Per-user files: one folder, one write procedure, and the read rules of the
// one-value settings files.
namespace UserSettings
{
// "<user application data>/Mivora Audio/MIVORA"; an empty File when the
// user's folder cannot be determined (then nothing is written and reads give defaults).
juce::File getUserSettingsFolder();

juce::File getQualityModeFile();
juce::File getInputSourceFile();
juce::File getInstrumentSourceFile();
juce::File getLaunchMasterPresetFile();

// Writes the whole text through a hidden temporary sibling that replaces the
// target only once it was written completely; line feeds become CRLF.
// Returns false (and leaves the old file) when anything fails.
bool writeUserFile (const juce::File& file, const juce::String& text);

// Integer read rule: missing or unreadable file, no digits, or a value outside
// 0..maxValue (negative numbers included) gives 0.
int readIntSetting (const juce::File& file, int maxValue);

// Text read rule: the trimmed content, or an empty string.
juce::String readTextSetting (const juce::File& file);

// A whole number from a per-user JSON file. juce::var's own conversion of an out-of-range
// double is undefined, so the number saturates at the int range; NaN or infinity gives
// whenNotFinite.
int readJsonInt (const juce::var& value, int whenNotFinite = 0) noexcept;
} // namespace UserSettings
