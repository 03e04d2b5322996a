#include "dsp/filters/AirExciter.h"

#include "dsp/blocks/DspUtils.h"
#include "dsp/blocks/PeakLevels.h"
#include "dsp/blocks/Simd.h"
#include "dsp/blocks/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
struct VoicingValues
{
    float frequency, thresholdDb, ratio, makeupDb, attackMs, releaseMs;
};

constexpr VoicingValues modernVoicing{12000.0f, -35.0f, 8.0f, 10.0f, 2.0f, 80.0f};
constexpr VoicingValues vintageVoicing{8000.0f, -40.0f, 14.0f, 13.0f, 1.0f, 60.0f};
} // namespace

AirExciter::AirExciter()
{
    load (band);
    reset();
}

void AirExciter::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate =
        (std::isfinite (processSpec.sampleRate) && processSpec.sampleRate > 0.0) ? processSpec.sampleRate : 44100.0;
    amount.prepare (sampleRate);
    fadeLength = std::max (1, static_cast<int> (std::lround (0.01 * sampleRate)));
    warmUpLength = std::max (1, static_cast<int> (std::lround (0.005 * sampleRate)));
    load (band);
    reset();
}

void AirExciter::reset() noexcept
{
    amount.reset();
    band.resetState();
    fading = false;
    ran = false;
    restedLastBlock = false;
    warmUpLeft = 0;
}

void AirExciter::Band::resetState() noexcept
{
    envelopeDb = -100.0f;
    gainReductionDb = 0.0f;
    for (auto& f : filterStates)
        f.reset();
}

void AirExciter::setAmount (float percent) noexcept
{
    // A NaN slips through clamping; keep the last good amount.
    if (std::isnan (percent))
        return;

    amount.setTarget (juce::jlimit (0.0f, 100.0f, percent) / 50.0f);
}

void AirExciter::setVintage (bool on) noexcept
{
    if (on == vintage)
        return;

    vintage = on;
    if (fading)
    {
        // Turned round mid-fade: the band being left is the one wanted again, from the share it has.
        std::swap (band, fadingBand);
        fadePosition = fadeLength - fadePosition;
        return;
    }
    if (ran && !isIdle())
    {
        // The new voicing's band starts from the old one's state, so neither starts cold.
        fadingBand = band;
        fadePosition = 0;
        fading = true;
    }
    load (band);
}

void AirExciter::load (Band& target) noexcept
{
    const auto& v = vintage ? vintageVoicing : modernVoicing;
    // Clamped below Nyquist: 12 kHz would make an unstable high-pass at 22.05 kHz.
    filterCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (
        sampleRate, ::dsp::safeFilterFrequency (v.frequency, sampleRate), 0.707f);
    target.coefficients = ::dsp::BiquadCoefficients (filterCoefficients);

    const auto r = static_cast<float> (sampleRate);
    target.attackCoefficient = std::exp (-1.0f / (v.attackMs * 0.001f * r));
    target.releaseCoefficient = std::exp (-1.0f / (v.releaseMs * 0.001f * r));
    target.thresholdDb = v.thresholdDb;
    target.slope = 1.0f - 1.0f / v.ratio;
    target.makeupDb = v.makeupDb;
}

MIVORA_TARGET_CLONES_AVX2 void AirExciter::Band::run (const float* left, const float* right, int count, float* highLeft,
                                                      float* highRight, float* gains) noexcept
{
    const auto c = coefficients;
    if (left != nullptr && right != nullptr)
    {
        // Both sides in the lanes of one register, each with BiquadRun's steps.
        const ::dsp::StereoBiquadCoefficients both (c);
        ::dsp::StereoBiquadRun state (filterStates[0], filterStates[1]);
        for (int i = 0; i < count; ++i)
            state.processSample (both, ::dsp::StereoSample::load (left + i, right + i))
                .store (highLeft + i, highRight + i);
        state.storeTo (filterStates[0], filterStates[1]);
    }
    else
    {
        auto leftState = filterStates[0], rightState = filterStates[1];
        for (int i = 0; i < count; ++i)
        {
            const auto l = left != nullptr ? left[i] : 0.0f;
            const auto r = right != nullptr ? right[i] : l;
            highLeft[i] = leftState.processSample (c, l);
            highRight[i] = right != nullptr ? rightState.processSample (c, r) : highLeft[i];
        }
        filterStates[0] = leftState;
        filterStates[1] = rightState;
    }

    // Levels four at a time, then the followers.
    float levels[runLength];
    ::dsp::stereoPeakLevelsDb (highLeft, highRight, levels, count);
    float bandDb[runLength];
    float envelope = envelopeDb, reduction = gainReductionDb;
    bool settled = true;
    for (int i = 0; i < count; ++i)
    {
        const auto levelDb = levels[i];
        const auto envelopeFactor = levelDb > envelope ? attackCoefficient : releaseCoefficient;
        envelope = levelDb + (envelope - levelDb) * envelopeFactor;

        const auto target = envelope > thresholdDb ? slope * (envelope - thresholdDb) : 0.0f;
        const auto reductionFactor = target > reduction ? attackCoefficient : releaseCoefficient;
        reduction = target + (reduction - target) * reductionFactor;

        bandDb[i] = makeupDb - reduction;
        settled &= bandDb[i] == lastBandDb;
    }
    envelopeDb = envelope;
    gainReductionDb = reduction;

    // Once the reduction has settled the gain in dB stays put: no power then. Otherwise the
    // powers come for the run at once, each as dbToGain gives it.
    if (settled)
    {
        std::fill (gains, gains + count, lastBandGain);
        return;
    }
    float exponents[runLength];
    for (int i = 0; i < count; ++i)
        exponents[i] = bandDb[i] * 0.05f;
    ::dsp::powTenRun (exponents, gains, count);
    for (int i = 0; i < count; ++i)
        gains[i] = bandDb[i] <= -100.0f ? 0.0f : bandDb[i] == 0.0f ? 1.0f : gains[i];
    lastBandDb = bandDb[count - 1];
    lastBandGain = gains[count - 1];
}

