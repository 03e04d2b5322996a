// "instrumentEqLastUsed.json": an object of seven gains per category name.
#include "FuzzSupport.h"
#include "presets/InstrumentEqPresetRecord.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto content = fuzz::parse (data, size);
    // These category names are tried whether or not the file holds them, then every key it does
    // hold, so both missing and unexpected categories reach the reader.
    for (const auto* name : {"General", "Acoustic Guitar", "Piano", "Keyboards", "Bass", "Guitar"})
        lastUsedGainsFromVar (content, name);
    if (auto* object = JsonReader::asObject (content))
        for (const auto& property : object->getProperties())
            lastUsedGainsFromVar (content, property.name.toString());
    return 0;
}
