#include <gtest/gtest.h>

#include "dsp/dynamics/NeuralDenoiser.h"
#include "processor/MivoraAudioProcessor.h"
#include "support/TestSupport.h"

#include <cmath>

// How the processor drives the Control stage: which dynamics run in which gate mode, that the
// knobs reach the modules, and that the oversampled modules were prepared at the doubled rate.
namespace
{
struct ControlStageTest : ::testing::Test
{
    test::CleanUserFolder clean;

    // Only Control on, with its gate, compressor and de-esser doing nothing until a test asks.
    static void controlOnly (MivoraAudioProcessor& p)
    {
        test::neutralise (p);
        test::setParam (p, "control_active", 1.0f);
        test::setParam (p, "control_gate_amount", 0.0f);
        test::setParam (p, "control_compressor_macro", 0.0f);
        test::setParam (p, "control_deesser_amount", 0.0f);
    }

    static float dbToAmp (float db) { return std::pow (10.0f, db / 20.0f); }
};
} // namespace

// A quiet tone under the gate's -30 dB threshold (amount 100) is expanded by about 18 dB in the
// classic mode. In the neural mode the gate does not run: the tone leaves at the level the noise
// reduction alone gives it (which at 44.1 kHz hears the voice resampled).
TEST_F (ControlStageTest, GateRunsOnlyInTheClassicMode)
{
    const double rate = 44100.0;
    const int n = (int)(rate * 2.0);
    const auto input = test::toStereo (test::sine (500.0, rate, n, dbToAmp (-50.0f)));
    const float inDb = test::rmsDb (test::channel (input, 0), n / 2);

    NeuralDenoiser alone;
    alone.prepare (rate);
    alone.setAmount (100.0f);
    auto denoised = input;
    alone.process (denoised);
    const float denoisedChangeDb = test::rmsDb (test::channel (denoised, 0), n / 2) - inDb;
    ASSERT_LT (denoisedChangeDb, -1.0f) << "the noise reduction should lower a steady tone";

    for (bool neural : {false, true})
    {
        MivoraAudioProcessor p;
        controlOnly (p);
        test::setParam (p, "control_gate_amount", 100.0f);
        test::setParam (p, "control_gate_mode", neural ? 1.0f : 0.0f);
        p.prepareToPlay (rate, 512);
        const auto out = test::render (p, input, 512);

        const float changeDb = test::rmsDb (test::channel (out, 0), n / 2) - inDb;
        EXPECT_NEAR (changeDb, neural ? denoisedChangeDb : -18.0f, neural ? 0.05f : 1.5f) << "neural " << neural;
    }
}

// Below every curve's knee only the make-up gain acts, 7 dB at macro 100 scaled by the curve's
// ratio column, so the chosen curve and the macro are what the compressor uses.
TEST_F (ControlStageTest, CompressorFollowsCurveAndMacro)
{
    struct Case
    {
        int curve;
        float macro, gainDb;
    };
    const Case cases[] = {
        {0, 100.0f, 5.95f}, // "Polish"
        {1, 100.0f, 9.8f},  // "Snap"
        {3, 100.0f, 7.0f},  // "Dual Drive"
        {3, 50.0f, 3.0f},   {3, 0.0f, 0.0f},
    };
    const double rate = 48000.0;
    const int n = (int)(rate * 0.5);
    const auto input = test::toStereo (test::sine (1000.0, rate, n, dbToAmp (-40.0f)));
    const float inDb = test::rmsDb (test::channel (input, 0), n / 2);

    for (const auto& c : cases)
    {
        MivoraAudioProcessor p;
        controlOnly (p);
        test::setParam (p, "control_color_amount", 0.0f);
        test::setParam (p, "control_compressor_curve", (float)c.curve);
        test::setParam (p, "control_compressor_macro", c.macro);
        p.prepareToPlay (rate, 256);
        const auto out = test::render (p, input, 256);
        EXPECT_NEAR (test::rmsDb (test::channel (out, 0), n / 2) - inDb, c.gainDb, 0.1f)
            << "curve " << c.curve << " macro " << c.macro;
    }
}

// Listening plays the band around the chosen frequency: the de-esser must have been prepared at
// the rate it runs at (twice the device rate), or the band would sit an octave away.
TEST_F (ControlStageTest, DeEsserListensAtTheChosenFrequency)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        const int n = (int)(rate * 0.5);
        const auto band = test::sine (4000.0, rate, n, 0.25f);
        const auto low = test::sine (1000.0, rate, n, 0.25f);
        auto mixed = band;
        for (size_t i = 0; i < mixed.size(); ++i)
            mixed[i] += low[i];

        MivoraAudioProcessor p;
        controlOnly (p);
        test::setParam (p, "control_deesser_freq", 4000.0f);
        test::setParam (p, "control_deesser_listen", 1.0f);
        p.prepareToPlay (rate, 256);
        const auto y = test::channel (test::render (p, test::toStereo (mixed), 256), 0);

        EXPECT_NEAR (test::levelAtDb (y, 4000.0, rate, n / 2), test::levelAtDb (band, 4000.0, rate, n / 2), 0.3f)
            << rate;
        // Two octaves below the centre a Q of 4 is more than 20 dB down.
        EXPECT_LT (test::levelAtDb (y, 1000.0, rate, n / 2), test::levelAtDb (low, 1000.0, rate, n / 2) - 20.0f)
            << rate;
    }
}
