#include "presets/InstrumentEqPresets.h"

#include "dsp/InstrumentEqCategory.h"
#include "presets/MasterPresetFiles.h"
#include "presets/PresetOperations.h"
#include "core/ParamIDs.h"
#include "core/UserSettings.h"

namespace
{
const juce::String& bandParameterId (int band)
{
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
    return folder == juce::File() ? juce::File() : folder.getChildFile (name);
}

juce::var gainsToVar (const InstrumentEqGains& gains)
{
    juce::Array<juce::var> array;
    for (float g : gains)
        array.add (static_cast<double> (g));
    return array;
}

InstrumentEqGains gainsFromVar (const juce::var& value)
{
    InstrumentEqGains gains{};
    if (const auto* array = value.getArray())
        for (int k = 0; k < juce::jmin (array->size(), numInstrumentEqBands); ++k)
            gains[static_cast<size_t> (k)] = PresetJson::toGain (array->getReference (k));
    return gains;
}

const juce::Identifier nameKey{"name"};
const juce::Identifier categoryKey{"category"};
const juce::Identifier bandsKey{"bands"};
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

juce::var instrumentEqPresetToVar (const InstrumentEqPreset& preset)
{
    auto* object = new juce::DynamicObject();
    object->setProperty (nameKey, preset.name);
    object->setProperty (categoryKey, preset.category);
    object->setProperty (bandsKey, gainsToVar (preset.bands));
    return juce::var (object);
}

InstrumentEqPreset instrumentEqPresetFromVar (const juce::var& object)
{
    InstrumentEqPreset preset;
    preset.name = "Untitled";

    auto* dynamic = object.getDynamicObject();
    if (dynamic == nullptr || object.isArray())
        return preset;

    if (dynamic->hasProperty (nameKey))
        preset.name = object[nameKey].toString();

    preset.category = object[categoryKey].toString();
    preset.bands = gainsFromVar (object[bandsKey]);
    return preset;
}

std::vector<InstrumentEqPreset> loadInstrumentEqPresets()
{
    return PresetJson::readArrayFile<InstrumentEqPreset> (getInstrumentEqPresetsFile(), instrumentEqPresetFromVar);
}

bool saveInstrumentEqPresets (const std::vector<InstrumentEqPreset>& presets)
{
    return PresetJson::writeArrayFile (getInstrumentEqPresetsFile(), presets, instrumentEqPresetToVar);
}

InstrumentEqGains loadInstrumentEqLastUsed (const juce::String& categoryName)
{
    if (categoryName.isEmpty())
        return {};

    const auto content = PresetJson::readFile (getInstrumentEqLastUsedFile());
    if (content.getDynamicObject() == nullptr || content.isArray())
        return {};

    return gainsFromVar (content[juce::Identifier (categoryName)]);
}

bool saveInstrumentEqLastUsed (const juce::String& categoryName, const InstrumentEqGains& gains)
{
    // A property needs a name; an empty one cannot be stored or found again.
    if (categoryName.isEmpty())
        return false;

    auto content = PresetJson::readFile (getInstrumentEqLastUsedFile());
    if (content.getDynamicObject() == nullptr || content.isArray())
        content = juce::var (new juce::DynamicObject());

    content.getDynamicObject()->setProperty (juce::Identifier (categoryName), gainsToVar (gains));
    return UserSettings::writeUserFile (getInstrumentEqLastUsedFile(), PresetJson::toText (content));
}

std::vector<int> getInstrumentEqPresetsForCategory (const std::vector<InstrumentEqPreset>& presets, int categoryIndex)
{
    std::vector<int> positions;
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
    const auto trimmed = name.trim();
    const auto category = getInstrumentEqCategoryName (categoryIndex);
    if (trimmed.isEmpty() || category.isEmpty())
        return false;

    presets.push_back ({trimmed, category, gains});
    return true;
}

void switchInstrumentEqCategory (juce::AudioProcessorValueTreeState& tree, int leftCategoryIndex, int newCategoryIndex)
{
    const auto left = getInstrumentEqCategoryName (leftCategoryIndex);
    if (left.isNotEmpty())
        saveInstrumentEqLastUsed (left, readInstrumentEqGains (tree));

    const auto chosen = getInstrumentEqCategoryName (newCategoryIndex);
    if (chosen.isNotEmpty())
        applyInstrumentEqGains (tree, loadInstrumentEqLastUsed (chosen));
}
