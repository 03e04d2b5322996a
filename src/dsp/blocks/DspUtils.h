#pragma once

#include <algorithm>
#include <cmath>

namespace dsp
{
// Writes n samples into a ring of size samples from slot from on, wrapping once at most (n is at
// most size).
inline void copyIntoRing (float* ring, int size, int from, const float* source, int n) noexcept
{
    const int first = std::min (n, size - from);
    std::copy (source, source + first, ring + from);
    std::copy (source + first, source + n, ring);
}

// Reads n samples out of a ring of size samples from slot from on, wrapping once at most.
inline void copyOutOfRing (float* destination, const float* ring, int size, int from, int n) noexcept
{
    const int first = std::min (n, size - from);
    std::copy (ring + from, ring + from + first, destination);
    std::copy (ring, ring + (n - first), destination + first);
}

// dB to linear gain; anything at or below -100 dB is silence. 0 dB, where every gain knob rests,
// is exactly 1 without the call.
inline float dbToGain (float db) noexcept
{
    return db <= -100.0f ? 0.0f : db == 0.0f ? 1.0f : std::pow (10.0f, db * 0.05f);
}

// The share at position of a raised-cosine crossfade over length samples, 0 to 1; two shares at
// position and length - position add up to one.
inline float raisedCosineShare (int position, int length) noexcept
{
    return 0.5f - 0.5f * std::cos (3.14159265358979323846f * static_cast<float> (position) / static_cast<float> (length));
}

// from moved a share of the way to to. At a share of 0 or 1 it is exactly the one sound, as
// from + share * (to - from) need not be: a crossfade's ends then match the sound that plays on
// alone, wherever a block boundary puts the switch between the two.
inline float crossfadeExact (float from, float to, float share) noexcept
{
    return share <= 0.0f ? from : share >= 1.0f ? to : from + share * (to - from);
}

// Linear level to dB with a floor of -100 dB, the meters' silence.
inline float gainToDb (float gain) noexcept
{
    return gain <= 1.0e-5f ? -100.0f : std::max (-100.0f, 20.0f * std::log10 (gain));
}

// Per-sample coefficient of a one-pole follower with the given time constant.
inline float smoothingCoefficient (double seconds, double sampleRate) noexcept
{
    return (seconds > 0.0 && sampleRate > 0.0) ? static_cast<float> (std::exp (-1.0 / (seconds * sampleRate))) : 0.0f;
}

// Choice parameters arrive as floats: nearest whole number, halves away from zero, clamped.
inline int choiceIndex (float value, int count) noexcept
{
    return std::clamp (static_cast<int> (std::lround (value)), 0, count - 1);
}

// Cut knobs run 0..1 and map exponentially onto 20 Hz .. 20 kHz.
inline float cutKnobToHz (float knob) noexcept
{
    return 20.0f * std::pow (1000.0f, std::clamp (knob, 0.0f, 1.0f));
}

// Filter corners stay clear of Nyquist so biquads remain stable at any sample rate.
inline float safeFilterFrequency (float hz, double sampleRate) noexcept
{
    return std::clamp (hz, 1.0f, static_cast<float> (0.45 * sampleRate));
}
} // namespace dsp