MIVORA_TARGET_CLONES_AVX2 void AirExciter::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (context.isBypassed || context.getOutputBlock().getNumSamples() == 0 ||
        context.getOutputBlock().getNumChannels() == 0)
        return;

    // At amount 0 the module is idle and its followers stand still; resting counts as running,
    // so a rising amount glides in from 0 and a high band waking on a running voice starts
    // unheard. Nothing is heard of a voicing fade meanwhile, so it ends here.
    amount.markRunning();
    if (isIdle())
    {
        fading = false;
        restedLastBlock = true;
        warmUpLeft = 0;
        return;
    }
    if (restedLastBlock)
        warmUpLeft = warmUpLength;
    restedLastBlock = false;
    ran = true;

    auto block = context.getOutputBlock();
    if (warmUpLeft > 0)
    {
        // The amount waits at 0 meanwhile, so it glides in from where the warm-up ends.
        const int count = std::min (warmUpLeft, (int)block.getNumSamples());
        float highLeft[runLength], highRight[runLength], gains[runLength];
        const auto numChannels = block.getNumChannels();
        for (int start = 0; start < count; start += runLength)
            band.run (block.getChannelPointer (0) + start,
                      numChannels > 1 ? block.getChannelPointer (1) + start : nullptr,
                      std::min (runLength, count - start), highLeft, highRight, gains);
        warmUpLeft -= count;
        if (count == (int)block.getNumSamples())
            return;
        block = block.getSubBlock ((size_t)count);
    }
    const auto numChannels = block.getNumChannels();
    // An amount gliding to 0 rests the module where the glide ends, not where the block does, so
    // its followers stand still from the same sample whatever the host's blocks (what follows in
    // the block gains nothing: the band there is at 0).
    const auto numSamples = amount.getTarget() <= 0.0f
                                ? std::min ((int)block.getNumSamples(), amount.ramp().samplesLeft())
                                : (int)block.getNumSamples();
    auto* left = numChannels > 0 ? block.getChannelPointer (0) : nullptr;
    auto* right = numChannels > 1 ? block.getChannelPointer (1) : nullptr;
    auto ramp = amount.ramp();

    float highLeft[runLength], highRight[runLength], gains[runLength];
    float oldLeft[runLength], oldRight[runLength], oldGains[runLength];
    for (int start = 0; start < numSamples; start += runLength)
    {
        const int count = std::min (runLength, numSamples - start);
        const float* inLeft = left != nullptr ? left + start : nullptr;
        const float* inRight = right != nullptr ? right + start : nullptr;
        band.run (inLeft, inRight, count, highLeft, highRight, gains);

        if (!fading && !ramp.isSmoothing())
        {
            // An amount standing still: each side goes through the run in lanes.
            const float m = ramp.getTargetValue();
            for (auto [out, high] : {std::pair (left, highLeft), std::pair (right, highRight)})
                if (out != nullptr)
                    for (int i = 0; i < count; ++i)
                        out[start + i] += high[i] * (gains[i] * m);
            continue;
        }
        if (!fading)
        {
            for (int i = 0; i < count; ++i)
            {
                const auto bandGain = gains[i] * ramp.getNextValue();
                if (left != nullptr)
                    left[start + i] += highLeft[i] * bandGain;
                if (right != nullptr)
                    right[start + i] += highRight[i] * bandGain;
            }
            continue;
        }

        // Raised-cosine shares that always add up to one, as the chain's switches use.
        fadingBand.run (inLeft, inRight, count, oldLeft, oldRight, oldGains);
        for (int i = 0; i < count; ++i)
        {
            fadePosition = std::min (fadePosition + 1, fadeLength);
            const auto share = dsp::raisedCosineShare (fadePosition, fadeLength);
            const auto m = ramp.getNextValue();
            const auto newGain = gains[i] * share * m;
            const auto oldGain = oldGains[i] * (1.0f - share) * m;
            if (left != nullptr)
                left[start + i] += highLeft[i] * newGain + oldLeft[i] * oldGain;
            if (right != nullptr)
                right[start + i] += highRight[i] * newGain + oldRight[i] * oldGain;
        }
        if (fadePosition >= fadeLength)
            fading = false;
    }

    amount.advanceTo (ramp);
    if (isIdle())
        fading = false;
}
