// "soundboard.json": an array of pad objects; what is read must lie in the pads' ranges.
#include "FuzzSupport.h"
#include "soundboard/SoundboardFile.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::forEachElement (fuzz::parse (data, size),
                          [] (const juce::var& v)
                          {
                              const auto pad = padRecordFromVar (v);
                              if (pad.mode < 0 || pad.mode > 6 || pad.retrigger < 0 || pad.retrigger > 3 ||
                                  !std::isfinite (pad.gainDb) || std::abs (pad.gainDb) > 12.0f)
                                  __builtin_trap();
                          });
    return 0;
}
