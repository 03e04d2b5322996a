/*
 * Turns the Atmosphere reverb's decay and curve parameters into ModulatedReverb settings. The
 * decay maps linearly onto room size, and the curve value is rounded to an index into a fixed
 * table of damping, width and shelf shifts. Any non-finite or out-of-range input falls back to
 * room size 0 or curve 0.
 */
#include "ReverbCurves.h"
#include "ModulatedReverb.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// In the order of the curve parameter's choices.
constexpr std::array<ReverbCurveSettings, numReverbCurves> curves{{
    {0.5f, 0.7f, 0.0f, 0.0f},    // Close Quarters
    {0.8f, 1.0f, 2.0f, -3.0f},   // Shadow Hall
    {0.2f, 1.0f, -1.0f, 2.0f},   // Steel Bloom
    {0.3f, 1.0f, 0.0f, 1.0f},    // Clearwave
    {0.4f, 0.85f, 0.0f, 0.0f},   // Stone Chamber
    {0.25f, 0.9f, -1.0f, 2.0f},  // Quick Bloom
    {0.1f, 1.0f, -2.0f, 4.0f},   // Glass Air
    {0.3f, 1.0f, 0.0f, 2.0f},    // Sunlit Hall
    {0.55f, 0.85f, 2.0f, -2.0f}, // Everglow
    {0.35f, 1.0f, 1.0f, 1.0f},   // Full Bloom
    {0.5f, 0.9f, 0.0f, 0.0f},    // Open Space
    {0.7f, 0.6f, 2.0f, -4.0f},   // Old Tape
    {0.5f, 0.8f, 0.0f, 0.0f},    // Whisper Space
    {0.15f, 1.0f, 0.0f, 3.0f},   // Cathedral
}};
} // namespace

ReverbCurveSettings getReverbCurveSettings (int curveIndex) noexcept
{
    return curves[(curveIndex >= 1 && curveIndex < numReverbCurves) ? (size_t)curveIndex : 0];
}

int reverbCurveIndex (float curveValue) noexcept
{
    if (!std::isfinite (curveValue))
        return 0;
    // Clamping before lround keeps huge values from overflowing the long. For example, 2.6 rounds
    // to 3, while 13.6 rounds to 14 and so gives curve 0.
    const auto index = std::lround (std::clamp (curveValue, -1.0f, (float)numReverbCurves));
    return (index >= 1 && index < numReverbCurves) ? (int)index : 0;
}

float reverbRoomSizeForDecay (float decaySeconds) noexcept
{
    if (!std::isfinite (decaySeconds))
        return 0.0f;
    // 0.1 s gives 0 and 10 s gives 1; 5.05 s gives 4.95 / 9.9 = 0.5.
    return std::clamp ((decaySeconds - 0.1f) / 9.9f, 0.0f, 1.0f);
}

void applyAtmosphereReverbSettings (ModulatedReverb& reverb, float decaySeconds, float curveValue) noexcept
{
    reverb.setRoomSize (reverbRoomSizeForDecay (decaySeconds));

    const auto curve = getReverbCurveSettings (reverbCurveIndex (curveValue));
    reverb.setDamping (curve.damping);
    reverb.setWidth (curve.width);
    reverb.setToneShift (curve.lowShiftDb, curve.highShiftDb);
}
