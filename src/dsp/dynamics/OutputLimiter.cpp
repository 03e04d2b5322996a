#include "dsp/dynamics/OutputLimiter.h"

#include "dsp/blocks/PeakLevels.h"
#include "dsp/blocks/ExactShortcuts.h"
#include "dsp/blocks/Simd.h"
#include "dsp/blocks/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void OutputLimiter::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate;
    updateCoefficients();
    reset();
}

void OutputLimiter::updateCoefficients() noexcept
{
    const auto r = static_cast<float> (sampleRate);
    attackCoefficient = r > 0.0f ? std::exp (-1.0f / (r * 0.0003f)) : 0.0f;
    releaseCoefficient = r > 0.0f ? std::exp (-1.0f / (r * 0.1f)) : 0.0f;
}

void OutputLimiter::reset() noexcept
{
    envelopeDb = -100.0f;
    gainDb = 0.0f;
}

namespace
{
// The followers for one sample pair whose peak level is levelDb; returns the gain in dB. The
// state is passed in, so a run keeps it in registers rather than in the object the samples
// might alias.
inline __attribute__ ((always_inline)) void followEnvelope (float levelDb, float& envelopeDb, float attackCoefficient,
                                                             float releaseCoefficient) noexcept
{
    const float envFactor = levelDb > envelopeDb ? attackCoefficient : releaseCoefficient;
    envelopeDb = levelDb + (envelopeDb - levelDb) * envFactor;
}

inline __attribute__ ((always_inline)) float followGain (float envelopeDb, float& gainDb, float attackCoefficient,
                                                         float releaseCoefficient) noexcept
{
    // No threshold or ratio: anything above the ceiling is pulled back to it.
    const float targetDb = std::min (OutputLimiter::ceilingDb - envelopeDb, 0.0f);
    const float gainFactor = gainDb > targetDb ? attackCoefficient : releaseCoefficient;
    gainDb = targetDb + (gainDb - targetDb) * gainFactor;
    return gainDb;
}

inline __attribute__ ((always_inline)) float followLevel (float levelDb, float& envelopeDb, float& gainDb,
                                                          float attackCoefficient, float releaseCoefficient) noexcept
{
    followEnvelope (levelDb, envelopeDb, attackCoefficient, releaseCoefficient);
    return followGain (envelopeDb, gainDb, attackCoefficient, releaseCoefficient);
}

// Runs the envelope over levels while the gain rests at 0 dB and the envelope stays at or under
// the ceiling, where the gain follower's target is 0 dB and it stays at exactly 0 dB; returns how
// many samples that held for (their gains are 0 dB). The gain follower then runs on from there.
inline int followBelowCeiling (const float* levels, int count, float& envelopeDb, float attackCoefficient,
                               float releaseCoefficient) noexcept
{
    float envelope = envelopeDb;
    int i = 0;
    for (; i < count; ++i)
    {
        // followEnvelope's arithmetic, with the choice of coefficient left to the branch
        // predictor: the envelope waits only on its own subtraction, product and sum. (The
        // empty asm keeps the compiler from folding the branch back into a select.)
        const float level = levels[i];
        float next;
        if (level > envelope)
        {
            next = level + (envelope - level) * attackCoefficient;
            asm ("" : "+x"(next));
        }
        else
        {
            next = level + (envelope - level) * releaseCoefficient;
        }
        if (next > OutputLimiter::ceilingDb)
            break;
        envelope = next;
    }
    envelopeDb = envelope;
    return i;
}

// Gains down to this are one factor. A deeper one (a level far above full scale) is applied as
// two equal halves: the gain that holds float max at the ceiling, about -771 dB, lies below the
// smallest normal float, which the audio thread flushes to zero and so would mute the voice.
constexpr float deepGainDb = -100.0f;

inline bool isDeep (float gainDb) noexcept
{
    return !(gainDb > deepGainDb);
}

// The factor a sample is scaled by (twice, for a deep gain). Below the ceiling the gain settles
// at exactly 0 dB, a gain of exactly 1; powerOfTen is 10^(gainDb / 20).
inline float gainOf (float gainDb, float powerOfTen) noexcept
{
    return gainDb == 0.0f ? 1.0f : !isDeep (gainDb) ? powerOfTen : std::pow (10.0f, gainDb * 0.025f);
}

inline float clip (float x) noexcept
{
    return std::clamp (x, -OutputLimiter::clipLevel, OutputLimiter::clipLevel);
}

// Clips a run of finite samples and returns the largest magnitude of the run and peak: the meter's
// peak comes with the clip's pass rather than a pass of its own. Magnitudes of finite samples
// compare as their bits do, so the peak is the one a scan of the bits finds.
inline float clipRun (float* x, int count, float peak) noexcept
{
    using dsp::Float4;
    using dsp::Int4;
    const Float4 high = Float4{} + OutputLimiter::clipLevel;
    const Float4 low = Float4{} - OutputLimiter::clipLevel;
    Float4 largest = Float4{} + peak;
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        Float4 v;
        std::memcpy (&v, x + i, sizeof (v));
        // std::clamp's comparisons, in its order.
        v = v < low ? low : v;
        v = high < v ? high : v;
        std::memcpy (x + i, &v, sizeof (v));
        Int4 bits;
        std::memcpy (&bits, &v, sizeof (bits));
        bits &= 0x7fffffff;
        Float4 magnitude;
        std::memcpy (&magnitude, &bits, sizeof (magnitude));
        largest = magnitude > largest ? magnitude : largest;
    }
    for (; i < count; ++i)
    {
        x[i] = clip (x[i]);
        peak = std::max (peak, std::abs (x[i]));
    }
    for (int k = 0; k < 4; ++k)
        peak = std::max (peak, largest[k]);
    return peak;
}
} // namespace

