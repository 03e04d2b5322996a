// An exported ".mvpreset": one preset object with a name and values.
#include "FuzzSupport.h"
#include "presets/MasterPresetFiles.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    MasterPreset preset;
    if (presetFileFromVar (fuzz::parse (data, size), preset) && preset.name.isEmpty())
        __builtin_trap();
    return 0;
}
