#include "ModulatedReverb.h"
#include "dsp/blocks/DspUtils.h"
#include "dsp/blocks/Simd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>


namespace
{
constexpr std::array<int, ModulatedReverb::numCombs> combTunings{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<int, ModulatedReverb::numAllpasses> allpassTunings{556, 441, 341, 225};
constexpr int stereoSpread = 23;
constexpr int combHeadroom = 10;
constexpr float modulationDepthSamples = 3.0f;
constexpr float allpassFeedback = 0.5f;
constexpr float inputGain = 0.015f;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// Sixteen combs each need a sine per sample; a linearly interpolated table of 2048 steps is
// accurate to a few millionths of the 3-sample depth and costs a fraction of std::sin. The
// phases stay within 0 .. 2π, so the table is read unchecked. It is laid out and read as the
// framework's lookup-table transform does it (same points, same index arithmetic), in an array
// of our own so that eight sweeps can be read at once.
struct SweepTable
{
    static constexpr int numPoints = 2049;
    float scaler;
    float values[numPoints + 1];

    SweepTable() noexcept : scaler ((float)(numPoints - 1) / (twoPi - 0.0f))
    {
        for (int i = 0; i < numPoints; ++i)
            values[i] =
                std::sin (juce::jlimit (0.0f, twoPi, juce::jmap ((float)i, 0.0f, (float)(numPoints - 1), 0.0f, twoPi)));
        values[numPoints] = values[numPoints - 1];
    }

    float at (float phase) const noexcept
    {
        const float index = scaler * phase;
        const auto i = (unsigned int)index;
        const float f = index - (float)i;
        return values[i] + f * (values[i + 1] - values[i]);
    }
};

const SweepTable sweepTable;

// Clamps to 0..1; a NaN must never reach the feedback loops, so it becomes the given fallback.
inline float unitOr (float value, float fallback) noexcept
{
    return std::isnan (value) ? fallback : juce::jlimit (0.0f, 1.0f, value);
}

inline float toneDb (float db) noexcept
{
    return std::isnan (db) ? 0.0f : juce::jlimit (-100.0f, 24.0f, db);
}

int scaledLength (int tuning, double scale)
{
    // Halves go away from zero; a line shorter than 2 samples collapses to 1.
    const auto length = (int)std::lround (tuning * scale);
    return length < 2 ? 1 : length;
}

// Samples per pass over the combs; the scratch runs live on the stack.
constexpr int chunkSize = ModulatedReverb::runScratchLength;
using Modulations = float[ModulatedReverb::numCombs][chunkSize];

// The read positions' modulation of the eight comb pairs for a run of samples: each LFO advanced
// and looked up once for both combs of its pair, whose phases always match (same rate, same start).
void sweepLfo (ModulatedReverb::Comb& comb, float* modulation, int numSamples) noexcept
{
    const float increment = comb.lfoIncrement;
    float phase = comb.lfoPhase;
    for (int n = 0; n < numSamples; ++n)
    {
        phase += increment;
        if (phase > twoPi)
            phase -= twoPi;
        modulation[n] = modulationDepthSamples * sweepTable.at (phase);
    }
    comb.lfoPhase = phase;
}

#if MIVORA_SIMD_X86
// Rows of eight floats become columns: out[k][c] = in[c][k].
MIVORA_TARGET ("avx2") inline void transposeEight (const __m256 (&in)[8], __m256 (&out)[8]) noexcept
{
    const __m256 t0 = _mm256_unpacklo_ps (in[0], in[1]), t1 = _mm256_unpackhi_ps (in[0], in[1]);
    const __m256 t2 = _mm256_unpacklo_ps (in[2], in[3]), t3 = _mm256_unpackhi_ps (in[2], in[3]);
    const __m256 t4 = _mm256_unpacklo_ps (in[4], in[5]), t5 = _mm256_unpackhi_ps (in[4], in[5]);
    const __m256 t6 = _mm256_unpacklo_ps (in[6], in[7]), t7 = _mm256_unpackhi_ps (in[6], in[7]);
    const __m256 u0 = _mm256_shuffle_ps (t0, t2, 0x44), u1 = _mm256_shuffle_ps (t0, t2, 0xee);
    const __m256 u2 = _mm256_shuffle_ps (t1, t3, 0x44), u3 = _mm256_shuffle_ps (t1, t3, 0xee);
    const __m256 u4 = _mm256_shuffle_ps (t4, t6, 0x44), u5 = _mm256_shuffle_ps (t4, t6, 0xee);
    const __m256 u6 = _mm256_shuffle_ps (t5, t7, 0x44), u7 = _mm256_shuffle_ps (t5, t7, 0xee);
    out[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
    out[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
    out[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
    out[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
    out[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
    out[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
    out[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
    out[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
}

// The eight sweeps side by side, one lane each, the table read by gathers: each lane does the
// same float operations in the same order as sweepLfo (no fused multiply-add), so the result is
// the same to the bit.
MIVORA_TARGET ("avx2") void
sweepLfosAvx2 (std::array<ModulatedReverb::Comb, ModulatedReverb::numCombs>& combs, Modulations& modulation,
               int numSamples) noexcept
{
    static_assert (ModulatedReverb::numCombs == 8);
    alignas (32) float lanes[8];
    for (int i = 0; i < 8; ++i)
        lanes[i] = combs[(size_t)i].lfoPhase;
    __m256 phase = _mm256_load_ps (lanes);
    for (int i = 0; i < 8; ++i)
        lanes[i] = combs[(size_t)i].lfoIncrement;
    const __m256 increment = _mm256_load_ps (lanes);
    const __m256 turn = _mm256_set1_ps (twoPi);
    const __m256 scaler = _mm256_set1_ps (sweepTable.scaler);
    const __m256 depth = _mm256_set1_ps (modulationDepthSamples);
    const __m256i one = _mm256_set1_epi32 (1);

    for (int n = 0; n < numSamples; n += 8)
    {
        // Eight samples of the eight sweeps, then turned into the combs' rows (past the run's
        // end the rows take values nobody reads).
        __m256 columns[8], rows[8], fractions[8];
        __m256i indices[8];
        const int steps = std::min (8, numSamples - n);
        __m256i sameStep = _mm256_set1_epi32 (-1);
        // Mostly no sweep completes a turn within the eight samples, and the phases are plain
        // sums (taking off zero is exact); only where one does are the steps taken with the turn.
        __m256 phases[8];
        __m256 turned = _mm256_setzero_ps();
        __m256 p = phase;
        for (int k = 0; k < steps; ++k)
        {
            phases[k] = p = _mm256_add_ps (p, increment);
            turned = _mm256_or_ps (turned, _mm256_cmp_ps (p, turn, _CMP_GT_OQ));
        }
        if (_mm256_movemask_ps (turned) != 0)
        {
            p = phase;
            for (int k = 0; k < steps; ++k)
            {
                // Past a full turn a lane takes the turn off; the others take off zero.
                const __m256 next = _mm256_add_ps (p, increment);
                phases[k] = p = _mm256_sub_ps (next, _mm256_and_ps (_mm256_cmp_ps (next, turn, _CMP_GT_OQ), turn));
            }
        }
        phase = p;
        for (int k = 0; k < steps; ++k)
        {
            const __m256 index = _mm256_mul_ps (scaler, phases[k]);
            indices[k] = _mm256_cvttps_epi32 (index);
            fractions[k] = _mm256_sub_ps (index, _mm256_cvtepi32_ps (indices[k]));
            sameStep = _mm256_and_si256 (sameStep, _mm256_cmpeq_epi32 (indices[k], indices[0]));
        }
        // A sweep crosses a step of the table only every eighty-odd samples: mostly the eight
        // samples of every lane read the same two points, gathered once.
        const bool oneStep = _mm256_movemask_epi8 (sameStep) == -1;
        __m256 x0 = _mm256_i32gather_ps (sweepTable.values, indices[0], 4);
        __m256 x1 = _mm256_i32gather_ps (sweepTable.values, _mm256_add_epi32 (indices[0], one), 4);
        for (int k = 0; k < steps; ++k)
        {
            if (k > 0 && !oneStep)
            {
                x0 = _mm256_i32gather_ps (sweepTable.values, indices[k], 4);
                x1 = _mm256_i32gather_ps (sweepTable.values, _mm256_add_epi32 (indices[k], one), 4);
            }
            columns[k] =
                _mm256_mul_ps (depth, _mm256_add_ps (x0, _mm256_mul_ps (fractions[k], _mm256_sub_ps (x1, x0))));
        }
        for (int k = steps; k < 8; ++k)
            columns[k] = _mm256_setzero_ps();
        transposeEight (columns, rows);
        for (int c = 0; c < 8; ++c)
            _mm256_storeu_ps (&modulation[c][n], rows[c]);
    }

    _mm256_store_ps (lanes, phase);
    for (int i = 0; i < 8; ++i)
        combs[(size_t)i].lfoPhase = lanes[i];
}
#endif

// What a comb's line gives at one sample, read at the swept position.
inline float readCombSample (const float* line, int length, int position, int delaySamples, float modulation) noexcept
{
    // The sweep is at most 3 samples and the line 10 longer than the delay: one turn of the
    // ring at most either way.
    float readPosition = (float)(position - delaySamples) - modulation;
    if (readPosition < 0.0f)
        readPosition += (float)length;
    if (readPosition >= (float)length)
        readPosition -= (float)length;

    const int index0 = std::min ((int)readPosition, length - 1);
    const int index1 = index0 + 1 == length ? 0 : index0 + 1;
    const float frac = readPosition - (float)index0;
    return line[index0] + frac * (line[index1] - line[index0]);
}

#if MIVORA_SIMD_X86
// The same reads eight samples at a time, the two points of each gathered: each lane does the
// same float operations in the same order as readCombSample (no fused multiply-add), so the
// result is the same to the bit. Returns how many samples it read.
MIVORA_TARGET ("avx2") int readCombLineAvx2 (const float* line, int length, int writeIndex, int delaySamples,
                                                        const float* modulation, float* out, int numSamples) noexcept
{
    const __m256i lane = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i lengths = _mm256_set1_epi32 (length);
    const __m256i lastIndex = _mm256_set1_epi32 (length - 1);
    const __m256i delays = _mm256_set1_epi32 (delaySamples);
    const __m256 lengthF = _mm256_set1_ps ((float)length);
    const __m256 zero = _mm256_setzero_ps();
    const __m256i zeroInt = _mm256_setzero_si256(), seven = _mm256_set1_epi32 (7), fourteen = _mm256_set1_epi32 (14);
    int n = 0;
    for (; n + 8 <= numSamples; n += 8)
    {
        __m256i position = _mm256_add_epi32 (_mm256_set1_epi32 (writeIndex + n), lane);
        position = _mm256_sub_epi32 (position, _mm256_and_si256 (_mm256_cmpgt_epi32 (position, lastIndex), lengths));
        __m256 readPosition =
            _mm256_sub_ps (_mm256_cvtepi32_ps (_mm256_sub_epi32 (position, delays)), _mm256_loadu_ps (modulation + n));
        // A turn added or taken off where needed; elsewhere nothing is added, as in the scalar code.
        readPosition = _mm256_blendv_ps (readPosition, _mm256_add_ps (readPosition, lengthF),
                                         _mm256_cmp_ps (readPosition, zero, _CMP_LT_OQ));
        readPosition = _mm256_blendv_ps (readPosition, _mm256_sub_ps (readPosition, lengthF),
                                         _mm256_cmp_ps (readPosition, lengthF, _CMP_GE_OQ));
        const __m256i index0 = _mm256_min_epi32 (_mm256_cvttps_epi32 (readPosition), lastIndex);
        const __m256 frac = _mm256_sub_ps (readPosition, _mm256_cvtepi32_ps (index0));
        __m256 a, b;
        // The sweep moves a read by far less than a sample per sample, so the eight reads lie
        // within sixteen samples of the first: two loads and a shuffle of each serve them where
        // those sixteen do not cross the ring's end. Elsewhere they are gathered.
        const int first = _mm256_cvtsi256_si32 (index0);
        const __m256i offset = _mm256_sub_epi32 (index0, _mm256_set1_epi32 (first));
        const bool nearby = _mm256_movemask_epi8 (_mm256_or_si256 (_mm256_cmpgt_epi32 (offset, fourteen),
                                                                   _mm256_cmpgt_epi32 (zeroInt, offset)))
                            == 0;
        if (_mm256_movemask_epi8 (_mm256_cmpeq_epi32 (offset, lane)) == -1 && first + 9 <= length)
        {
            // Mostly the sweep moves no read across a sample within the eight: they follow on.
            a = _mm256_loadu_ps (line + first);
            b = _mm256_loadu_ps (line + first + 1);
        }
        else if (nearby && first + 16 <= length)
        {
            const __m256 low = _mm256_loadu_ps (line + first), high = _mm256_loadu_ps (line + first + 8);
            const __m256i offset1 = _mm256_add_epi32 (offset, _mm256_set1_epi32 (1));
            a = _mm256_blendv_ps (_mm256_permutevar8x32_ps (low, offset), _mm256_permutevar8x32_ps (high, offset),
                                  _mm256_castsi256_ps (_mm256_cmpgt_epi32 (offset, seven)));
            b = _mm256_blendv_ps (_mm256_permutevar8x32_ps (low, offset1), _mm256_permutevar8x32_ps (high, offset1),
                                  _mm256_castsi256_ps (_mm256_cmpgt_epi32 (offset1, seven)));
        }
        else
        {
            __m256i index1 = _mm256_add_epi32 (index0, _mm256_set1_epi32 (1));
            index1 = _mm256_andnot_si256 (_mm256_cmpeq_epi32 (index1, lengths), index1);
            a = _mm256_i32gather_ps (line, index0, 4);
            b = _mm256_i32gather_ps (line, index1, 4);
        }
        _mm256_storeu_ps (out + n, _mm256_add_ps (a, _mm256_mul_ps (frac, _mm256_sub_ps (b, a))));
    }
    return n;
}

#endif

// What a comb's line gives over a run of samples. The run is at most as long as the shortest
// delay allows (see processCombPair), so every read sees only samples written before the run:
// reading ahead of the writes gives what the sample-by-sample loop read.
void readCombLine (const float* line, int length, int writeIndex, int delaySamples, const float* modulation, float* out,
                   int numSamples) noexcept
{
    int n = 0;
#if MIVORA_SIMD_X86
    if (dsp::simd::hasAvx2())
        n = readCombLineAvx2 (line, length, writeIndex, delaySamples, modulation, out, numSamples);
#endif
    for (; n < numSamples; ++n)
    {
        int position = writeIndex + n;
        if (position >= length)
            position -= length;
        out[n] = readCombSample (line, length, position, delaySamples, modulation[n]);
    }
}

#if MIVORA_SIMD_X86
// The eight combs of one side over a run of samples, their feedback loops side by side, one lane
// each: the lines are read for the run first, then the damping of each lane does the same float
// operations in the same order as processCombPair, eight samples at a time turned from the
// combs' rows into columns and back; the new samples are written to the lines after the run
// (the run reads none of them), and the outputs are added to the sum in comb order, as the
// comb-by-comb loop adds them. The same to the bit.
MIVORA_TARGET ("avx2") void processCombSideAvx2 (std::array<ModulatedReverb::Comb, 8>& combs,
                                                            const Modulations& modulation, const float* input,
                                                            float* sum, int numSamples, Modulations& outputs) noexcept
{
    int shortestDelay = combs[0].delaySamples;
    for (const auto& comb : combs)
        shortestDelay = std::min (shortestDelay, comb.delaySamples);
    // See processCombPair: a run may not read what it writes itself.
    const int longestRun = std::max (1, shortestDelay - 4);

    alignas (32) float values[8];
    const auto fill = [&combs, &values] (float ModulatedReverb::Comb::*field)
    {
        for (int c = 0; c < 8; ++c)
            values[c] = combs[(size_t)c].*field;
    };
    fill (&ModulatedReverb::Comb::damp1);
    const __m256 damp1 = _mm256_load_ps (values);
    fill (&ModulatedReverb::Comb::damp2);
    const __m256 damp2 = _mm256_load_ps (values);
    fill (&ModulatedReverb::Comb::feedback);
    const __m256 feedback = _mm256_load_ps (values);
    fill (&ModulatedReverb::Comb::filterStore);
    __m256 store = _mm256_load_ps (values);

    // What each comb writes over the run, in rows like the outputs.
    alignas (32) float written[8][chunkSize + 8];

    for (int start = 0; start < numSamples;)
    {
        const int count = std::min ({numSamples - start, longestRun, chunkSize});
        for (int c = 0; c < 8; ++c)
        {
            auto& comb = combs[(size_t)c];
            readCombLine (comb.buffer.data(), (int)comb.buffer.size(), comb.writeIndex, comb.delaySamples,
                          modulation[c] + start, outputs[c], count);
        }

        for (int c = 0; c < 8; ++c)
            for (int n = 0; n < count; ++n)
                sum[start + n] += outputs[c][n];

        for (int n = 0; n < count; n += 8)
        {
            // Past the run's end the rows hold stale samples; their lanes are never used.
            __m256 rows[8], columns[8];
            for (int c = 0; c < 8; ++c)
                rows[c] = _mm256_loadu_ps (&outputs[c][n]);
            transposeEight (rows, columns);
            const int steps = std::min (8, count - n);
            for (int k = 0; k < steps; ++k)
            {
                store = _mm256_add_ps (_mm256_mul_ps (store, damp1), _mm256_mul_ps (columns[k], damp2));
                columns[k] = _mm256_add_ps (_mm256_mul_ps (store, feedback), _mm256_set1_ps (input[start + n + k]));
            }
            transposeEight (columns, rows);
            for (int c = 0; c < 8; ++c)
                _mm256_store_ps (&written[c][n], rows[c]);
        }

        for (int c = 0; c < 8; ++c)
        {
            auto& comb = combs[(size_t)c];
            float* line = comb.buffer.data();
            const int length = (int)comb.buffer.size();
            // Into the ring at the write position, wrapping once at most (a run is shorter
            // than any line).
            const int first = std::min (count, length - comb.writeIndex);
            std::copy (written[c], written[c] + first, line + comb.writeIndex);
            std::copy (written[c] + first, written[c] + count, line);
            comb.writeIndex = comb.writeIndex + count >= length ? comb.writeIndex + count - length
                                                                : comb.writeIndex + count;
        }
        start += count;
    }

    _mm256_store_ps (values, store);
    for (int c = 0; c < 8; ++c)
        combs[(size_t)c].filterStore = values[c];
}
#endif

// The left and right combs of one pair over a run of samples, adding their outputs to the sums.
// The lines are read for the whole run first, then the two feedback loops run side by side; the
// arithmetic and the order of the additions per sample are those of a sample-by-sample loop over
// the combs.
void processCombPair (ModulatedReverb::Comb& left, ModulatedReverb::Comb& right, const float* input,
                      const float* modulation, float* sumLeft, float* sumRight, int numSamples) noexcept
{
    // A run longer than the shortest delay (less the sweep and the interpolation's second
    // point) would read samples it writes itself; only very low rates need shorter runs.
    const int longestRun = std::max (1, std::min (left.delaySamples, right.delaySamples) - 4);
    float outLeft[chunkSize], outRight[chunkSize];

    for (int start = 0; start < numSamples;)
    {
        const int count = std::min ({numSamples - start, longestRun, chunkSize});
        readCombLine (left.buffer.data(), (int)left.buffer.size(), left.writeIndex, left.delaySamples,
                      modulation + start, outLeft, count);
        readCombLine (right.buffer.data(), (int)right.buffer.size(), right.writeIndex, right.delaySamples,
                      modulation + start, outRight, count);

        // The two feedback loops (damping, the write of the new sample, the sum) side by side.
        float* lineLeft = left.buffer.data();
        float* lineRight = right.buffer.data();
        const int lengthLeft = (int)left.buffer.size(), lengthRight = (int)right.buffer.size();
        int writeLeft = left.writeIndex, writeRight = right.writeIndex;
        float storeLeft = left.filterStore, storeRight = right.filterStore;
        const float damp1 = left.damp1, damp2 = left.damp2, feedback = left.feedback;
        const float damp1Right = right.damp1, damp2Right = right.damp2, feedbackRight = right.feedback;
        for (int n = 0; n < count; ++n)
        {
            const float in = input[start + n];
            storeLeft = storeLeft * damp1 + outLeft[n] * damp2;
            lineLeft[writeLeft] = storeLeft * feedback + in;
            writeLeft = writeLeft + 1 >= lengthLeft ? 0 : writeLeft + 1;
            storeRight = storeRight * damp1Right + outRight[n] * damp2Right;
            lineRight[writeRight] = storeRight * feedbackRight + in;
            writeRight = writeRight + 1 >= lengthRight ? 0 : writeRight + 1;
            sumLeft[start + n] += outLeft[n];
            sumRight[start + n] += outRight[n];
        }
        left.writeIndex = writeLeft;
        right.writeIndex = writeRight;
        left.filterStore = storeLeft;
        right.filterStore = storeRight;
        start += count;
    }
}

void processAllpassBlock (ModulatedReverb::Allpass& allpass, float* samples, int numSamples) noexcept
{
    auto* line = allpass.buffer.data();
    const int length = (int)allpass.buffer.size();
    int index = allpass.index;

    // Up to the ring's end each sample meets a line sample no other sample of the stretch
    // touches (a stretch is never longer than the line), so four go at once.
    const auto halfFeedback = dsp::simd::Float4::all (allpassFeedback);
    for (int n = 0; n < numSamples;)
    {
        const int stretch = std::min (numSamples - n, length - index);
        float* in = samples + n;
        float* at = line + index;
        int k = 0;
        for (; k + 4 <= stretch; k += 4)
        {
            const auto input = dsp::simd::Float4::load (in + k);
            const auto buffered = dsp::simd::Float4::load (at + k);
            (buffered * halfFeedback + input).storeTo (at + k);
            (buffered - input).storeTo (in + k);
        }
        for (; k < stretch; ++k)
        {
            const float input = in[k];
            const float buffered = at[k];
            at[k] = buffered * allpassFeedback + input;
            in[k] = buffered - input;
        }
        n += stretch;
        index += stretch;
        if (index >= length)
            index = 0;
    }

    allpass.index = index;
}

// The binade [top / 2, top) holding a positive normal phase, and the spacing of its floats.
inline void binadeOf (float phase, float& top, float& spacing) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &phase, sizeof (bits));
    const std::uint32_t exponentBits = bits & 0x7f800000u;
    const std::uint32_t topBits = exponentBits + 0x00800000u, spacingBits = exponentBits - (23u << 23);
    std::memcpy (&top, &topBits, sizeof (top));
    std::memcpy (&spacing, &spacingBits, sizeof (spacing));
}

// One sweep's phase moved on by numSamples of sweepLfo's steps (add the increment, take off a
// full turn once past it), to the bit, without taking them one by one. Within one binade of the
// phase every step adds the same amount: the increment rounded to the binade's spacing, unless
// the increment falls exactly halfway between two spacings (then the rounding alternates). So a
// run of steps that keeps every sum inside the binade and short of a full turn is one
// multiplication; the step that leaves the binade or turns is taken as it is. A turn has about
// twenty binades, and a turn takes hundreds of thousands of samples.
float advancePhase (float phase, float increment, int numSamples) noexcept
{
    while (numSamples > 0)
    {
        int jump = 0;
        if (phase >= increment && increment > 1.0e-30f && phase < twoPi)
        {
            float top, spacing;
            binadeOf (phase, top, spacing);

            const float quantum = (phase + increment) - phase; // exact within the binade
            const double error = (double)increment - (double)quantum;
            if (std::abs (error) * 2.0 != (double)spacing)
            {
                // Sums in double are exact here: floats below 8, multiples far below 2^29.
                const auto fits = [&] (double steps)
                {
                    return (double)phase + (steps - 1.0) * quantum + increment < (double)top
                           && (double)phase + steps * quantum <= (double)twoPi;
                };
                if (fits (numSamples))
                {
                    jump = numSamples;
                }
                else
                {
                    const double room = std::min (((double)top - phase - increment) / std::max ((double)quantum, 1.0e-30),
                                                  ((double)twoPi - phase) / std::max ((double)quantum, 1.0e-30));
                    jump = (int)std::clamp (std::floor (room), 0.0, (double)numSamples);
                    while (jump > 0 && !fits (jump))
                        --jump;
                    while (jump < numSamples && fits (jump + 1.0))
                        ++jump;
                }
                phase = (float)((double)phase + jump * (double)quantum);
                numSamples -= jump;
            }
        }
        if (jump == 0 && numSamples > 0)
        {
            // One step as it is: out of the binade, round the turn, or a case the jump leaves out.
            phase += increment;
            if (phase > twoPi)
                phase -= twoPi;
            --numSamples;
        }
    }
    return phase;
}

// advancePhase for all eight sweeps at once where each takes the whole block in one jump (the
// usual case: a binade holds thousands of blocks), without a branch per sweep; false, with the
// phases untouched, where any of them needs advancePhase's care.
bool jumpAllPhases (float* phases, const float* increments, int numSamples) noexcept
{
    float moved[ModulatedReverb::numCombs];
    bool all = true;
    const double steps = numSamples;
    for (int i = 0; i < ModulatedReverb::numCombs; ++i)
    {
        const float phase = phases[i], increment = increments[i];
        float top, spacing;
        binadeOf (phase, top, spacing);
        const float quantum = (phase + increment) - phase;
        const double error = (double)increment - (double)quantum;
        const double end = (double)phase + steps * quantum;
        all &= (phase >= increment) & (increment > 1.0e-30f) & (phase < twoPi)
               & (std::abs (error) * 2.0 != (double)spacing)
               & ((double)phase + (steps - 1.0) * quantum + increment < (double)top) & (end <= (double)twoPi);
        moved[i] = (float)end;
    }
    if (all)
        std::memcpy (phases, moved, sizeof (moved));
    return all;
}
} // namespace

ModulatedReverb::ModulatedReverb()
    : lowShelfCoefficients (new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f)),
      highShelfCoefficients (new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f))
{
    // The two shelves of one kind share one coefficient set, recomputed in place.
    updateToneFilters();
}

void ModulatedReverb::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : 44100.0;
    const double scale = sampleRate / 44100.0;

    for (int i = 0; i < numCombs; ++i)
    {
        const float increment = (float)((0.13 + 0.06 * i) * juce::MathConstants<double>::twoPi / sampleRate);

        for (auto* comb : {&combsLeft[(size_t)i], &combsRight[(size_t)i]})
        {
            const int tuning = combTunings[(size_t)i] + (comb == &combsRight[(size_t)i] ? stereoSpread : 0);
            comb->delaySamples = scaledLength (tuning, scale);
            comb->buffer.assign ((size_t)(comb->delaySamples + combHeadroom), 0.0f);
            comb->writeIndex = 0;
            comb->lfoIncrement = increment;
        }
    }

    for (int j = 0; j < numAllpasses; ++j)
    {
        allpassesLeft[(size_t)j].buffer.assign ((size_t)scaledLength (allpassTunings[(size_t)j], scale), 0.0f);
        allpassesRight[(size_t)j].buffer.assign ((size_t)scaledLength (allpassTunings[(size_t)j] + stereoSpread, scale),
                                                 0.0f);
    }

    glideSamples = juce::jmax (glideGrid, (int)std::lround (0.02 * sampleRate));
    updateParameters();
    updateToneFilters();
    reset();
}

void ModulatedReverb::reset() noexcept
{
    pendingSilence = 0;
    // Nothing is heard yet: the settings are taken at once.
    heard = false;
    if (settingsGliding || heardWidth != unitOr (width, 1.0f))
    {
        writeCombSettings (unitOr (roomSize, 0.5f), unitOr (damping, 0.5f));
        toneLowDb = toneLowTarget;
        toneHighDb = toneHighTarget;
        updateToneFilters();
        heardWidth = unitOr (width, 1.0f);
        settingsGliding = false;
    }
    for (auto* combs : {&combsLeft, &combsRight})
        for (auto& comb : *combs)
        {
            std::fill (comb.buffer.begin(), comb.buffer.end(), 0.0f);
            comb.writeIndex = 0;
            comb.filterStore = 0.0f;
            comb.lfoPhase = 0.0f;
        }

    for (auto* allpasses : {&allpassesLeft, &allpassesRight})
        for (auto& allpass : *allpasses)
        {
            std::fill (allpass.buffer.begin(), allpass.buffer.end(), 0.0f);
            allpass.index = 0;
        }

    lowShelfLeft.reset();
    lowShelfRight.reset();
    highShelfLeft.reset();
    highShelfRight.reset();
}

void ModulatedReverb::clearTail() noexcept
{
    for (auto* combs : {&combsLeft, &combsRight})
        for (auto& comb : *combs)
        {
            std::fill (comb.buffer.begin(), comb.buffer.end(), 0.0f);
            comb.filterStore = 0.0f;
        }

    for (auto* allpasses : {&allpassesLeft, &allpassesRight})
        for (auto& allpass : *allpasses)
            std::fill (allpass.buffer.begin(), allpass.buffer.end(), 0.0f);

    lowShelfLeft.reset();
    lowShelfRight.reset();
    highShelfLeft.reset();
    highShelfRight.reset();
}

void ModulatedReverb::skipSilence (int numSamples) noexcept
{
    if (numSamples <= 0 || !isPrepared())
        return;

    // Over silence a setting may land at once: there is no tail to break.
    if (settingsGliding || heardWidth != unitOr (width, 1.0f))
    {
        writeCombSettings (unitOr (roomSize, 0.5f), unitOr (damping, 0.5f));
        if (!(toneLowDb == toneLowTarget && toneHighDb == toneHighTarget))
        {
            toneLowDb = toneLowTarget;
            toneHighDb = toneHighTarget;
            updateToneFilters();
        }
        heardWidth = unitOr (width, 1.0f);
        settingsGliding = false;
    }

    // A resting reverb is told of every block; the time is gathered and taken in steps of
    // thousands of samples, which land every sweep and position exactly where the blocks one by
    // one would (see advancePhase), at a fraction of the cost per block.
    if (numSamples <= maxPendingSilence - pendingSilence)
    {
        pendingSilence += numSamples;
        if (pendingSilence < maxPendingSilence)
            return;
        numSamples = pendingSilence;
    }
    else
    {
        settleSilence();
    }
    pendingSilence = 0;
    advanceOverSilence (numSamples);
}

void ModulatedReverb::settleSilence() noexcept
{
    if (pendingSilence > 0)
    {
        const int numSamples = pendingSilence;
        pendingSilence = 0;
        advanceOverSilence (numSamples);
    }
}

void ModulatedReverb::advanceOverSilence (int numSamples) noexcept
{

    float phases[numCombs], increments[numCombs];
    for (int i = 0; i < numCombs; ++i)
    {
        phases[i] = combsLeft[(size_t)i].lfoPhase;
        increments[i] = combsLeft[(size_t)i].lfoIncrement;
    }
    if (!jumpAllPhases (phases, increments, numSamples))
        for (int i = 0; i < numCombs; ++i)
            phases[i] = advancePhase (phases[i], increments[i], numSamples);
    for (int i = 0; i < numCombs; ++i)
    {
        combsLeft[(size_t)i].lfoPhase = phases[i];
        combsRight[(size_t)i].lfoPhase = phases[i];
    }

    // Blocks are mostly shorter than the lines: one wrap at most, without a division.
    const auto moveOn = [numSamples] (int index, int length)
    {
        if (numSamples >= length)
            return (int)((index + (int64_t)numSamples) % length);
        index += numSamples;
        return index >= length ? index - length : index;
    };
    for (auto* combs : {&combsLeft, &combsRight})
        for (auto& comb : *combs)
            comb.writeIndex = moveOn (comb.writeIndex, (int)comb.buffer.size());

    for (auto* allpasses : {&allpassesLeft, &allpassesRight})
        for (auto& allpass : *allpasses)
            allpass.index = moveOn (allpass.index, (int)allpass.buffer.size());
}

MIVORA_TARGET_CLONES_AVX2 void
ModulatedReverb::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const int numChannels = (int)block.getNumChannels();
    const int numSamples = (int)block.getNumSamples();
    if (context.isBypassed || numChannels == 0 || numSamples == 0)
        return;

    // Without delay memory there is no reverb yet: the wet output is silence.
    if (!isPrepared())
    {
        for (int ch = 0; ch < juce::jmin (2, numChannels); ++ch)
            block.getSingleChannelBlock ((size_t)ch).clear();
        return;
    }
    settleSilence();

    // The tail decays towards denormals; keep them from slowing the loop.
    juce::ScopedNoDenormals noDenormals;

    float* left = block.getChannelPointer (0);
    float* right = numChannels > 1 ? block.getChannelPointer (1) : left;

    // width is a public field and may have been written without a setter.
    const float blockWidth = unitOr (width, 1.0f);
    if (!glidesNow())
        heardWidth = blockWidth;
    else if (heardWidth != blockWidth && !(blockWidth == aimedWidth && widthStep > 0.0f))
    {
        aimedWidth = blockWidth;
        widthStep = std::abs (blockWidth - heardWidth) / (float)glideSamples;
    }
    heard = true;
    const float wet1 = blockWidth * 0.5f + 0.5f;
    const float wet2 = (1.0f - blockWidth) * 0.5f;

    for (int start = 0, count = 0; start < numSamples; start += count)
    {
        count = juce::jmin (chunkSize, numSamples - start);
        // A gliding setting moves in steps a fixed number of samples apart from its start,
        // whatever the blocks.
        if (settingsGliding)
        {
            if (samplesToNextStep == 0)
            {
                stepSettingsGlide();
                samplesToNextStep = glideGrid;
            }
            count = juce::jmin (count, samplesToNextStep);
            samplesToNextStep -= count;
        }
        float* chunkLeft = left + start;
        float* chunkRight = right + start;

        float input[chunkSize];
        float sumLeft[chunkSize];
        float sumRight[chunkSize];
        for (int n = 0; n < count; ++n)
        {
            input[n] = (chunkLeft[n] + chunkRight[n]) * inputGain;
            sumLeft[n] = 0.0f;
            sumRight[n] = 0.0f;
        }

        Modulations modulation;
#if MIVORA_SIMD_X86
        if (dsp::simd::hasAvx2())
            sweepLfosAvx2 (combsLeft, modulation, count);
        else
#endif
            for (int i = 0; i < numCombs; ++i)
                sweepLfo (combsLeft[(size_t)i], modulation[i], count);

        for (int i = 0; i < numCombs; ++i)
            combsRight[(size_t)i].lfoPhase = combsLeft[(size_t)i].lfoPhase;
#if MIVORA_SIMD_X86
        if (dsp::simd::hasAvx2())
        {
            processCombSideAvx2 (combsLeft, modulation, input, sumLeft, count, combOutputs);
            processCombSideAvx2 (combsRight, modulation, input, sumRight, count, combOutputs);
        }
        else
#endif
            for (int i = 0; i < numCombs; ++i)
                processCombPair (combsLeft[(size_t)i], combsRight[(size_t)i], input, modulation[i], sumLeft, sumRight,
                                 count);

        for (int j = 0; j < numAllpasses; ++j)
        {
            processAllpassBlock (allpassesLeft[(size_t)j], sumLeft, count);
            processAllpassBlock (allpassesRight[(size_t)j], sumRight, count);
        }

        // Mixed in place: the left sums become the left output, the spent input run the right.
        float* outLeft = sumLeft;
        float* outRight = input;
        if (heardWidth == blockWidth)
        {
            for (int n = 0; n < count; ++n)
            {
                const float l = sumLeft[n];
                const float r = sumRight[n];
                outLeft[n] = l * wet1 + r * wet2;
                outRight[n] = r * wet1 + l * wet2;
            }
        }
        else
        {
            // A new width glides sample by sample.
            for (int n = 0; n < count; ++n)
            {
                heardWidth = heardWidth < blockWidth ? juce::jmin (blockWidth, heardWidth + widthStep)
                                                     : juce::jmax (blockWidth, heardWidth - widthStep);
                const float w1 = heardWidth * 0.5f + 0.5f, w2 = (1.0f - heardWidth) * 0.5f;
                const float l = sumLeft[n];
                const float r = sumRight[n];
                outLeft[n] = l * w1 + r * w2;
                outRight[n] = r * w1 + l * w2;
            }
            if (heardWidth == blockWidth)
                widthStep = 0.0f;
        }

        ::dsp::processStereoCascade (::dsp::BiquadCoefficients (*lowShelfCoefficients), lowShelfLeft, lowShelfRight,
                                     ::dsp::BiquadCoefficients (*highShelfCoefficients), highShelfLeft,
                                     highShelfRight, outLeft, outRight, count);

        // A one-channel buffer gets both writes and ends holding the right output.
        std::copy (outLeft, outLeft + count, chunkLeft);
        std::copy (outRight, outRight + count, chunkRight);
    }
}

void ModulatedReverb::setRoomSize (float newRoomSize) noexcept
{
    roomSize = unitOr (newRoomSize, roomSize);
    // The chain sets the room at every block; the combs only need it when it moves.
    if (glidesNow())
        aimSettingsGlide();
    else if (!(roomSize == appliedRoomSize && damping == appliedDamping))
        updateParameters();
}

void ModulatedReverb::setDamping (float newDamping) noexcept
{
    damping = unitOr (newDamping, damping);
    if (glidesNow())
        aimSettingsGlide();
    else if (!(roomSize == appliedRoomSize && damping == appliedDamping))
        updateParameters();
}

void ModulatedReverb::setWidth (float newWidth) noexcept
{
    width = unitOr (newWidth, width);
}

void ModulatedReverb::setToneShift (float lowDb, float highDb) noexcept
{
    lowDb = toneDb (lowDb);
    highDb = toneDb (highDb);

    if (juce::approximatelyEqual (lowDb, toneLowTarget) && juce::approximatelyEqual (highDb, toneHighTarget))
        return;

    toneLowTarget = lowDb;
    toneHighTarget = highDb;
    if (glidesNow())
    {
        aimSettingsGlide();
        return;
    }
    toneLowDb = lowDb;
    toneHighDb = highDb;
    updateToneFilters();
}

void ModulatedReverb::aimSettingsGlide() noexcept
{
    const float targetRoom = unitOr (roomSize, 0.5f), targetDamping = unitOr (damping, 0.5f);
    if (targetRoom == appliedRoomSize && targetDamping == appliedDamping && toneLowTarget == toneLowDb &&
        toneHighTarget == toneHighDb)
    {
        settingsGliding = false;
        return;
    }
    // The chain sets every value at every block: a glide already on its way keeps its pace.
    if (settingsGliding && targetRoom == aimedRoom && targetDamping == aimedDamping && toneLowTarget == aimedLow &&
        toneHighTarget == aimedHigh)
        return;
    aimedRoom = targetRoom;
    aimedDamping = targetDamping;
    aimedLow = toneLowTarget;
    aimedHigh = toneHighTarget;
    // Every setting arrives at once, 20 ms from the latest change.
    const int steps = (glideSamples + glideGrid - 1) / glideGrid;
    roomStep = std::abs (targetRoom - appliedRoomSize) / (float)steps;
    dampingStep = std::abs (targetDamping - appliedDamping) / (float)steps;
    lowStep = std::abs (toneLowTarget - toneLowDb) / (float)steps;
    highStep = std::abs (toneHighTarget - toneHighDb) / (float)steps;
    if (!settingsGliding)
        samplesToNextStep = 0;
    settingsGliding = true;
}

void ModulatedReverb::stepSettingsGlide() noexcept
{
    const auto towards = [] (float value, float target, float step)
    { return value < target ? juce::jmin (target, value + step) : juce::jmax (target, value - step); };
    const float targetRoom = unitOr (roomSize, 0.5f), targetDamping = unitOr (damping, 0.5f);
    const float room = towards (appliedRoomSize, targetRoom, roomStep);
    const float damp = towards (appliedDamping, targetDamping, dampingStep);
    if (!(room == appliedRoomSize && damp == appliedDamping))
        writeCombSettings (room, damp);
    if (!(toneLowDb == toneLowTarget && toneHighDb == toneHighTarget))
    {
        toneLowDb = towards (toneLowDb, toneLowTarget, lowStep);
        toneHighDb = towards (toneHighDb, toneHighTarget, highStep);
        updateToneFilters();
    }
    settingsGliding = !(appliedRoomSize == targetRoom && appliedDamping == targetDamping &&
                        toneLowDb == toneLowTarget && toneHighDb == toneHighTarget);
}

void ModulatedReverb::updateParameters() noexcept
{
    // NaN written straight into the public fields must not reach the feedback loops.
    roomSize = unitOr (roomSize, 0.5f);
    damping = unitOr (damping, 0.5f);
    width = unitOr (width, 1.0f);
    writeCombSettings (roomSize, damping);
}

void ModulatedReverb::writeCombSettings (float room, float damp) noexcept
{
    const float feedback = room * 0.28f + 0.7f;
    const float damp1 = damp * 0.9f;
    const float damp2 = 1.0f - damp1;

    for (auto* combs : {&combsLeft, &combsRight})
        for (auto& comb : *combs)
        {
            comb.feedback = feedback;
            comb.damp1 = damp1;
            comb.damp2 = damp2;
        }
    appliedRoomSize = room;
    appliedDamping = damp;
}

double ModulatedReverb::ringSeconds (float roomSize, double fallDb) noexcept
{
    // The combs' damping passes low frequencies whole, so the longest comb (with its stereo
    // spread and the room its sweep needs) loses only its feedback per pass; the all-passes
    // after the combs ring on at 0.5 per pass each.
    const double fallNepers = std::max (0.0, fallDb) / 20.0 * std::log (10.0);
    const double feedback = unitOr (roomSize, 1.0f) * 0.28f + 0.7f;
    const double combSeconds = (combTunings.back() + stereoSpread + combHeadroom) / 44100.0;
    double seconds = combSeconds * fallNepers / -std::log (feedback);
    for (const int tuning : allpassTunings)
        seconds += (tuning + stereoSpread) / 44100.0 * (1.0 + fallNepers / -std::log (allpassFeedback));
    return seconds;
}

void ModulatedReverb::updateToneFilters() noexcept
{
    using Maker = juce::dsp::IIR::ArrayCoefficients<float>;
    const auto gainFactor = [] (float db) { return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f); };

    const float q = juce::MathConstants<float>::sqrt2 * 0.5f;
    // Assigning into the existing objects keeps this allocation-free.
    *lowShelfCoefficients =
        Maker::makeLowShelf (sampleRate, dsp::safeFilterFrequency (200.0f, sampleRate), q, gainFactor (toneLowDb));
    *highShelfCoefficients =
        Maker::makeHighShelf (sampleRate, dsp::safeFilterFrequency (6000.0f, sampleRate), q, gainFactor (toneHighDb));
    ++toneUpdateCount;
}
