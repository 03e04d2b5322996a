#pragma once

#include <vector>

#include "core/UserSettings.h"

#include "presets/MasterPreset.h"

// The exported preset file: its extension and the chooser pattern.
inline constexpr const char* masterPresetFileExtension = ".mvpreset";
inline constexpr const char* masterPresetFilePattern = "*.mvpreset";

// "masterPresets.json" and "favoritePresets.json" in the per-user folder
// (an empty File when that folder cannot be determined).
juce::File getMasterPresetsFile();
juce::File getFavoritePresetsFile();

// The JSON object of one preset: "name", "author", the four indices and "values"
// (an array of { "id", "v" }). Category and the user flag are not stored.
juce::var masterPresetToVar (const MasterPreset& preset);

// Reads one preset object as a user preset. Missing keys take their defaults ("Untitled",
// no author, indices 0, no values); anything that is not an object reads as all defaults.
// Every element of "values" gives one entry, in order: repeats and unknown identifiers stay.
MasterPreset masterPresetFromVar (const juce::var& object);

// The user presets; a missing, unreadable or wrongly shaped file gives an empty list.
std::vector<MasterPreset> loadUserPresets();
// Replace "masterPresets.json" / "favoritePresets.json" with the whole list, under the list's
// lock (UserSettings::updateUserJsonArray); a failed write keeps the old file. The editor changes
// entries one by one instead (MasterPresetLibrary), keeping other instances' changes.
bool saveUserPresets (const std::vector<MasterPreset>& presets);

juce::StringArray loadFavoritePresets();
bool saveFavoritePresets (const juce::StringArray& names);

// Import: true (and the preset in `result`) only for an existing file holding one object
// with "name" and "values" whose name is not empty; `result` is untouched otherwise.
bool readPresetFile (const juce::File& file, MasterPreset& result);

// Export into an existing folder; true when the target was replaced.
bool writePresetFile (const MasterPreset& preset, const juce::File& file);

// Helpers shared with the other preset files.
namespace PresetJson
{
// The multi-line JSON text all preset files use.
juce::String toText (const juce::var& value);
// A number as a stored float. JSON cannot hold infinity (it is written as null), so a
// number beyond the float range keeps the largest finite float of its sign; NaN gives 0.
float toStorableFloat (double value);
// A JSON element as a band gain: a number, or numeric text as its number; anything else 0.
float toGain (const juce::var& value);

// A per-user file holding one JSON array of records: each element read with fromVar. No
// array, no records; a file that exists but holds no array is kept aside at the next write.
template <typename Record, typename FromVar>
std::vector<Record> readArrayFile (const juce::File& file, FromVar&& fromVar)
{
    std::vector<Record> records;
    const auto content = UserSettings::readUserJsonFile (file, UserSettings::isJsonArray);
    if (const auto* array = content.getArray())
        for (const auto& item : *array)
            records.push_back (fromVar (item));
    return records;
}

// Replaces the whole array such a file holds with the records, each written with toVar, under
// the list's lock; false when the write failed and the file stays as it was.
template <typename Record, typename ToVar>
bool replaceArrayFile (const juce::File& file, const std::vector<Record>& records, ToVar&& toVar)
{
    return UserSettings::updateUserJsonArray (file,
                                              [&records, &toVar] (juce::Array<juce::var>& entries)
                                              {
                                                  entries.clearQuick();
                                                  for (const auto& record : records)
                                                      entries.add (toVar (record));
                                                  return true;
                                              });
}
} // namespace PresetJson

// The content of "favoritePresets.json" as names: the text of every scalar element.
juce::StringArray favoritesFromVar (const juce::var& content);

// The content of an exported preset file as a preset: an object with "name" and "values"
// whose name is not empty.
bool presetFileFromVar (const juce::var& content, MasterPreset& result);
