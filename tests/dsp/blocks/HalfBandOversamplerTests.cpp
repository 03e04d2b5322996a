#include "dsp/blocks/HalfBandOversampler.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}
} // namespace

// The dynamics hear the voice through this oversampler in place of the framework's: up and down
// it must give the framework's samples to the bit, across blocks of any size, from a loud
// voice down to a tail that fades under the framework's snap to zero, and again after a reset.
TEST (HalfBandOversampler, MatchesTheFrameworksOversamplerBitForBit)
{
    constexpr int maxBlock = 96, total = 6000;
    auto left = test::noise (total, 0.7f, 3), right = test::noise (total, 0.4f, 4);
    for (int i = total / 2; i < total; ++i)
    {
        // A fade to silence: the states fall through the snap's threshold.
        const float fade = std::pow (0.97f, (float)(i - total / 2));
        left[(size_t)i] *= fade;
        right[(size_t)i] = i % 7 == 0 ? 0.0f : right[(size_t)i] * fade;
    }

    juce::dsp::Oversampling<float> framework (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true,
                                              false);
    framework.initProcessing (maxBlock);
    HalfBandOversampler ours;
    ours.prepare (maxBlock);
    EXPECT_EQ (ours.getLatencyInSamples(), framework.getLatencyInSamples());

    for (int pass = 0; pass < 2; ++pass)
    {
        const int sizes[] = {1, 64, 17, 96, 2, 33};
        int start = 0, which = 0;
        while (start < total)
        {
            const int n = std::min (sizes[which++ % 6], total - start);
            juce::AudioBuffer<float> a (2, n), b (2, n);
            for (int ch = 0; ch < 2; ++ch)
            {
                a.copyFrom (ch, 0, (ch == 0 ? left : right).data() + start, n);
                b.copyFrom (ch, 0, a, ch, 0, n);
            }
            juce::dsp::AudioBlock<float> blockA (a), blockB (b);
            auto upA = framework.processSamplesUp (blockA);
            auto upB = ours.processSamplesUp (blockB);
            ASSERT_EQ (upA.getNumSamples(), upB.getNumSamples());
            for (size_t ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < upA.getNumSamples(); ++i)
                {
                    ASSERT_TRUE (sameBits (upA.getSample ((int)ch, (int)i), upB.getSample ((int)ch, (int)i)))
                        << "up, pass " << pass << ", sample " << start << " + " << i;
                    // Something for the way down that is not simply the way up.
                    const float shaped = std::tanh (3.0f * upA.getSample ((int)ch, (int)i));
                    upA.setSample ((int)ch, (int)i, shaped);
                    upB.setSample ((int)ch, (int)i, shaped);
                }
            framework.processSamplesDown (blockA);
            ours.processSamplesDown (blockB);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (sameBits (a.getSample (ch, i), b.getSample (ch, i)))
                        << "down, pass " << pass << ", sample " << start + i;
            start += n;
        }
        framework.reset();
        ours.reset();
    }
}

// Snapped at fixed places in the stream, the samples do not depend on where the blocks are cut,
// down to a tail that fades under the snap's threshold.
TEST (HalfBandOversampler, SnappedInTheStreamTheOutputIgnoresBlockCuts)
{
    constexpr int total = 6000;
    auto voice = test::noise (total, 0.7f, 5);
    for (int i = total / 3; i < total; ++i)
        voice[(size_t)i] *= std::pow (0.97f, (float)(i - total / 3));

    const auto run = [&voice] (std::initializer_list<int> sizes)
    {
        HalfBandOversampler oversampler;
        oversampler.prepare (96);
        oversampler.setSnapInterval (32);
        std::vector<float> out;
        const std::vector<int> cuts (sizes);
        for (int start = 0, which = 0; start < total;)
        {
            const int n = std::min (cuts[(size_t)(which++) % cuts.size()], total - start);
            juce::AudioBuffer<float> b (2, n);
            for (int ch = 0; ch < 2; ++ch)
                b.copyFrom (ch, 0, voice.data() + start, n);
            juce::dsp::AudioBlock<float> block (b);
            auto up = oversampler.processSamplesUp (block);
            for (size_t i = 0; i < up.getNumSamples(); ++i)
                up.setSample (0, (int)i, std::tanh (3.0f * up.getSample (0, (int)i)));
            oversampler.processSamplesDown (block);
            out.insert (out.end(), b.getReadPointer (0), b.getReadPointer (0) + n);
            start += n;
        }
        return out;
    };

    const auto reference = run ({96});
    for (const auto& cuts : {std::initializer_list<int>{1}, {17, 2, 64, 33}, {31}})
    {
        const auto out = run (cuts);
        for (int i = 0; i < total; ++i)
            ASSERT_TRUE (sameBits (out[(size_t)i], reference[(size_t)i])) << "sample " << i;
    }
    // The tail did fall under the threshold: the snap had states to act on.
    EXPECT_EQ (reference.back(), 0.0f);
}
