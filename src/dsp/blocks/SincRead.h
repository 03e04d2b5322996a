#pragma once

#include "dsp/blocks/Simd.h"

// A read between a signal's samples through a 16-tap Kaiser-windowed sinc (beta 8, cut at 0.45 of
// the rate), each fraction's weights normalised to sum to 1. Up to a fifth of the rate its error is
// below -76 dB at every fraction. A linear read's error reaches -20 dB at 6 kHz (44.1 kHz); since
// it changes with the fraction, a shifter whose read positions move dulls and roughens the top.
namespace dsp::sincRead
{
// The taps, and how many of them lie before the sample the read falls after.
constexpr int taps = 16;
constexpr int tapsBefore = 7;

struct Weights
{
    simd::Float4 w[taps / 4];
};

constexpr int phases = 256;

// Each phase's weights, and the step from them to the next phase's, for interpolating between.
struct Table
{
    float weights[phases * taps];
    float steps[phases * taps];
};

// Made at the first call (no heap memory, but time the audio thread need not spend: call it once
// while preparing).
const Table& table() noexcept;

// The weights for a read at fraction (0 <= fraction < 1) past tap tapsBefore, interpolated
// between the table's phases.
inline Weights at (const Table& t, float fraction) noexcept
{
    const float position = fraction * static_cast<float> (phases);
    const int p = position < static_cast<float> (phases - 1) ? static_cast<int> (position) : phases - 1;
    const auto u = simd::Float4::all (position - static_cast<float> (p));
    const float* w = t.weights + p * taps;
    const float* s = t.steps + p * taps;
    Weights out;
    for (int i = 0; i < taps / 4; ++i)
        out.w[i] = simd::Float4::load (w + 4 * i) + u * simd::Float4::load (s + 4 * i);
    return out;
}

// x[0 .. taps) weighted: the four lanes summed in pairs, the same bits with or without SSE.
inline float apply (const Weights& weights, const float* x) noexcept
{
    const auto sum = weights.w[0] * simd::Float4::load (x) + weights.w[1] * simd::Float4::load (x + 4) +
                     weights.w[2] * simd::Float4::load (x + 8) + weights.w[3] * simd::Float4::load (x + 12);
    float lanes[4];
    sum.storeTo (lanes);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}
} // namespace dsp::sincRead
