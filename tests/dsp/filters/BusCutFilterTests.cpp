#include "dsp/filters/BusCutFilter.h"
#include "dsp/blocks/DspUtils.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Steady-state gain in dB of a sine through the filter on both channels.
struct Measured
{
    double left, right;
};

Measured gainAt (BusCutFilter& filter, double hz, double rate)
{
    const int length = (int)rate; // one second
    const auto input = test::sine (hz, rate, length, 0.5f);
    auto buffer = test::toStereo (input);
    test::process (filter, buffer);
    const int start = length / 2;
    const double in = test::levelAtDb (input, hz, rate, start);
    return {test::levelAtDb (test::channel (buffer, 0), hz, rate, start) - in,
            test::levelAtDb (test::channel (buffer, 1), hz, rate, start) - in};
}
} // namespace

TEST (BusCutFilterTests, KnobsSetTheCutsOnBothChannels)
{
    struct Row
    {
        float lowKnob, highKnob;
        double hz, expectedDb, tolerance;
    };
    // Knob 0.5 is about 632 Hz; second-order slopes fall 12 dB per octave.
    const Row rows[] = {
        {0.0f, 1.0f, 1000.0, 0.0, 0.1},   // defaults: everything audible passes
        {0.0f, 1.0f, 60.0, 0.0, 0.2},     //
        {0.5f, 1.0f, 632.0, -3.0, 0.3},   // low cut corner
        {0.5f, 1.0f, 100.0, -32.0, 1.5},  // well below the low cut
        {0.5f, 1.0f, 5000.0, 0.0, 0.1},   //
        {0.0f, 0.5f, 632.0, -3.0, 0.3},   // high cut corner
        {0.0f, 0.5f, 4000.0, -32.0, 1.5}, // well above the high cut
        {-3.0f, 7.0f, 1000.0, 0.0, 0.1},  // knobs outside 0..1 are clamped to the defaults
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.lowKnob << "/" << row.highKnob << " at " << row.hz);
        BusCutFilter filter;
        filter.prepare (test::processSpec (48000.0));
        filter.setLowCutHz (dsp::cutKnobToHz (row.lowKnob));
        filter.setHighCutHz (dsp::cutKnobToHz (row.highKnob));
        const auto g = gainAt (filter, row.hz, 48000.0);
        EXPECT_NEAR (g.left, row.expectedDb, row.tolerance);
        EXPECT_NEAR (g.right, row.expectedDb, row.tolerance);
    }
}

TEST (BusCutFilterTests, UnchangedKnobDoesNotRecompute)
{
    BusCutFilter filter;
    filter.prepare (test::processSpec (48000.0));
    filter.setLowCutHz (dsp::cutKnobToHz (0.3f));
    filter.setHighCutHz (dsp::cutKnobToHz (0.8f));
    const int updates = filter.getCoefficientUpdateCount();
    filter.setLowCutHz (dsp::cutKnobToHz (0.3f));
    filter.setHighCutHz (dsp::cutKnobToHz (0.8f));
    EXPECT_EQ (filter.getCoefficientUpdateCount(), updates);
    filter.setHighCutHz (dsp::cutKnobToHz (0.81f));
    EXPECT_EQ (filter.getCoefficientUpdateCount(), updates + 1);
    EXPECT_NEAR (filter.getLowCutHz(), 20.0f * std::pow (1000.0f, 0.3f), 0.01f);
}

TEST (BusCutFilterTests, DefaultHighCutStaysStableAtLowRates)
{
    // 20 kHz lies above Nyquist below 40 kHz; the filter must still pass the band and stay finite.
    for (double rate : {22050.0, 32000.0, 44100.0, 96000.0, 192000.0})
    {
        SCOPED_TRACE (rate);
        BusCutFilter filter;
        filter.prepare (test::processSpec (rate));
        filter.setLowCutHz (dsp::cutKnobToHz (0.0f));
        filter.setHighCutHz (dsp::cutKnobToHz (1.0f));
        auto noise = test::toStereo (test::noise ((int)rate, 1.0f));
        test::process (filter, noise);
        EXPECT_TRUE (test::allFinite (noise));
        EXPECT_NEAR (gainAt (filter, 1000.0, rate).left, 0.0, 0.1);
    }
}

