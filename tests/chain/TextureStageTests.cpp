#include <gtest/gtest.h>

#include "chain/StageTestSupport.h"
#include "chain/TextureStage.h"
#include "dsp/TextureTestHelpers.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <cmath>

namespace
{
using namespace texture_test;

// The Power module as the chain owns it: one drive, one telephone filter, one width stage.
struct PowerFixture
{
    explicit PowerFixture (double rate = 44100.0) { texture.prepare (stage_test::processSpec (rate, 512)); }

    void run (juce::AudioBuffer<float>& buffer, int type, float amount, float intensity, float gainDb = 0.0f,
              bool active = true)
    {
        texture.process (buffer, TextureStage::Settings{active, type, amount, intensity, gainDb});
    }

    stage_test::Parameters parameters;
    TextureStage texture{parameters.reader()};
};

float expectedShape (float x, float drive)
{
    return std::tanh (drive * x) / std::tanh (drive);
}
} // namespace

// One row per drive preset type: the positive and negative drives its pair gives at the
// intensity, checked on +0.5 / -0.5 at full mix.
TEST (TextureStage, DriveTypesShapeEachHalfWaveWithTheirOwnPair)
{
    struct Row
    {
        int type;
        float intensity;
        float positive, negative;
    };
    const Row rows[] = {
        {0, 50.0f, 2.0f, 1.7f},   // Amber Drive
        {3, 50.0f, 1.5f, 1.425f}, // Analog Tape
        {4, 50.0f, 4.0f, 2.8f},   // Grit Amp
        {5, 50.0f, 2.8f, 2.24f},  // Warm Body
        {4, 100.0f, 8.0f, 5.6f},  // Grit Amp at double drive
        {5, 25.0f, 1.4f, 1.12f},  // half drive
        {0, 0.0f, 0.2f, 0.2f},    // the floor keeps intensity 0 almost linear
        {3, 150.0f, 3.0f, 2.85f}, // intensity clamps to 100
        {9, 50.0f, 2.0f, 1.7f},   // unknown type above 5 is Amber Drive
        {-1, 50.0f, 2.0f, 1.7f},
    };

    for (const auto& row : rows)
    {
        PowerFixture power;
        auto buffer = stereoOf ({0.5f, -0.5f, 0.05f}, {-0.5f, 0.5f, -0.05f});
        power.run (buffer, row.type, 100.0f, row.intensity);
        SCOPED_TRACE ("type " + std::to_string (row.type) + " intensity " + std::to_string (row.intensity));
        EXPECT_NEAR (buffer.getSample (0, 0), expectedShape (0.5f, row.positive), 1.0e-5f);
        EXPECT_NEAR (buffer.getSample (0, 1), -expectedShape (0.5f, row.negative), 1.0e-5f);
        EXPECT_NEAR (buffer.getSample (0, 2), expectedShape (0.05f, row.positive), 1.0e-6f);
        EXPECT_NEAR (buffer.getSample (1, 0), -expectedShape (0.5f, row.negative), 1.0e-5f);
        EXPECT_NEAR (buffer.getSample (1, 2), -expectedShape (0.05f, row.negative), 1.0e-6f);
    }

    // The figures a listener can check by hand for "Grit Amp" at intensity 100.
    PowerFixture power;
    auto buffer = stereoOf ({0.5f, -0.5f}, {0.0f, 0.0f});
    power.run (buffer, 4, 100.0f, 100.0f);
    EXPECT_NEAR (buffer.getSample (0, 0), 0.99933f, 1.0e-5f);
    EXPECT_NEAR (buffer.getSample (0, 1), -0.99266f, 1.0e-5f);
}

