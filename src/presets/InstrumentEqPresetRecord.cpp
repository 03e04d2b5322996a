/*
 * Converts instrument-EQ presets and their seven band gains to and from JSON variants: gains
 * become an array of numbers, and a preset becomes an object with name, category and bands.
 * Reading relies on JsonReader defaults and PresetJson::toGain, so malformed input gives defaults
 * or zero gains instead of an error.
 */
#include "presets/InstrumentEqPresetRecord.h"

#include "core/JsonReader.h"
#include "presets/MasterPresetFiles.h"

namespace
{
const juce::Identifier nameKey{"name"};
const juce::Identifier categoryKey{"category"};
const juce::Identifier bandsKey{"bands"};
} // namespace

juce::var instrumentEqGainsToVar (const InstrumentEqGains& gains)
{
    juce::Array<juce::var> array;
    for (float g : gains)
        array.add (static_cast<double> (g));
    return array;
}

InstrumentEqGains instrumentEqGainsFromVar (const juce::var& value)
{
    InstrumentEqGains gains{};
    // Reads at most seven elements. A shorter array leaves the remaining bands at the 0 they were
    // initialised to, and a value that is not an array gives seven zeros.
    if (const auto* array = value.getArray())
        for (int k = 0; k < juce::jmin (array->size(), numInstrumentEqBands); ++k)
            gains[static_cast<size_t> (k)] = PresetJson::toGain (array->getReference (k));
    return gains;
}

juce::var instrumentEqPresetToVar (const InstrumentEqPreset& preset)
{
    auto* object = new juce::DynamicObject();
    object->setProperty (nameKey, preset.name);
    object->setProperty (categoryKey, preset.category);
    object->setProperty (bandsKey, instrumentEqGainsToVar (preset.bands));
    return juce::var (object);
}

InstrumentEqPreset instrumentEqPresetFromVar (const juce::var& object)
{
    using namespace JsonReader;
    InstrumentEqPreset preset;
    preset.name = toText (get (object, nameKey, "Untitled"), "Untitled");
    preset.category = toText (get (object, categoryKey));
    preset.bands = instrumentEqGainsFromVar (get (object, bandsKey));
    return preset;
}

InstrumentEqGains lastUsedGainsFromVar (const juce::var& content, const juce::String& categoryName)
{
    if (categoryName.isEmpty())
        return {};
    // The category's name is itself the property key in the last-used object. A category with no
    // stored entry therefore comes back as seven zeros from instrumentEqGainsFromVar.
    return instrumentEqGainsFromVar (JsonReader::get (content, juce::Identifier (categoryName)));
}
