#include <gtest/gtest.h>

#include "chain/ControlStage.h"
#include "chain/StageTestSupport.h"
#include "support/TestSupport.h"

#include <cmath>

namespace
{
// Runs the stage over the signal in blocks, as the chain hands them over.
juce::AudioBuffer<float> run (ControlStage& stage, const juce::AudioBuffer<float>& input, int blockSize)
{
    juce::AudioBuffer<float> out (input);
    for (int pos = 0; pos < out.getNumSamples(); pos += blockSize)
    {
        const int n = std::min (blockSize, out.getNumSamples() - pos);
        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, pos, n);
        stage.process (block);
    }
    return out;
}

int oversamplerLatency()
{
    juce::dsp::Oversampling<float> os (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    os.initProcessing (512);
    return static_cast<int> (os.getLatencyInSamples());
}
} // namespace

// On a tone, with the dynamics idle: switched off the stage leaves every sample, only delayed by
// the latency it reports, and ignores its gain; switched on the tone comes back through the oversampling at the Control gain.
TEST (ControlStageAlone, GainAppliesOnlyWhileOn)
{
    struct Row
    {
        bool on;
        float gainDb, expectedDb;
    };
    for (const auto row : {Row{false, 24.0f, 0.0f}, Row{true, -6.0f, -6.0f}, Row{true, 0.0f, 0.0f}})
    {
        stage_test::Parameters parameters;
        parameters.set ("control_active", row.on ? 1.0f : 0.0f);
        parameters.set ("control_gain_db", row.gainDb);
        for (const auto* id :
             {"control_gate_amount", "control_compressor_macro", "control_color_amount", "control_deesser_amount"})
            parameters.set (id, 0.0f);
        ControlStage stage (parameters.reader());
        stage.prepare (stage_test::processSpec (48000.0, 256));

        const auto input = test::toStereo (test::sine (1000.0, 48000.0, 24000, 0.1f));
        const auto out = run (stage, input, 256);
        SCOPED_TRACE ("on " + std::to_string (row.on) + " gain " + std::to_string (row.gainDb));
        if (!row.on)
        {
            const int latency = stage.getLatencySamples();
            EXPECT_EQ (test::channel (out, 0, latency),
                       test::channel (input, 0, 0, input.getNumSamples() - latency));
            continue;
        }
        const float levelDb = test::levelAtDb (test::channel (out, 1), 1000.0, 48000.0, 12000) + 20.0f;
        EXPECT_NEAR (levelDb, row.expectedDb, 0.1f);
    }
}

// The stage's latency: the oversampler's always, plus the noise reduction's (its own at each
// rate) only while the neural mode is chosen, also with Control switched off; it follows the
// mode from the block that saw it.
TEST (ControlStageAlone, LatencyFollowsTheNeuralMode)
{
    for (const auto& [rate, neural] : {std::pair{44100.0, 505}, std::pair{48000.0, 480}, std::pair{96000.0, 1054}})
    {
        stage_test::Parameters parameters;
        parameters.set ("control_active", 0.0f);
        ControlStage stage (parameters.reader());
        stage.prepare (stage_test::processSpec (rate, 256));
        const int base = oversamplerLatency();
        SCOPED_TRACE ("rate " + std::to_string (rate));

        EXPECT_EQ (stage.getLatencySamples(), base);

        juce::AudioBuffer<float> block (2, 256);
        block.clear();
        parameters.set ("control_gate_mode", 1.0f);
        stage.process (block);
        EXPECT_EQ (stage.getLatencySamples(), base + neural);

        parameters.set ("control_gate_mode", 0.0f);
        stage.process (block);
        EXPECT_EQ (stage.getLatencySamples(), base);
    }
}
