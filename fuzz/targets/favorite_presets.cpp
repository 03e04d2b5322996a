// "favoritePresets.json": an array of names.
#include "FuzzSupport.h"
#include "presets/MasterPresetFiles.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    favoritesFromVar (fuzz::parse (data, size));
    return 0;
}
