/*
 * Manages the instrument-EQ preset list, which all categories share, and each category's last-used
 * gains, both kept as JSON files in the user settings folder. Changes to the list go through
 * UserSettings::updateUserJsonArray, which edits what the file holds under its lock and hands back
 * the written entries; the caller's copy is rebuilt from those entries. Band gains pass between
 * the parameter tree and InstrumentEqGains through readInstrumentEqGains and
 * applyInstrumentEqGains. switchInstrumentEqCategory chains these: it saves the category being
 * left before it loads the new one.
 */
#include "presets/InstrumentEqPresets.h"

#include "core/InstrumentEqCategory.h"
#include "presets/MasterPresetFiles.h"
#include "presets/PresetOperations.h"
#include "core/ParamIDs.h"
#include "core/JsonReader.h"
#include "core/UserSettings.h"

#include <cmath>

namespace
{
const juce::String& bandParameterId (int band)
{
    // The table is built once, on the first call. The index is not range-checked, so callers must
    // pass 0..numInstrumentEqBands-1.
    static const std::array<juce::String, numInstrumentEqBands> ids{
        ParamIDs::instrumentEqBand0Gain, ParamIDs::instrumentEqBand1Gain, ParamIDs::instrumentEqBand2Gain,
        ParamIDs::instrumentEqBand3Gain, ParamIDs::instrumentEqBand4Gain, ParamIDs::instrumentEqBand5Gain,
        ParamIDs::instrumentEqBand6Gain,
    };
    return ids[static_cast<size_t> (band)];
}

juce::File childOfSettingsFolder (const char* name)
{
    const auto folder = UserSettings::getUserSettingsFolder();
    // A default File from getUserSettingsFolder means there is no settings folder; the empty File
    // is passed on instead of naming a child of it.
    return folder == juce::File() ? juce::File() : folder.getChildFile (name);
}

} // namespace

int getNumInstrumentEqCategories()
{
    return static_cast<int> (getInstrumentEqCategories().size());
}

juce::String getInstrumentEqCategoryName (int categoryIndex)
{
    if (categoryIndex < 0 || categoryIndex >= getNumInstrumentEqCategories())
        return {};
    return getInstrumentEqCategories()[static_cast<size_t> (categoryIndex)].name;
}

int getInstrumentEqCategoryBandCount (int categoryIndex)
{
    if (categoryIndex < 0 || categoryIndex >= getNumInstrumentEqCategories())
        return 0;
    return static_cast<int> (getInstrumentEqCategories()[static_cast<size_t> (categoryIndex)].bands.size());
}

juce::File getInstrumentEqPresetsFile()
{
    return childOfSettingsFolder ("instrumentEqPresets.json");
}
juce::File getInstrumentEqLastUsedFile()
{
    return childOfSettingsFolder ("instrumentEqLastUsed.json");
}

std::vector<InstrumentEqPreset> loadInstrumentEqPresets()
{
    return PresetJson::readArrayFile<InstrumentEqPreset> (getInstrumentEqPresetsFile(), instrumentEqPresetFromVar);
}

bool saveInstrumentEqPresets (const std::vector<InstrumentEqPreset>& presets)
{
    return PresetJson::replaceArrayFile (getInstrumentEqPresetsFile(), presets, instrumentEqPresetToVar);
}

namespace
{
// The file holds its gains as decimal text, so a preset read back may differ from the one
// written in the last bits of a gain; far below anything audible.
bool samePreset (const InstrumentEqPreset& a, const InstrumentEqPreset& b)
{
    if (a.name != b.name || a.category != b.category)
        return false;
    for (size_t k = 0; k < a.bands.size(); ++k)
    {
        const float x = a.bands[k], y = b.bands[k];
        // A relative tolerance with a floor of 1. Example: -3.0 and -3.00002 differ by 2e-5, below
        // the limit of 1e-5 * 3 = 3e-5, so they count as equal. Likewise, 0.5 and 0.500008 differ
        // by 8e-6, below the floored limit of 1e-5. But 0.5 and 0.50002 do not.
        if (x != y && std::abs (x - y) > 1.0e-5f * juce::jmax (1.0f, std::abs (x), std::abs (y)))
            return false;
    }
    return true;
}

std::vector<InstrumentEqPreset> presetsFromEntries (const juce::Array<juce::var>& entries)
{
    std::vector<InstrumentEqPreset> presets;
    presets.reserve ((size_t)entries.size());
    for (const auto& entry : entries)
        presets.push_back (instrumentEqPresetFromVar (entry));
    return presets;
}
} // namespace

bool storeNewInstrumentEqPreset (const InstrumentEqPreset& preset, std::vector<InstrumentEqPreset>& presets)
{
    juce::Array<juce::var> written;
    // The lambda appends to the entries as the file holds them now, not to `presets`, so entries
    // another editor added since the last read are kept. `written` receives the array as stored.
    if (!UserSettings::updateUserJsonArray (
            getInstrumentEqPresetsFile(),
            [&preset] (juce::Array<juce::var>& entries)
            {
                entries.add (instrumentEqPresetToVar (preset));
                return true;
            },
            &written))
        return false;

    // Rebuilt from the stored entries, so other editors' changes appear too. On failure the
    // function returns before this line, and `presets` is left untouched.
    presets = presetsFromEntries (written);
    return true;
}

