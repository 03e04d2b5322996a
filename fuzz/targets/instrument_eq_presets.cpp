// "instrumentEqPresets.json": an array of preset objects with seven gains.
#include "FuzzSupport.h"
#include "presets/InstrumentEqPresetRecord.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::forEachElement (fuzz::parse (data, size),
                          [] (const juce::var& v) { instrumentEqPresetToVar (instrumentEqPresetFromVar (v)); });
    return 0;
}
