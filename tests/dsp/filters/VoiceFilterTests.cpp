/*
 * Checks the voice filter's two presets against measured band gains and checks its bypass paths.
 * Each case builds a fresh filter through setUp, feeds it a sine or noise and reads levels with
 * the shared test helpers. Gains are measured once the filter has settled and are taken relative
 * to the input level, so each row's bounds are the filter's own gain in dB.
 */
#include <gtest/gtest.h>

#include "dsp/filters/VoiceFilter.h"
#include "dsp/TextureTestHelpers.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <cmath>

namespace
{
using namespace texture_test;

// Chooses which preset loader setUp calls; any value other than telephone loads the megaphone.
enum class Preset
{
    telephone,
    megaphone
};

// A Stage instance as the processor sets it up: prepared, preset loaded, switched on.
void setUp (VoiceFilter& filter, Preset preset, double rate, float mixPercent = 100.0f)
{
    filter.prepare (test::processSpec (rate));
    if (preset == Preset::telephone)
        filter.loadTelephonePreset();
    else
        filter.loadMegaphonePreset();
    filter.setEnabled (true);
    filter.setMix (mixPercent);
}

float gainAtDb (Preset preset, double rate, double hz, float amplitude)
{
    VoiceFilter filter;
    setUp (filter, preset, rate);
    // Half a second of signal: at 44100 Hz that is 22050 samples, fed in 333-sample blocks, so the
    // last block is partial (66 × 333 + 72).
    const int length = (int)rate / 2;
    auto buffer = test::toStereo (test::sine (hz, rate, length, amplitude));
    processInBlocks (buffer, 333, [&] (auto& block) { test::process (filter, block); });
    // Measures the right channel over the second half, after settling, and subtracts the input
    // level (about -46 dB for 0.005).
    return test::levelAtDb (test::channel (buffer, 1), hz, rate, length / 2) - 20.0f * std::log10 (amplitude);
}
} // namespace

// The Stage filters sound their preset's presence peak at the constructed intensity: the
// telephone +14 dB at 2445 Hz between steep 500 Hz / 5500 Hz slopes; the megaphone +4.5 dB at
// 1800 Hz between single 500 Hz / 3000 Hz slopes, then a tanh drive of 5 whose small-signal gain
// is 5 / tanh 5 (+14 dB).
TEST (VoiceFilter, StagePresetsShapeTheBand)
{
    struct Row
    {
        Preset preset;
        double rate, hz;
        float minDb, maxDb;
    };
    const Row rows[] = {
        {Preset::telephone, 44100.0, 2445.0, 13.0f, 14.5f},     {Preset::telephone, 44100.0, 150.0, -200.0f, -35.0f},
        {Preset::telephone, 44100.0, 11000.0, -200.0f, -20.0f}, {Preset::telephone, 22050.0, 2445.0, 13.0f, 14.5f},
        {Preset::telephone, 192000.0, 2445.0, 13.0f, 14.5f},    {Preset::megaphone, 44100.0, 1800.0, 17.0f, 18.8f},
        {Preset::megaphone, 44100.0, 100.0, -200.0f, -12.0f},   {Preset::megaphone, 44100.0, 9000.0, -200.0f, 0.0f},
        {Preset::megaphone, 32000.0, 1800.0, 17.0f, 18.8f},     {Preset::megaphone, 96000.0, 1800.0, 17.0f, 18.8f},
    };
    for (const auto& row : rows)
    {
        // The low amplitude keeps the megaphone's tanh near its small-signal gain, so its peak
        // rows expect 4.5 + 14 ≈ 18.5 dB.
        const float db = gainAtDb (row.preset, row.rate, row.hz, 0.005f);
        SCOPED_TRACE (std::string (row.preset == Preset::telephone ? "telephone" : "megaphone") + " rate " +
                      std::to_string (row.rate) + " at " + std::to_string (row.hz) + " Hz");
        EXPECT_GE (db, row.minDb);
        EXPECT_LE (db, row.maxDb);
    }
}

TEST (VoiceFilter, MegaphoneDriveSaturatesLoudVoiceBelowFullScale)
{
    VoiceFilter filter;
    setUp (filter, Preset::megaphone, 44100.0);
    auto buffer = test::toStereo (test::sine (1800.0, 44100.0, 22050, 0.9f));
    test::process (filter, buffer);
    // A 0.9 sine through the drive must leave no higher than full scale, allowing 0.001 dB.
    EXPECT_LE (test::peakDb (test::channel (buffer, 0)), 0.001f);
    // Odd harmonics show the symmetric clipping.
    const auto out = test::channel (buffer, 0, 11025);
    // From sample 11025 on, the 5400 Hz third harmonic must lie within 20 dB of the fundamental.
    EXPECT_GT (test::levelAtDb (out, 5400.0, 44100.0), test::levelAtDb (out, 1800.0, 44100.0) - 20.0f);
}

TEST (VoiceFilter, DisabledOrDryOrExtraChannelsPassUntouched)
{
    const auto noise = test::noise (4096, 0.5f);
    // Three identical channels let the third one show whether samples beyond stereo are touched.
    juce::AudioBuffer<float> input (3, 4096);
    for (int ch = 0; ch < 3; ++ch)
        input.copyFrom (ch, 0, noise.data(), 4096);

    {
        VoiceFilter filter;
        setUp (filter, Preset::telephone, 48000.0);
        filter.setEnabled (false);
        auto buffer = input;
        test::process (filter, buffer);
        EXPECT_EQ (maxAbsDifference (buffer, input), 0.0f);
    }
    {
        VoiceFilter filter;
        setUp (filter, Preset::megaphone, 48000.0, 0.0f);
        auto buffer = input;
        test::process (filter, buffer);
        EXPECT_EQ (maxAbsDifference (buffer, input), 0.0f);
    }
    {
        VoiceFilter filter;
        setUp (filter, Preset::megaphone, 48000.0);
        auto buffer = input;
        test::process (filter, buffer);
        // At full mix the first channel's RMS must rise by more than 1 dB, while the third channel
        // stays bit-identical.
        EXPECT_GT (test::rmsDb (test::channel (buffer, 0)) - test::rmsDb (noise), 1.0f);
        EXPECT_EQ (test::channel (buffer, 2), noise);
    }
}
