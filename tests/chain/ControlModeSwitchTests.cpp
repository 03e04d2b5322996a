#include <gtest/gtest.h>

#include "chain/ControlStage.h"
#include "chain/StageTestSupport.h"
#include "support/TestSupport.h"

#include <cmath>

// Switching Control between the classic gate and the noise reduction, which delays the voice by
// its own latency: the voice moves to the new delay by a crossfade and the two ways are
// crossfaded in step, so the change neither drops the voice nor clicks.
namespace
{
using test::highBandDb;
using test::longestZeroRun;

struct Row
{
    double rate;
    int block;
    bool controlOn;
    float amount;
};

// A -20 dBFS 100 Hz sine through the stage alone, the mode flipped at switchAt (and back at
// backAt, if given); channel 0.
std::vector<float> renderModeSwitch (const Row& row, bool toNeural, int switchAt, int length, int backAt = -1)
{
    stage_test::Parameters parameters;
    parameters.set ("control_active", row.controlOn ? 1.0f : 0.0f);
    parameters.set ("control_gate_amount", row.amount);
    for (const auto* id : {"control_compressor_macro", "control_color_amount", "control_deesser_amount"})
        parameters.set (id, 0.0f);
    parameters.set ("control_gate_mode", toNeural ? 0.0f : 1.0f);
    ControlStage stage (parameters.reader());
    stage.prepare (stage_test::processSpec (row.rate, row.block));

    auto out = test::toStereo (test::sine (100.0, row.rate, length, 0.1f));
    for (int pos = 0; pos < length; pos += row.block)
    {
        if (pos <= switchAt && switchAt < pos + row.block)
            parameters.set ("control_gate_mode", toNeural ? 1.0f : 0.0f);
        if (pos <= backAt && backAt < pos + row.block)
            parameters.set ("control_gate_mode", toNeural ? 0.0f : 1.0f);
        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, pos, std::min (row.block, length - pos));
        stage.process (block);
    }
    return test::channel (out, 0);
}
} // namespace

// Both ways at 44.1, 48 and 96 kHz, with the noise reduction doing nothing and doing its work,
// and with Control switched off (where only the delay moves): from 50 ms before the switch to
// 150 ms after it nothing above 6 kHz is louder than -70 dBFS, and the voice never drops out for
// more than 1 ms.
TEST (ControlModeSwitch, GateAndNoiseReductionCrossfadeWithoutGapOrClick)
{
    const Row rows[] = {
        {44100.0, 512, true, 0.0f},  {44100.0, 512, true, 60.0f},  {48000.0, 512, true, 0.0f},
        {48000.0, 512, true, 60.0f}, {96000.0, 512, true, 0.0f},   {96000.0, 64, true, 60.0f},
        {44100.0, 100, false, 0.0f}, {96000.0, 512, false, 60.0f},
    };
    for (const auto& row : rows)
        for (const bool toNeural : {true, false})
        {
            SCOPED_TRACE (juce::String (row.rate) + " block " + juce::String (row.block) + " control " +
                          juce::String ((int)row.controlOn) + " amount " + juce::String (row.amount) +
                          (toNeural ? " to noise reduction" : " to gate"));
            const int switchAt = (int)(row.rate * 0.5) + 37;
            const auto out = renderModeSwitch (row, toNeural, switchAt, switchAt + (int)(row.rate * 0.5));
            EXPECT_LE (longestZeroRun (out, switchAt), (int)(row.rate * 0.001));
            EXPECT_LT (highBandDb (out, row.rate, switchAt - (int)(row.rate * 0.05), (int)(row.rate * 0.2)), -70.0f);
        }
}

// After the switch has settled the voice leaves exactly as late as the stage reports: the gate's
// way at the oversampler's delay, the noise reduction's with its own on top (amount 0: the
// voice itself, delayed).
TEST (ControlModeSwitch, AfterTheSwitchTheVoiceIsAsLateAsReported)
{
    for (const double rate : {44100.0, 96000.0})
        for (const bool toNeural : {true, false})
        {
            stage_test::Parameters parameters;
            parameters.set ("control_active", 1.0f);
            for (const auto* id :
                 {"control_gate_amount", "control_compressor_macro", "control_color_amount", "control_deesser_amount"})
                parameters.set (id, 0.0f);
            parameters.set ("control_gate_mode", toNeural ? 0.0f : 1.0f);
            ControlStage stage (parameters.reader());
            stage.prepare (stage_test::processSpec (rate, 256));

            juce::AudioBuffer<float> block (2, 256);
            block.clear();
            stage.process (block);
            parameters.set ("control_gate_mode", toNeural ? 1.0f : 0.0f);
            for (int i = 0; i < (int)(rate * 0.1) / 256; ++i)
            {
                block.clear();
                stage.process (block);
            }
            const int latency = stage.getLatencySamples();

            const int n = 4096;
            auto click = test::toStereo (test::impulse (n, 100, 0.5f));
            for (int pos = 0; pos < n; pos += 256)
            {
                juce::AudioBuffer<float> view (click.getArrayOfWritePointers(), 2, pos, 256);
                stage.process (view);
            }
            const auto y = test::channel (click, 0);
            const auto peak =
                std::max_element (y.begin(), y.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
            SCOPED_TRACE (juce::String (rate) + (toNeural ? " to noise reduction" : " to gate"));
            // The oversampler's fraction of a sample comes on top of the whole samples reported.
            const int delay = (int)(peak - y.begin()) - 100;
            EXPECT_GE (delay, latency);
            EXPECT_LE (delay, latency + 1);
        }
}

// Changing the mind halfway: flipped back while the noise reduction warms up, while the voice
// moves to its delay, or while the two ways are crossfaded, the switch turns round without a gap
// or a click.
TEST (ControlModeSwitch, TurningBackHalfwayNeitherDropsNorClicks)
{
    for (const Row row : {Row{44100.0, 32, true, 60.0f}, Row{96000.0, 32, true, 0.0f}, Row{44100.0, 32, false, 0.0f}})
        for (const bool toNeural : {true, false})
            for (const double backAfterMs : {4.0, 16.0, 27.0})
            {
                SCOPED_TRACE (juce::String (row.rate) + " control " + juce::String ((int)row.controlOn) +
                              (toNeural ? " to noise reduction" : " to gate") + " back after " +
                              juce::String (backAfterMs) + " ms");
                const int switchAt = (int)(row.rate * 0.5);
                const auto out = renderModeSwitch (row, toNeural, switchAt, switchAt + (int)(row.rate * 0.5),
                                                   switchAt + (int)(row.rate * backAfterMs / 1000.0));
                EXPECT_LE (longestZeroRun (out, switchAt), (int)(row.rate * 0.001));
                EXPECT_LT (highBandDb (out, row.rate, switchAt - (int)(row.rate * 0.05), (int)(row.rate * 0.2)),
                           -70.0f);
            }
}
