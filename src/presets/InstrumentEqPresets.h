#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

#include "presets/InstrumentEqPresetRecord.h"

// Presets of all categories share one list and this limit.
constexpr int maxInstrumentEqPresets = 30;

// The instrument-EQ category names and band counts, in the order of the
// "instrument_eq_category" values, read from the shared category table.
int getNumInstrumentEqCategories();
juce::String getInstrumentEqCategoryName (int categoryIndex); // empty when out of range
int getInstrumentEqCategoryBandCount (int categoryIndex);     // 0 when out of range

juce::File getInstrumentEqPresetsFile();
juce::File getInstrumentEqLastUsedFile();

std::vector<InstrumentEqPreset> loadInstrumentEqPresets();
// Replaces the whole list, under the list's lock; false when the write failed.
bool saveInstrumentEqPresets (const std::vector<InstrumentEqPreset>& presets);

// Several editors share the list, each holding the copy it last read. These change what the
// file holds now, under its lock, so no other editor's change is lost, and on success set
// `presets` to the list as the file then holds it. False when the write failed: then the file
// and `presets` are as they were.
// Appends the preset at the end of the list.
bool storeNewInstrumentEqPreset (const InstrumentEqPreset& preset, std::vector<InstrumentEqPreset>& presets);
// Removes the preset at `position` of `presets` from the file: the entry at that place when it
// still holds the same preset, else the first that does (another editor may have changed the
// list since). Nothing is written when no entry holds it any more.
bool deleteInstrumentEqPreset (size_t position, std::vector<InstrumentEqPreset>& presets);

// The gains stored for a category when it was last left, or seven zeros.
InstrumentEqGains loadInstrumentEqLastUsed (const juce::String& categoryName);
// Stores one category's gains, keeping the other categories (another editor's included) in
// their place, under the file's lock. False when the write failed.
bool saveInstrumentEqLastUsed (const juce::String& categoryName, const InstrumentEqGains& gains);

// The list positions of the presets of one category, in list order (item n shows position
// result[n - 1]); empty for an index outside the category table. A preset with an empty
// name keeps its number but gets no visible item, so that number is never offered.
std::vector<int> getInstrumentEqPresetsForCategory (const std::vector<InstrumentEqPreset>& presets, int categoryIndex);

// Sets the seven band parameters (clamped to their range, host notified); the category
// parameter is not touched.
void applyInstrumentEqGains (juce::AudioProcessorValueTreeState& tree, const InstrumentEqGains& gains);
// The seven band parameters' current gains (0 for a missing parameter).
InstrumentEqGains readInstrumentEqGains (juce::AudioProcessorValueTreeState& tree);

// The limit test of the "+" button, made before the naming dialog opens.
inline bool canAddInstrumentEqPreset (const std::vector<InstrumentEqPreset>& presets) noexcept
{
    return static_cast<int> (presets.size()) < maxInstrumentEqPresets;
}

// The naming dialog's confirmation: appends {trimmed name, the category's name, gains};
// refused for a blank name or an index outside the category table. The limit was tested
// when "+" was pressed and is not tested again. The caller writes the list.
bool addInstrumentEqPreset (std::vector<InstrumentEqPreset>& presets, const juce::String& name, int categoryIndex,
                            const InstrumentEqGains& gains);

// A category change: the left category's current gains are stored, then the new
// category's stored gains (zeros when never stored) are applied. Invalid indices skip their half.
// When the store fails, nothing is applied (the gains would be lost) and the result is false.
bool switchInstrumentEqCategory (juce::AudioProcessorValueTreeState& tree, int leftCategoryIndex, int newCategoryIndex);
