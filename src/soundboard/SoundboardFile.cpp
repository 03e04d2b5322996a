/*
 * Turns one parsed soundboard entry into a PadRecord, clamping each number into its range so that
 * malformed or out-of-range values reach the engine only as defaults or limits.
 */
#include "soundboard/SoundboardFile.h"

#include "core/JsonReader.h"
#include "soundboard/PadPlaybackMode.h"
#include "soundboard/RetriggerBehaviour.h"

#include <cmath>
#include <limits>

PadRecord padRecordFromVar (const juce::var& entry)
{
    using namespace JsonReader;
    PadRecord record;
    record.mode = juce::jlimit (0, PadPlaybackMode::count - 1, toInt (get (entry, "mode")));
    record.retrigger = juce::jlimit (0, RetriggerBehaviour::count - 1, toInt (get (entry, "retrigger")));

    // A missing gain, read with a NaN default, fails the isfinite test below and becomes 0 dB; a
    // finite 20 clamps to 12.
    const auto gain = toDouble (get (entry, "gain"), std::numeric_limits<double>::quiet_NaN());
    record.gainDb = std::isfinite (gain) ? static_cast<float> (juce::jlimit (-12.0, 12.0, gain)) : 0.0f;

    const auto path = get (entry, "path");
    if (path.isString())
        record.path = path.toString();
    return record;
}
