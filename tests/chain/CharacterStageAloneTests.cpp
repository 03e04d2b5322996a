#include <gtest/gtest.h>

#include "chain/CharacterStage.h"
#include "chain/StageTestSupport.h"
#include "support/TestSupport.h"

#include <atomic>

namespace
{
struct Rig
{
    explicit Rig (int quality) : qualityMode (quality)
    {
        // Cuts wide open, flat bands and no Air+.
        parameters.set ("character_low_cut", 0.0f);
        parameters.set ("character_high_cut", 1.0f);
        for (const auto* id : {"character_low_gain", "character_mid_gain", "character_high_gain", "character_gain_db",
                               "character_air_gain", "character_eq_curve"})
            parameters.set (id, 0.0f);
        stage.prepare (stage_test::processSpec (48000.0, 256));
    }

    std::vector<float> impulseResponse (int length)
    {
        auto buffer = test::toStereo (test::impulse (length, 0));
        for (int pos = 0; pos < length; pos += 256)
        {
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, pos, std::min (256, length - pos));
            stage.process (block);
        }
        return test::channel (buffer, 1);
    }

    stage_test::Parameters parameters;
    std::atomic<int> qualityMode;
    CharacterStage stage{parameters.reader(), qualityMode};
};

using test::argMaxAbs;
} // namespace

// In Studio Mode the stage reports the linear-phase filter's delay and the voice arrives exactly
// that late whether Character is on (through the filter) or off (through the bypass delay); in
// the normal mode there is no delay and, switched off, the voice passes untouched.
TEST (CharacterStageAlone, StudioModeDelaysTheVoiceByItsReportedLatencyOnOrOff)
{
    struct Row
    {
        int quality;
        bool on;
    };
    for (const auto row : {Row{1, true}, Row{1, false}, Row{0, true}, Row{0, false}})
    {
        Rig rig (row.quality);
        rig.parameters.set ("character_active", row.on ? 1.0f : 0.0f);
        const int latency = rig.stage.getLatencySamples();
        SCOPED_TRACE ("quality " + std::to_string (row.quality) + " on " + std::to_string (row.on));
        EXPECT_EQ (latency, row.quality == 1 ? 511 : 0);

        const auto response = rig.impulseResponse (2048);
        EXPECT_EQ (argMaxAbs (response), latency);
        if (!row.on)
        {
            // Off, the voice passes whole: one sample, exactly as late as reported.
            EXPECT_EQ (response[(size_t)latency], 1.0f);
            EXPECT_EQ (test::peakDb (response, latency + 1), -200.0f);
        }
    }
}

// Switching Studio Mode on between blocks takes effect at the next block and changes the
// reported latency with it.
TEST (CharacterStageAlone, QualityModeIsReadAtEachBlock)
{
    Rig rig (0);
    rig.parameters.set ("character_active", 0.0f);
    EXPECT_EQ (argMaxAbs (rig.impulseResponse (1024)), 0);
    rig.qualityMode.store (1);
    EXPECT_EQ (rig.stage.getLatencySamples(), 511);
    EXPECT_EQ (argMaxAbs (rig.impulseResponse (1024)), 511);
}
