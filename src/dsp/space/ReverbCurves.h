#pragma once

class ModulatedReverb;

// One Atmosphere reverb curve: the engine settings it selects.
struct ReverbCurveSettings
{
    float damping;
    float width;
    float lowShiftDb;
    float highShiftDb;
};

constexpr int numReverbCurves = 14;

// Curve index to settings; indices outside 1 to 13 give curve 0, "Close Quarters".
ReverbCurveSettings getReverbCurveSettings (int curveIndex) noexcept;

// The curve parameter arrives as a float: nearest whole number, anything outside 1 to 13 is curve 0.
int reverbCurveIndex (float curveValue) noexcept;

// Decay 0.1 to 10 seconds onto room size 0 to 1.
float reverbRoomSizeForDecay (float decaySeconds) noexcept;

// The Atmosphere reverb's per-block settings: room size from the decay, then the curve's
// damping, width and tone shifts.
void applyAtmosphereReverbSettings (ModulatedReverb& reverb, float decaySeconds, float curveValue) noexcept;
