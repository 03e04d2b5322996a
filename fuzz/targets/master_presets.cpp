// "masterPresets.json": an array of preset objects; what is read is written again.
#include "FuzzSupport.h"
#include "core/UserSettings.h"
#include "presets/MasterPresetFiles.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::Array<juce::var> written;
    fuzz::forEachElement (fuzz::parse (data, size), [&written] (const juce::var& v)
                          { written.add (masterPresetToVar (masterPresetFromVar (v))); });
    UserSettings::toCrlfUtf8 (PresetJson::toText (written));
    return 0;
}