void OutputLimiter::processStereoSample (float& left, float& right) noexcept
{
    // A non-finite sample would leave the plug-in as is and wedge both followers (an
    // infinite envelope holds the gain at silence for good): it goes out as silence.
    if (!std::isfinite (left))
        left = 0.0f;
    if (!std::isfinite (right))
        right = 0.0f;

    const float db = followLevel (dsp::peakDb (std::max (std::abs (left), std::abs (right))), envelopeDb, gainDb,
                                  attackCoefficient, releaseCoefficient);
    const float g = db == 0.0f ? 1.0f : gainOf (db, dsp::powTenOrOne (db * 0.05f));
    left *= g;
    right *= g;
    if (isDeep (db))
    {
        left *= g;
        right *= g;
    }
    left = clip (left);
    right = clip (right);
}

MIVORA_TARGET_CLONES_AVX2 void
OutputLimiter::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const int numSamples = (int)block.getNumSamples();
    outputPeak = 0.0f;
    if (context.isBypassed || block.getNumChannels() == 0 || numSamples == 0)
        return;

    // A mono block is limited as a stereo signal with equal sides.
    float* left = block.getChannelPointer (0);
    float* right = block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr;
    for (auto* channel : {left, right})
        if (channel != nullptr)
            for (int i = 0; i < numSamples; ++i)
                channel[i] = std::isfinite (channel[i]) ? channel[i] : 0.0f;

    // The levels of a run first (no state, four at a time), then the followers sample by sample,
    // then the gains and the clip for the run at once.
    constexpr int runLength = 64;
    float levels[runLength], gains[runLength];
    float envelope = envelopeDb, gain = gainDb, peak = 0.0f;
    const float attack = attackCoefficient, release = releaseCoefficient;
    for (int start = 0; start < numSamples; start += runLength)
    {
        const int count = std::min (runLength, numSamples - start);
        float* l = left + start;
        float* r = right != nullptr ? right + start : nullptr;
        dsp::stereoPeakLevelsDb (l, r != nullptr ? r : l, levels, count);
        bool unity = true;
        int followed = 0;
        // At 0 dB (either zero), a run under the ceiling leaves the gain at exactly +0 dB.
        if (gain == 0.0f)
        {
            followed = followBelowCeiling (levels, count, envelope, attack, release);
            if (followed > 0)
                gain = 0.0f;
            if (followed < count)
                std::fill (gains, gains + followed, 0.0f);
        }
        for (int i = followed; i < count; ++i)
        {
            gains[i] = followLevel (levels[i], envelope, gain, attack, release);
            unity &= gains[i] == 0.0f;
        }

        if (!unity)
        {
            float exponents[runLength];
            for (int i = 0; i < count; ++i)
                exponents[i] = gains[i] * 0.05f;
            dsp::powTenRun (exponents, levels, count);
            bool deep = false;
            for (int i = 0; i < count; ++i)
            {
                // Below 2^-30 the power is exactly 1 (see powTenOrOne); the run gives it so too.
                deep |= isDeep (gains[i]);
                levels[i] = gainOf (gains[i], std::abs (exponents[i]) < 0x1p-30f ? 1.0f : levels[i]);
                l[i] *= levels[i];
            }
            if (r != nullptr)
                for (int i = 0; i < count; ++i)
                    r[i] *= levels[i];
            if (deep)
                for (int i = 0; i < count; ++i)
                    if (isDeep (gains[i]))
                    {
                        l[i] *= levels[i];
                        if (r != nullptr)
                            r[i] *= levels[i];
                    }
        }
        // At unity the product is the sample itself.
        peak = clipRun (l, count, peak);
        if (r != nullptr)
            peak = clipRun (r, count, peak);
    }
    outputPeak = peak;
    envelopeDb = envelope;
    gainDb = gain;
}

float getPeakMagnitude (const juce::AudioBuffer<float>& buffer) noexcept
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, dsp::peakMagnitude (buffer.getReadPointer (ch), buffer.getNumSamples()));
    return peak;
}

float getPeakLevelDb (const juce::AudioBuffer<float>& buffer) noexcept
{
    return peakToMeterDb (getPeakMagnitude (buffer));
}
