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
} // namespace dsp
