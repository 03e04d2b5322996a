#pragma once

namespace dsp
{
// tanh of each value, eight at a time where the processor has AVX2, with exactly the bits
// std::tanh gives: the C library's float tanh, step for step. A per-sample shaper spent most of
// its time in the library call; this keeps its output to the bit, so renders do not move.
//
// Input and output may be the same array. A single value goes through the same arithmetic.
void tanhRun (const float* x, float* y, int numValues) noexcept;
float tanhOf (float x) noexcept;

// dsp::gainToDb of each value and std::pow (10.0f, x) of each value, eight at a time where the
// processor has AVX2 and FMA, with the C library's bits: its float log and pow are formed in
// double from small tables, and these follow them step for step (the library picks the same
// fused steps on such processors). Followers that take a level or a gain per sample spent much
// of their time in the calls. Input and output may be the same array.
void gainToDbRun (const float* gains, float* levelsDb, int numValues) noexcept;
void powTenRun (const float* exponents, float* values, int numValues) noexcept;
} // namespace dsp