TEST (BusCutFilterTests, ProcessesOnlyTheBlocksOwnSamplesAndChannels)
{
    BusCutFilter filter;
    filter.prepare (test::processSpec (48000.0));
    filter.setLowCutHz (dsp::cutKnobToHz (0.5f));

    juce::AudioBuffer<float> scratch (3, 256);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 256; ++i)
            scratch.setSample (ch, i, 0.5f);
    test::process (filter, scratch, 0, 100);
    EXPECT_NE (scratch.getSample (0, 50), 0.5f);
    EXPECT_EQ (scratch.getSample (0, 100), 0.5f);
    EXPECT_EQ (scratch.getSample (1, 200), 0.5f);
    EXPECT_EQ (scratch.getSample (2, 50), 0.5f);

    // Split blocks of odd sizes give the same result as one block.
    const auto input = test::noise (5000, 0.5f, 4);
    BusCutFilter whole, split;
    for (auto* f : {&whole, &split})
    {
        f->prepare (test::processSpec (44100.0, 0));
        f->setLowCutHz (dsp::cutKnobToHz (0.4f));
        f->setHighCutHz (dsp::cutKnobToHz (0.6f));
    }
    auto reference = test::toStereo (input);
    test::process (whole, reference);
    auto pieces = test::toStereo (input);
    for (int start = 0, size = 1; start < 5000; start += size, size = size * 3 + 1)
    {
        const int n = std::min (size, 5000 - start);
        juce::AudioBuffer<float> block (pieces.getArrayOfWritePointers(), 2, start, n);
        test::process (split, block);
    }
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ (pieces.getSample (1, i), reference.getSample (1, i)) << i;
}

// A corner moved while sound runs takes the sound from one steady cut to the other as a
// crossfade does: at no sample beyond both (corners passing by on the way would), and once the
// move is over, the new cut's own sound.
TEST (BusCutFilterTests, MovedCornerCrossfadesBetweenTheTwoSteadyCuts)
{
    struct Row
    {
        const char* name;
        float lowFrom, highFrom, lowTo, highTo;
    };
    const Row rows[] = {
        {"high cut opening", 0.0f, 0.5f, 0.0f, 1.0f},
        {"high cut closing", 0.0f, 1.0f, 0.0f, 0.5f},
        {"low cut rising", 0.0f, 1.0f, 0.5f, 1.0f},
        {"both moving", 0.5f, 0.4f, 0.1f, 0.9f},
    };
    constexpr double rate = 48000.0;
    constexpr int length = 19200, block = 480, moveAt = 4800;
    const auto input = test::noise (length, 0.5f, 7);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto render = [&] (bool moveFirst, bool moveLater)
        {
            BusCutFilter filter;
            filter.prepare (test::processSpec (rate, block));
            auto audio = test::toStereo (input);
            for (int start = 0; start < length; start += block)
            {
                const bool to = start >= moveAt ? moveLater : moveFirst;
                filter.setLowCutHz (dsp::cutKnobToHz (to ? row.lowTo : row.lowFrom));
                filter.setHighCutHz (dsp::cutKnobToHz (to ? row.highTo : row.highFrom));
                juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, block);
                test::process (filter, view);
            }
            return test::channel (audio, 1);
        };
        const auto from = render (false, false), to = render (true, true), moved = render (false, true);

        float beyond = 0.0f;
        for (int i = moveAt; i < length; ++i)
        {
            const auto [low, high] = std::minmax (from[(size_t)i], to[(size_t)i]);
            beyond = std::max ({beyond, low - moved[(size_t)i], moved[(size_t)i] - high});
        }
        EXPECT_LT (beyond, 1.0e-3f);
        // Within 100 ms (the lowest corner here, 40 Hz, settling and the fade) only the new cut
        // is heard, to the float filters' own rounding (70 dB below the noise).
        for (int i = moveAt + (int)(0.1 * rate); i < length; ++i)
            ASSERT_NEAR (moved[(size_t)i], to[(size_t)i], 1.5e-4f) << i;
    }
}
