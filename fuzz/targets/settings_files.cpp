// The one-value settings files: a number in a range, or a trimmed text.
#include "FuzzSupport.h"
#include "core/UserSettings.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    for (const int maxValue : {1, 3})
    {
        const int value = UserSettings::parseIntSetting (data, size, maxValue);
        if (value < 0 || value > maxValue)
            __builtin_trap();
    }
    UserSettings::parseTextSetting (data, size);
    return 0;
}