bool deleteInstrumentEqPreset (size_t position, std::vector<InstrumentEqPreset>& presets)
{
    // A position past the end counts as success; nothing is written and `presets` is unchanged.
    if (position >= presets.size())
        return true;

    // Held by value, so the comparisons inside the lambda do not refer into `presets`.
    const auto gone = presets[position];
    bool removed = false;
    juce::Array<juce::var> written;
    if (!UserSettings::updateUserJsonArray (
            getInstrumentEqPresetsFile(),
            [&] (juce::Array<juce::var>& entries)
            {
                const auto holdsIt = [&] (int i)
                {
                    // The bounds test lets a stale `position` lie beyond a file list that has
                    // since shrunk.
                    return juce::isPositiveAndBelow (i, entries.size()) &&
                           samePreset (instrumentEqPresetFromVar (entries.getReference (i)), gone);
                };

                // The remembered place is tried first, so among identical presets the one at the
                // same place goes. Otherwise the first match from 0 is taken. Example: the preset
                // was at 3, and another editor removed entry 1, so it now sits at 2. Entry 3
                // differs, and the scan finds 2.
                int found = holdsIt ((int)position) ? (int)position : -1;
                for (int i = 0; found < 0 && i < entries.size(); ++i)
                    if (holdsIt (i))
                        found = i;
                // Returning false asks the update to write nothing; `removed` stays false for the
                // reload below.
                if (found < 0)
                    return false;
                entries.remove (found);
                removed = true;
                return true;
            },
            &written))
        return false;

    // Nothing written: another editor had removed it already; the list as the file holds it.
    presets = removed ? presetsFromEntries (written) : loadInstrumentEqPresets();
    return true;
}

InstrumentEqGains loadInstrumentEqLastUsed (const juce::String& categoryName)
{
    // An empty name gives zeros without reading the file.
    if (categoryName.isEmpty())
        return {};

    const auto content = UserSettings::readUserJsonFile (getInstrumentEqLastUsedFile(), UserSettings::isJsonObject);
    return lastUsedGainsFromVar (content, categoryName);
}

bool saveInstrumentEqLastUsed (const juce::String& categoryName, const InstrumentEqGains& gains)
{
    // A property needs a name; an empty one cannot be stored or found again.
    if (categoryName.isEmpty())
        return false;

    // What the file holds now, under its lock: another editor's categories stay. A file that is
    // not an object is kept aside by the write, not lost.
    return UserSettings::updateUserJsonFile (getInstrumentEqLastUsedFile(), UserSettings::isJsonObject,
                                             [&] (juce::var& content)
                                             {
                                                 // Missing or non-object content is replaced by a
                                                 // fresh empty object, so this category's gains can
                                                 // still be stored.
                                                 if (!JsonReader::isObject (content))
                                                     content = juce::var (new juce::DynamicObject());
                                                 content.getDynamicObject()->setProperty (
                                                     juce::Identifier (categoryName), instrumentEqGainsToVar (gains));
                                                 return true;
                                             });
}

std::vector<int> getInstrumentEqPresetsForCategory (const std::vector<InstrumentEqPreset>& presets, int categoryIndex)
{
    std::vector<int> positions;
    // Presets are matched by exact category-name text. A preset whose category is not in the table
    // is never listed.
    const auto name = getInstrumentEqCategoryName (categoryIndex);
    if (name.isEmpty())
        return positions;

    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].category == name)
            positions.push_back (static_cast<int> (i));
    return positions;
}

void applyInstrumentEqGains (juce::AudioProcessorValueTreeState& tree, const InstrumentEqGains& gains)
{
    // A band whose parameter is missing is skipped, and its current value is left as it was.
    for (int k = 0; k < numInstrumentEqBands; ++k)
        if (auto* parameter = tree.getParameter (bandParameterId (k)))
            writeParameterValue (*parameter, gains[static_cast<size_t> (k)]);
}

InstrumentEqGains readInstrumentEqGains (juce::AudioProcessorValueTreeState& tree)
{
    InstrumentEqGains gains{};
    for (int k = 0; k < numInstrumentEqBands; ++k)
        if (auto* parameter = tree.getParameter (bandParameterId (k)))
            gains[static_cast<size_t> (k)] = getCurrentParameterValue (*parameter);
    return gains;
}

bool addInstrumentEqPreset (std::vector<InstrumentEqPreset>& presets, const juce::String& name, int categoryIndex,
                            const InstrumentEqGains& gains)
{
    // Example: "  Bass " is stored as "Bass". A name made only of whitespace trims to empty and is
    // refused.
    const auto trimmed = name.trim();
    const auto category = getInstrumentEqCategoryName (categoryIndex);
    if (trimmed.isEmpty() || category.isEmpty())
        return false;

    // There is no duplicate check, so the same name can be appended more than once.
    presets.push_back ({trimmed, category, gains});
    return true;
}

bool switchInstrumentEqCategory (juce::AudioProcessorValueTreeState& tree, int leftCategoryIndex, int newCategoryIndex)
{
    const auto left = getInstrumentEqCategoryName (leftCategoryIndex);
    // The left category is saved first. If that save fails, the function returns before the tree
    // is touched, so the gains are still in the parameters.
    if (left.isNotEmpty() && !saveInstrumentEqLastUsed (left, readInstrumentEqGains (tree)))
        return false;

    const auto chosen = getInstrumentEqCategoryName (newCategoryIndex);
    if (chosen.isNotEmpty())
        applyInstrumentEqGains (tree, loadInstrumentEqLastUsed (chosen));
    return true;
}