TEST (TextureStage, AmountBlendsDryAndShapedAndGainFollows)
{
    struct Row
    {
        float amount, gainDb;
    };
    for (const auto row : {Row{0.0f, -6.0f}, Row{0.0f, 0.0f}, Row{50.0f, 0.0f}, Row{100.0f, 6.0f}, Row{30.0f, -100.0f}})
    {
        PowerFixture power;
        auto buffer = stereoOf ({0.5f}, {-0.3f});
        power.run (buffer, 4, row.amount, 100.0f, row.gainDb);
        const float mix = row.amount / 100.0f;
        const float gain = row.gainDb <= -100.0f ? 0.0f : std::pow (10.0f, row.gainDb / 20.0f);
        SCOPED_TRACE ("amount " + std::to_string (row.amount) + " gain " + std::to_string (row.gainDb));
        EXPECT_NEAR (buffer.getSample (0, 0), gain * ((1 - mix) * 0.5f + mix * expectedShape (0.5f, 8.0f)), 1.0e-5f);
        EXPECT_NEAR (buffer.getSample (1, 0), gain * ((1 - mix) * -0.3f - mix * expectedShape (0.3f, 5.6f)), 1.0e-5f);
    }
}

TEST (TextureStage, InactiveModuleLeavesEverythingIncludingTheGain)
{
    for (int type = 0; type < 6; ++type)
    {
        PowerFixture power;
        const auto input = test::toStereo (test::sine (1000.0, 44100.0, 2048, 0.5f));
        auto buffer = input;
        power.run (buffer, type, 100.0f, 100.0f, 12.0f, false);
        EXPECT_EQ (maxAbsDifference (buffer, input), 0.0f) << "type " << type;
    }
}

// "Telephone": a peak of intensity x 14 dB at 2445 Hz between two 500 Hz high-passes and two
// 5500 Hz low-passes. Gains are measured on the steady part of a sine at each frequency.
TEST (TextureStage, TelephoneShapesTheVoiceBand)
{
    struct Row
    {
        double rate;
        float intensity;
        double hz;
        float minDb, maxDb;
    };
    const Row rows[] = {
        {44100.0, 50.0f, 2445.0, 13.0f, 14.5f},     {44100.0, 100.0f, 2445.0, 27.0f, 28.5f},
        {44100.0, 0.0f, 2445.0, -1.0f, 0.2f},       {44100.0, 50.0f, 100.0, -200.0f, -45.0f},
        {44100.0, 50.0f, 12000.0, -200.0f, -25.0f}, {44100.0, 50.0f, 1000.0, 0.0f, 8.0f},
        {48000.0, 50.0f, 2445.0, 13.0f, 14.5f},     {22050.0, 50.0f, 2445.0, 13.0f, 14.5f},
        {192000.0, 100.0f, 2445.0, 27.0f, 28.5f},   {192000.0, 50.0f, 100.0, -200.0f, -45.0f},
    };

    for (const auto& row : rows)
    {
        PowerFixture power (row.rate);
        const int length = (int)row.rate / 2;
        auto buffer = test::toStereo (test::sine (row.hz, row.rate, length, 0.05f));
        processInBlocks (buffer, 333, [&] (auto& block) { power.run (block, 1, 100.0f, row.intensity); });

        const int settle = length / 2;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto out = test::channel (buffer, ch);
            const float gainDb = test::levelAtDb (out, row.hz, row.rate, settle) - 20.0f * std::log10 (0.05f);
            SCOPED_TRACE ("rate " + std::to_string (row.rate) + " intensity " + std::to_string (row.intensity) +
                          " at " + std::to_string (row.hz) + " Hz, channel " + std::to_string (ch));
            EXPECT_GE (gainDb, row.minDb);
            EXPECT_LE (gainDb, row.maxDb);
        }
    }
}

TEST (TextureStage, TelephoneAmountIsTheWetShare)
{
    // At 100 Hz the wet path is practically silent, so what remains is the dry share.
    for (const float amount : {0.0f, 25.0f, 50.0f})
    {
        PowerFixture power;
        auto buffer = test::toStereo (test::sine (100.0, 44100.0, 44100, 0.5f));
        power.run (buffer, 1, amount, 50.0f);
        const float expectedDb = 20.0f * std::log10 (0.5f * (1.0f - amount / 100.0f));
        EXPECT_NEAR (test::levelAtDb (test::channel (buffer, 0), 100.0, 44100.0, 22050), expectedDb, 0.1f)
            << "amount " << amount;
    }
}

