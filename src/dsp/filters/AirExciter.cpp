#include "dsp/filters/AirExciter.h"

#include "dsp/blocks/DspUtils.h"
#include "dsp/blocks/PeakLevels.h"

#include <algorithm>
#include <cmath>

namespace
{
struct Voicing
{
    float frequency, thresholdDb, ratio, makeupDb, attackMs, releaseMs;
};

constexpr Voicing modernVoicing{12000.0f, -35.0f, 8.0f, 10.0f, 2.0f, 80.0f};
constexpr Voicing vintageVoicing{8000.0f, -40.0f, 14.0f, 13.0f, 1.0f, 60.0f};
} // namespace

AirExciter::AirExciter()
{
    updateFilter();
    updateTimeConstants();
    reset();
}

void AirExciter::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate =
        (std::isfinite (processSpec.sampleRate) && processSpec.sampleRate > 0.0) ? processSpec.sampleRate : 44100.0;
    amount.prepare (sampleRate);
    updateFilter();
    updateTimeConstants();
    reset();
}

void AirExciter::reset() noexcept
{
    envelopeDb = -100.0f;
    gainReductionDb = 0.0f;
    amount.reset();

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
    const auto& v = on ? vintageVoicing : modernVoicing;
    frequency = v.frequency;
    thresholdDb = v.thresholdDb;
    ratio = v.ratio;
    makeupDb = v.makeupDb;
    attackMs = v.attackMs;
    releaseMs = v.releaseMs;

    updateFilter();
    updateTimeConstants();
}

void AirExciter::updateFilter() noexcept
{
    // Clamped below Nyquist: 12 kHz would make an unstable high-pass at 22.05 kHz.
    filterCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (
        sampleRate, ::dsp::safeFilterFrequency (frequency, sampleRate), 0.707f);
}

void AirExciter::updateTimeConstants() noexcept
{
    const auto r = static_cast<float> (sampleRate);
    attackCoefficient = std::exp (-1.0f / (attackMs * 0.001f * r));
    releaseCoefficient = std::exp (-1.0f / (releaseMs * 0.001f * r));
}

void AirExciter::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (context.isBypassed || context.getOutputBlock().getNumSamples() == 0 ||
        context.getOutputBlock().getNumChannels() == 0)
        return;

    // At amount 0 the module is idle: it wakes at its new amount as if fresh, then glides.
    if (amount.getTarget() <= 0.0f && !amount.isGliding())
        return;

    auto& block = context.getOutputBlock();
    const auto numChannels = block.getNumChannels();
    const auto numSamples = (int)block.getNumSamples();
    auto* left = numChannels > 0 ? block.getChannelPointer (0) : nullptr;
    auto* right = numChannels > 1 ? block.getChannelPointer (1) : nullptr;
    const auto slope = 1.0f - 1.0f / ratio;
    auto ramp = amount.ramp();
    amount.markRunning();
    const ::dsp::BiquadCoefficients coefficients (filterCoefficients);
    auto leftState = filterStates[0], rightState = filterStates[1];

    // A run at a time: the high band first, then its levels four at a time, then the followers.
    constexpr int runLength = 64;
    float highLeft[runLength], highRight[runLength], levels[runLength];
    for (int start = 0; start < numSamples; start += runLength)
    {
        const int count = std::min (runLength, numSamples - start);
        for (int i = 0; i < count; ++i)
        {
            const auto l = left != nullptr ? left[start + i] : 0.0f;
            const auto r = right != nullptr ? right[start + i] : l;
            highLeft[i] = leftState.processSample (coefficients, l);
            highRight[i] = right != nullptr ? rightState.processSample (coefficients, r) : highLeft[i];
        }
        ::dsp::stereoPeakLevelsDb (highLeft, highRight, levels, count);

        for (int i = 0; i < count; ++i)
        {
            const auto levelDb = levels[i];
            const auto envelopeFactor = levelDb > envelopeDb ? attackCoefficient : releaseCoefficient;
            envelopeDb = levelDb + (envelopeDb - levelDb) * envelopeFactor;

            const auto target = envelopeDb > thresholdDb ? slope * (envelopeDb - thresholdDb) : 0.0f;
            const auto reductionFactor = target > gainReductionDb ? attackCoefficient : releaseCoefficient;
            gainReductionDb = target + (gainReductionDb - target) * reductionFactor;

            // Once the reduction has settled the gain in dB stays put: no power per sample then.
            const auto bandDb = makeupDb - gainReductionDb;
            if (!(bandDb == lastBandDb))
            {
                lastBandDb = bandDb;
                lastBandGain = ::dsp::dbToGain (bandDb);
            }
            const auto bandGain = lastBandGain * ramp.getNextValue();

            const auto hl = highLeft[i];
            const auto hr = highRight[i];
            if (left != nullptr)
                left[start + i] += hl * bandGain;
            if (right != nullptr)
                right[start + i] += hr * bandGain;
        }
    }

    filterStates[0] = leftState;
    filterStates[1] = rightState;
    amount.advanceTo (ramp);
}
