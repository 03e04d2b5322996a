/*
 * Reads and writes user master presets, the favourites list and single exported preset files as
 * JSON. It also defines the PresetJson number helpers that the instrument-EQ records use. A preset
 * maps to an object with name, author, four module indices and a "values" array of {"id", "v"}
 * pairs. Category and isUser are not written, and every preset read back is marked as a user
 * preset. A single preset file is accepted only when it has both a name and values and the name is
 * not empty.
 */
#include "presets/MasterPresetFiles.h"

#include "core/JsonReader.h"
#include "core/UserSettings.h"

#include <cmath>
#include <limits>

namespace PresetJson
{
juce::String toText (const juce::var& value)
{
    // Produces multi-line text with up to 15 decimal places, so gains written as doubles keep
    // nearly all their precision.
    return juce::JSON::toString (value, false, 15);
}

float toStorableFloat (double value)
{
    // NaN is mapped to 0 because it cannot be clamped. Anything beyond float range, infinities
    // included, is clamped to plus or minus float's largest value; for example, 1e40 becomes about
    // 3.4e38.
    if (std::isnan (value))
        return 0.0f;

    constexpr auto largest = static_cast<double> (std::numeric_limits<float>::max());
    return static_cast<float> (juce::jlimit (-largest, largest, value));
}

float toGain (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isString())
        return toStorableFloat (JsonReader::toDouble (value));
    return 0.0f;
}
} // namespace PresetJson

namespace
{
juce::File childOfSettingsFolder (const char* name)
{
    const auto folder = UserSettings::getUserSettingsFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile (name);
}

const juce::Identifier nameKey{"name"};
const juce::Identifier authorKey{"author"};
const juce::Identifier controlKey{"controlPresetIndex"};
const juce::Identifier characterKey{"characterPresetIndex"};
const juce::Identifier atmosphereKey{"atmospherePresetIndex"};
const juce::Identifier powerKey{"powerPresetIndex"};
const juce::Identifier valuesKey{"values"};
const juce::Identifier idKey{"id"};
const juce::Identifier valueKey{"v"};
} // namespace

juce::File getMasterPresetsFile()
{
    return childOfSettingsFolder ("masterPresets.json");
}
juce::File getFavoritePresetsFile()
{
    return childOfSettingsFolder ("favoritePresets.json");
}

juce::var masterPresetToVar (const MasterPreset& preset)
{
    juce::Array<juce::var> values;
    for (const auto& entry : preset.values)
    {
        auto* item = new juce::DynamicObject();
        item->setProperty (idKey, entry.id);
        // Each float is widened to double for the JSON number; PresetJson::toText keeps up to 15
        // decimal places when writing.
        item->setProperty (valueKey, static_cast<double> (entry.value));
        values.add (juce::var (item));
    }

    auto* object = new juce::DynamicObject();
    object->setProperty (nameKey, preset.name);
    // Written even when empty; category and isUser are never written.
    object->setProperty (authorKey, preset.author);
    object->setProperty (controlKey, preset.controlPresetIndex);
    object->setProperty (characterKey, preset.characterPresetIndex);
    object->setProperty (atmosphereKey, preset.atmospherePresetIndex);
    object->setProperty (powerKey, preset.powerPresetIndex);
    object->setProperty (valuesKey, values);
    return juce::var (object);
}

MasterPreset masterPresetFromVar (const juce::var& object)
{
    using namespace JsonReader;
    MasterPreset preset;
    // Set before the object test, so even a non-object entry reads as a user preset named
    // "Untitled", with no values and all four indices 0.
    preset.isUser = true;
    preset.name = "Untitled";

    if (!isObject (object))
        return preset;

    // A name that is present is kept as written, even when empty.
    preset.name = toText (get (object, nameKey, "Untitled"), "Untitled");
    preset.author = toText (get (object, authorKey));
    // The indices are taken without a range check; -1 ("nothing shown") survives the round trip.
    preset.controlPresetIndex = toInt (get (object, controlKey));
    preset.characterPresetIndex = toInt (get (object, characterKey));
    preset.atmospherePresetIndex = toInt (get (object, atmosphereKey));
    preset.powerPresetIndex = toInt (get (object, powerKey));

    if (const auto* values = get (object, valuesKey).getArray())
    {
        for (const auto& item : *values)
        {
            // The variant's own conversion: a missing or null "v" and anything without a
            // number give 0, numeric text its number. A non-object entry reads as {"", 0}.
            preset.values.push_back ({toText (get (item, idKey)), toFloat (get (item, valueKey))});
        }
    }

    return preset;
}

std::vector<MasterPreset> loadUserPresets()
{
    return PresetJson::readArrayFile<MasterPreset> (getMasterPresetsFile(), masterPresetFromVar);
}

bool saveUserPresets (const std::vector<MasterPreset>& presets)
{
    return PresetJson::replaceArrayFile (getMasterPresetsFile(), presets, masterPresetToVar);
}

juce::StringArray favoritesFromVar (const juce::var& content)
{
    juce::StringArray names;
    // Content that is not an array gives an empty list.
    if (const auto* array = content.getArray())
        for (const auto& item : *array)
            if (JsonReader::isScalar (item)) // an object's or array's text would be a memory address
                names.add (item.toString());
    return names;
}

juce::StringArray loadFavoritePresets()
{
    return favoritesFromVar (UserSettings::readUserJsonFile (getFavoritePresetsFile(), UserSettings::isJsonArray));
}

bool saveFavoritePresets (const juce::StringArray& names)
{
    return UserSettings::updateUserJsonArray (getFavoritePresetsFile(),
                                              [&names] (juce::Array<juce::var>& entries)
                                              {
                                                  // The stored array is emptied and refilled, so the
                                                  // names given replace whatever the file held,
                                                  // including another editor's favourites.
                                                  entries.clearQuick();
                                                  for (const auto& name : names)
                                                      entries.add (name);
                                                  return true;
                                              });
}

bool presetFileFromVar (const juce::var& content, MasterPreset& result)
{
    // Only the presence of both keys is tested, not their types.
    if (!JsonReader::hasKey (content, nameKey) || !JsonReader::hasKey (content, valuesKey))
        return false;

    // null reads as an empty name, which nothing could select.
    auto preset = masterPresetFromVar (content);
    // An empty name is refused, since nothing could select it.
    if (preset.name.isEmpty())
        return false;

    result = std::move (preset);
    return true;
}

bool readPresetFile (const juce::File& file, MasterPreset& result)
{
    // The user's own file: refused when unusable, never moved or rewritten.
    juce::var content;
    // Any state other than parsed is refused.
    if (JsonReader::readFile (file, content) != JsonReader::FileState::parsed)
        return false;
    return presetFileFromVar (content, result);
}

bool writePresetFile (const MasterPreset& preset, const juce::File& file)
{
    // The chooser hands us a folder that exists; never create one on the user's behalf.
    if (file.getFullPathName().isEmpty() || !file.getParentDirectory().isDirectory())
        return false;

    // The file gets the same multi-line text that the preset list's serialisation produces.
    return UserSettings::writeUserFile (file, PresetJson::toText (masterPresetToVar (preset)));
}
