#include "presets/InstrumentEqPresets.h"

#include "core/InstrumentEqCategory.h"
#include "presets/MasterPresetFiles.h"
#include "presets/PresetOperations.h"
#include "core/ParamIDs.h"
#include "core/JsonReader.h"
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
    return PresetJson::writeArrayFile (getInstrumentEqPresetsFile(), presets, instrumentEqPresetToVar);
}

InstrumentEqGains loadInstrumentEqLastUsed (const juce::String& categoryName)
{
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

    // A file that is not an object is kept aside by the write below, not lost.
    auto content = UserSettings::readUserJsonFile (getInstrumentEqLastUsedFile(), UserSettings::isJsonObject);
    if (!JsonReader::isObject (content))
        content = juce::var (new juce::DynamicObject());

    content.getDynamicObject()->setProperty (juce::Identifier (categoryName), instrumentEqGainsToVar (gains));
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
