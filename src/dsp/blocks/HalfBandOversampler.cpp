#include "dsp/blocks/HalfBandOversampler.h"

#include <algorithm>
#include <vector>

using dsp::simd::Float4;

namespace
{
// The framework's first stage of a twice oversampler at its highest quality.
constexpr float upTransitionWidth = 0.10f * 0.5f, upStopbandDb = -90.0f;
constexpr float downTransitionWidth = 0.12f * 0.5f, downStopbandDb = -75.0f;
} // namespace

HalfBandOversampler::HalfBandOversampler()
{
    up.design (upTransitionWidth, upStopbandDb);
    down.design (downTransitionWidth, downStopbandDb);
    // The framework's own figure for the same filters (its phase at a very low frequency).
    latency = juce::dsp::Oversampling<float> (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true,
                                              false)
                  .getLatencyInSamples();
}

template <int CommonStages, bool ExtraDirectStage>
void HalfBandOversampler::Filter<CommonStages, ExtraDirectStage>::design (float transitionWidth, float stopbandDb)
{
    auto structure =
        juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
    std::vector<float> direct, delayed;
    for (int i = 0; i < structure.directPath.size(); ++i)
        direct.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
    // The delayed path's first section is the delay itself.
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        delayed.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);

    // As the framework splits its list of stages, the delayed path taking the smaller half.
    const bool asExpected = (int)delayed.size() == CommonStages && (int)direct.size() == numStages;
    jassert (asExpected);
    if (!asExpected)
        direct.resize ((size_t)numStages, 0.0f), delayed.resize ((size_t)CommonStages, 0.0f);
    for (int n = 0; n < CommonStages; ++n)
        alphas[n] = Float4::of (direct[(size_t)n], direct[(size_t)n], delayed[(size_t)n], delayed[(size_t)n]);
    if constexpr (ExtraDirectStage)
        alphas[CommonStages] = Float4::of (direct.back(), direct.back(), 0.0f, 0.0f);
    clear();
}

template <int CommonStages, bool ExtraDirectStage>
void HalfBandOversampler::Filter<CommonStages, ExtraDirectStage>::clear() noexcept
{
    for (auto& s : states)
        s = Float4::zero();
}

template <int CommonStages, bool ExtraDirectStage>
void HalfBandOversampler::Filter<CommonStages, ExtraDirectStage>::snapToZero (Float4* stageStates) noexcept
{
    // As the framework does after every block: a state within 1e-8 of zero becomes zero.
    for (size_t n = 0; n < numStages; ++n)
        stageStates[n] = stageStates[n].snappedToZero (1.0e-8f);
}

namespace
{
// The four lanes through every stage of a filter whose states are held in `states`: the direct
// lanes come out of all their stages, the delayed ones out of theirs. Each lane: output =
// alpha·input + state, state = input - alpha·output, as the framework computes one all-pass
// section.
template <int CommonStages, bool ExtraDirectStage>
inline __attribute__ ((always_inline)) Float4 runStages (const Float4* alphas, Float4* states, Float4 input) noexcept
{
    for (int n = 0; n < CommonStages; ++n)
    {
        const Float4 output = alphas[n] * input + states[n];
        states[n] = input - alphas[n] * output;
        input = output;
    }
    if constexpr (!ExtraDirectStage)
    {
        return input;
    }
    else
    {
        constexpr int n = CommonStages;
        const Float4 output = alphas[n] * input + states[n];
        states[n] = input - alphas[n] * output;
        // The direct lanes from the last stage, the delayed ones from before it.
        return Float4::lowOfHighOf (output, input);
    }
}
} // namespace

void HalfBandOversampler::prepare (int maxBlockSize)
{
    buffer.setSize (2, 2 * std::max (1, maxBlockSize), false, false, true);
    reset();
}

void HalfBandOversampler::setSnapInterval (int samples) noexcept
{
    snapInterval = samples > 0 ? samples : blockEnds;
    upUntilSnap = downUntilSnap = snapInterval;
}

void HalfBandOversampler::reset() noexcept
{
    up.clear();
    down.clear();
    delayLeft = delayRight = 0.0f;
    upUntilSnap = downUntilSnap = snapInterval;
    buffer.clear();
}

MIVORA_TARGET_CLONES_AVX2 juce::dsp::AudioBlock<float> HalfBandOversampler::processSamplesUp (
    const juce::dsp::AudioBlock<const float>& block) noexcept
{
    jassert (block.getNumChannels() == 2 && (int)block.getNumSamples() * 2 <= buffer.getNumSamples());
    const auto n = (int)block.getNumSamples();
    const float* left = block.getChannelPointer (0);
    const float* right = block.getChannelPointer (1);
    float* upLeft = buffer.getWritePointer (0);
    float* upRight = buffer.getWritePointer (1);
    Float4 states[up.numStages];
    std::copy (std::begin (up.states), std::end (up.states), states);
    for (int i = 0; i < n;)
    {
        // Up to the next snap, the samples go without asking for it.
        const int stretch = snapInterval > 0 ? std::min (n - i, upUntilSnap) : n - i;
        for (const int end = i + stretch; i < end; ++i)
        {
            // Both paths hear the same sample; the direct one gives the even output, the
            // delayed one the odd.
            runStages<3, true> (up.alphas, states, Float4::of (left[i], right[i], left[i], right[i]))
                .storePairs (upLeft + 2 * i, upRight + 2 * i);
        }
        if (snapInterval > 0 && (upUntilSnap -= stretch) == 0)
        {
            Filter<3, true>::snapToZero (states);
            upUntilSnap = snapInterval;
        }
    }
    if (snapInterval == blockEnds)
        Filter<3, true>::snapToZero (states);
    std::copy (std::begin (states), std::end (states), up.states);
    return juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, (size_t)(2 * n));
}

MIVORA_TARGET_CLONES_AVX2 void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& block) noexcept
{
    jassert (block.getNumChannels() == 2 && (int)block.getNumSamples() * 2 <= buffer.getNumSamples());
    const auto n = (int)block.getNumSamples();
    float* left = block.getChannelPointer (0);
    float* right = block.getChannelPointer (1);
    const float* upLeft = buffer.getReadPointer (0);
    const float* upRight = buffer.getReadPointer (1);
    alignas (16) float lanes[4];
    float dl = delayLeft, dr = delayRight;
    Float4 states[down.numStages];
    std::copy (std::begin (down.states), std::end (down.states), states);
    for (int i = 0; i < n;)
    {
        const int stretch = snapInterval > 0 ? std::min (n - i, downUntilSnap) : n - i;
        for (const int end = i + stretch; i < end; ++i)
        {
            // The even samples through the direct path, the odd through the delayed one; their
            // sum is halved a sample apart, as the framework does.
            runStages<3, false> (down.alphas, states, Float4::loadPairs (upLeft + 2 * i, upRight + 2 * i))
                .storeTo (lanes);
            left[i] = (dl + lanes[0]) * 0.5f;
            right[i] = (dr + lanes[1]) * 0.5f;
            dl = lanes[2];
            dr = lanes[3];
        }
        if (snapInterval > 0 && (downUntilSnap -= stretch) == 0)
        {
            Filter<3, false>::snapToZero (states);
            downUntilSnap = snapInterval;
        }
    }
    if (snapInterval == blockEnds)
        Filter<3, false>::snapToZero (states);
    delayLeft = dl;
    delayRight = dr;
    std::copy (std::begin (states), std::end (states), down.states);
}
