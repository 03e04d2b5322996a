#pragma once

#include <cstring>

// A read between a signal's samples through a 16-tap Kaiser-windowed sinc (beta 8, cut at 0.45 of
// the rate), each fraction's weights normalised to sum to 1. Up to a fifth of the rate its error is
// below -76 dB at every fraction. A linear read's error reaches -20 dB at 6 kHz (44.1 kHz); since
// it changes with the fraction, a shifter whose read positions move dulls and roughens the top.
namespace dsp::sincRead
{
// The taps, and how many of them lie before the sample the read falls after.
constexpr int taps = 16;
constexpr int tapsBefore = 7;

// One read's weights.
struct Weights
{
    alignas (32) float w[taps];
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

// Eight floats side by side: the reads below run in these, one AVX register where a caller is
// built for AVX2 (MIVORA_TARGET_CLONES_AVX2), two SSE registers or plain floats elsewhere. Each
// lane does the same float operations in the same order on every path, so all give the same bits.
using EightFloats = float __attribute__ ((vector_size (32)));

// The weights for a read at fraction (0 <= fraction < 1) past tap tapsBefore, interpolated
// between the table's phases.
inline void weightsAt (const Table& t, float fraction, Weights& out) noexcept
{
    const float position = fraction * static_cast<float> (phases);
    const int p = position < static_cast<float> (phases - 1) ? static_cast<int> (position) : phases - 1;
    const float u = position - static_cast<float> (p);
    for (int i = 0; i < taps; i += 8)
    {
        EightFloats v, step;
        std::memcpy (&v, t.weights + p * taps + i, sizeof (v));
        std::memcpy (&step, t.steps + p * taps + i, sizeof (step));
        v += u * step;
        std::memcpy (out.w + i, &v, sizeof (v));
    }
}

// x[0 .. taps) weighted, the lanes summed in a fixed order.
inline float apply (const Weights& weights, const float* x) noexcept
{
    EightFloats w0, w1, x0, x1;
    std::memcpy (&w0, weights.w, sizeof (w0));
    std::memcpy (&w1, weights.w + 8, sizeof (w1));
    std::memcpy (&x0, x, sizeof (x0));
    std::memcpy (&x1, x + 8, sizeof (x1));
    const EightFloats sum = w0 * x0 + w1 * x1;
    return ((sum[0] + sum[4]) + (sum[2] + sum[6])) + ((sum[1] + sum[5]) + (sum[3] + sum[7]));
}
} // namespace dsp::sincRead
