// "midiBindings.json": an array of binding objects.
#include "FuzzSupport.h"
#include "learn/BindingFiles.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::forEachElement (fuzz::parse (data, size), [] (const juce::var& v) { midiBindingFromVar (v); });
    return 0;
}
