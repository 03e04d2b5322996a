#include "dsp/dynamics/Ducker.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
constexpr double fs = 48000.0;

// Ducks the target in place under the sidechain, one block.
void duck (Ducker& ducker, const juce::AudioBuffer<float>& sidechain, juce::AudioBuffer<float>& target)
{
    juce::dsp::AudioBlock<float> block (target);
    ducker.process (juce::dsp::ProcessContextReplacing<float> (block), juce::dsp::AudioBlock<const float> (sidechain));
}

juce::AudioBuffer<float> ones (int channels, int length)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), 1.0f, length);
    return b;
}
} // namespace

TEST (DuckerTests, DepthFollowsTheSidechainLevel)
{
    // A steady sidechain with amount 100: no ducking at -50 dB, halfway at -28 dB, full from -6 dB.
    struct Row
    {
        float sidechainDb, amount;
        float expectedGain, expectedMeterDb;
    };
    const Row rows[] = {
        {-100.0f, 100.0f, 1.0f, 0.0f},  // silence never ducks
        {-50.0f, 100.0f, 1.0f, 0.0f},   //
        {-28.0f, 100.0f, 0.5f, -6.02f}, //
        {-6.0f, 100.0f, 0.0f, -24.0f},  // gain reaches zero, meter bottoms at -24
        {0.0f, 50.0f, 0.5f, -6.02f},    // amount scales the depth
        {0.0f, 0.0f, 1.0f, 0.0f},       // amount 0 leaves the target untouched
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.sidechainDb << " dB, amount " << row.amount);
        Ducker ducker;
        ducker.prepare (test::processSpec (fs));
        ducker.setAmount (row.amount);
        const float level = row.sidechainDb <= -100.0f ? 0.0f : std::pow (10.0f, row.sidechainDb / 20.0f);
        const auto sidechain = test::toStereo (test::dc ((int)fs, level));
        auto target = ones (2, (int)fs);
        duck (ducker, sidechain, target);

        EXPECT_NEAR (target.getSample (0, (int)fs - 1), row.expectedGain, 0.002f);
        EXPECT_NEAR (target.getSample (1, (int)fs - 1), row.expectedGain, 0.002f);
        EXPECT_NEAR (ducker.getDuckingMeterDb(), row.expectedMeterDb, 0.05f);
    }
}

TEST (DuckerTests, DucksWhileTheVoiceSoundsAndRecoversAfter)
{
    // Half a second of voice at -6 dB, then silence, in 480-sample blocks.
    Ducker ducker;
    ducker.prepare (test::processSpec (fs));
    ducker.setAmount (100.0f);

    const int total = (int)fs, voiceLength = (int)(0.5 * fs), block = 480;
    auto voice = test::sine (220.0, fs, total, 0.5f);
    std::fill (voice.begin() + voiceLength, voice.end(), 0.0f);
    const auto sidechain = test::toStereo (voice);
    auto target = ones (2, total);

    std::vector<float> meters;
    for (int start = 0; start < total; start += block)
    {
        const juce::AudioBuffer<float> side (const_cast<float* const*> (sidechain.getArrayOfReadPointers()), 2, start,
                                             block);
        juce::AudioBuffer<float> tgt (target.getArrayOfWritePointers(), 2, start, block);
        duck (ducker, side, tgt);
        meters.push_back (ducker.getDuckingMeterDb());
    }

    auto gainAtMs = [&] (double ms) { return target.getSample (0, (int)(ms * 0.001 * fs)); };
    EXPECT_NEAR (gainAtMs (0.0), 1.0f, 1e-6f);   // the follower starts from silence
    EXPECT_LT (gainAtMs (60.0), 0.15f);          // 10 ms attack: deep within a few time constants
    EXPECT_LT (gainAtMs (450.0), 0.15f);         // held down through the voice's zero crossings
    EXPECT_LT (gainAtMs (600.0), 0.9f);          // 300 ms release: still recovering
    EXPECT_NEAR (gainAtMs (800.0), 1.0f, 1e-6f); // back to full once the level falls below -50 dB

    EXPECT_NEAR (meters.front(), -4.0f, 4.0f); // first block: the dive has only begun
    EXPECT_LT (meters[40], -17.0f);            // 400 ms: deep in the voice
    EXPECT_EQ (meters.back(), 0.0f);           // voice gone: no ducking
}

TEST (DuckerTests, SidechainShapesAreHandled)
{
    Ducker ducker;
    ducker.prepare (test::processSpec (fs));
    ducker.setAmount (100.0f);

    // One-channel sidechain: its channel serves as both sides; the left side alone is enough to duck.
    juce::AudioBuffer<float> mono (1, 4800);
    juce::FloatVectorOperations::fill (mono.getWritePointer (0), 0.5f, 4800);
    auto target = ones (2, 4800);
    duck (ducker, mono, target);
    EXPECT_LT (target.getSample (1, 4799), 0.01f);

    // No sidechain channels: silence, so no ducking.
    ducker.resetLevel();
    juce::AudioBuffer<float> none (0, 0);
    target = ones (2, 4800);
    duck (ducker, none, target);
    EXPECT_EQ (target.getSample (0, 4799), 1.0f);

    // A scratch target longer than the block's sidechain: only the block's samples are ducked.
    const auto loud = test::toStereo (test::dc (4800, 1.0f));
    target = ones (2, 4800);
    duck (ducker, loud, target);
    const auto shortSidechain = test::toStereo (test::dc (64, 1.0f));
    target = ones (2, 512);
    duck (ducker, shortSidechain, target);
    EXPECT_LT (target.getSample (0, 63), 1.0f);
    EXPECT_EQ (target.getSample (0, 64), 1.0f);
    EXPECT_EQ (target.getSample (1, 511), 1.0f);

    // Non-finite sidechain samples leave the follower usable.
    ducker.resetLevel();
    auto wild = test::toStereo (test::dc (480, std::numeric_limits<float>::infinity()));
    wild.setSample (1, 10, std::nanf (""));
    target = ones (2, 480);
    duck (ducker, wild, target);
    EXPECT_TRUE (test::allFinite (target));
    EXPECT_TRUE (std::isfinite (ducker.getDuckingMeterDb()));
}