// "Stage Width": at intensity 0 the delay is a steady 7 ms, so at full amount the right channel
// is half dry, half 7 ms late: a sine of 1 / 14 ms cancels there, the left channel is untouched.
TEST (TextureStage, WidthNullsTheRightChannelAtHalfItsDelayPeriod)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        PowerFixture power (rate);
        const double nullHz = 1000.0 / 14.0;
        const auto input = test::toStereo (test::sine (nullHz, rate, (int)rate, 0.5f));
        auto buffer = input;
        processInBlocks (buffer, 127, [&] (auto& block) { power.run (block, 2, 100.0f, 0.0f); });

        const int settle = (int)(0.1 * rate);
        EXPECT_EQ (test::channel (buffer, 0), test::channel (input, 0));
        EXPECT_LT (test::rmsDb (test::channel (buffer, 1), settle), test::rmsDb (test::channel (input, 1)) - 40.0f)
            << "rate " << rate;

        // At twice the frequency the delay is a whole period, so the right channel keeps its level.
        PowerFixture again (rate);
        const auto twice = test::sine (2.0 * nullHz, rate, (int)rate, 0.5f);
        auto inPhase = test::toStereo (twice);
        again.run (inPhase, 2, 100.0f, 0.0f);
        EXPECT_NEAR (test::rmsDb (test::channel (inPhase, 1), settle), test::rmsDb (twice, settle), 0.2f);
    }
}

TEST (TextureStage, WidthDelaysHalfTheRightChannelBySevenMsAndSkipsMono)
{
    PowerFixture power;
    auto buffer = stereoOf (test::impulse (1000, 10), test::impulse (1000, 10));
    power.run (buffer, 2, 100.0f, 0.0f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 10), 0.5f);
    // 7 ms at 44100 Hz is 308.7 samples: the delayed half lands on 318 and 319.
    EXPECT_NEAR (buffer.getSample (1, 318) + buffer.getSample (1, 319), 0.5f, 1.0e-6f);
    EXPECT_GT (buffer.getSample (1, 319), buffer.getSample (1, 318));
    EXPECT_FLOAT_EQ (buffer.getSample (0, 10), 1.0f);

    juce::AudioBuffer<float> mono (1, 1000);
    mono.clear();
    mono.setSample (0, 10, 1.0f);
    power.run (mono, 2, 100.0f, 100.0f);
    EXPECT_FLOAT_EQ (mono.getSample (0, 10), 1.0f);
    EXPECT_FLOAT_EQ (test::peakDb (test::channel (mono, 0, 11)), -200.0f);
}

// A NaN knob value leaves the setting it would replace: intensity and gain keep the stage
// sounding exactly as before, and no NaN ever reaches the sound or the stage's state (a NaN
// width depth would otherwise index the delay line at random).
TEST (TextureStage, NaNSettingsAreIgnored)
{
    for (int type = 0; type < 6; ++type)
        for (int nanAt = 0; nanAt < 3; ++nanAt)
        {
            const auto input = test::toStereo (test::noise (3000, 0.5f, type + 1));
            PowerFixture good, bad;
            auto a = input, b = input;
            int block = 0;
            processInBlocks (a, 1000, [&] (auto& view) { good.run (view, type, 60.0f, 70.0f); });
            processInBlocks (b, 1000,
                             [&] (auto& view)
                             {
                                 const bool spoilt = block++ == 1;
                                 bad.run (view, type, spoilt && nanAt == 0 ? notANumber : 60.0f,
                                          spoilt && nanAt == 1 ? notANumber : 70.0f,
                                          spoilt && nanAt == 2 ? notANumber : 0.0f);
                             });

            SCOPED_TRACE ("type " + std::to_string (type) + " NaN in setting " + std::to_string (nanAt));
            EXPECT_TRUE (test::allFinite (b));
            // A NaN amount switches the telephone and width stages off for that block; every
            // other case must sound exactly as if the NaN never came.
            if (nanAt != 0 || type == 0 || type > 2)
            {
                EXPECT_EQ (maxAbsDifference (a, b), 0.0f);
            }
        }
}
