#include <gtest/gtest.h>

#include "dsp/dynamics/VocalCompressor.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double rate = 96000.0; // the compressor runs on the twice-oversampled signal

float dbToAmp (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

struct Compressor
{
    VocalCompressor c;

    Compressor (int curve, float macro, float colour, double sampleRate = rate)
    {
        c.prepare (test::processSpec (sampleRate));
        c.setCurve (curve);
        c.setMacro (macro);
        c.setColour (colour);
    }

    std::vector<float> run (std::vector<float> x)
    {
        for (auto& v : x)
        {
            float r = v;
            c.processStereoSample (v, r);
        }
        return x;
    }
};
} // namespace

// The Part's worked examples of the macro path.
TEST (VocalCompressor, MacroPathPerCurve)
{
    struct Case
    {
        int curve;
        float macro, thresholdDb, ratio, kneeDb, makeupDb;
    };
    const Case cases[] = {
        {0, 0.0f, 0.0f, 1.0f, 15.6f, 0.0f},    // "Polish", macro 0: nothing happens
        {0, 50.0f, -8.0f, 2.7f, 15.6f, 2.55f}, // "Polish"
        {1, 100.0f, -17.6f, 8.0f, 3.0f, 9.8f}, // "Snap"
        {2, 75.0f, -10.8f, 3.1f, 14.4f, 3.0f}, // "Blend Glue", in the upper half
        {4, 25.0f, -4.6f, 2.5f, 7.2f, 2.25f},  // "Front Line", in the lower half
    };
    for (const auto& k : cases)
    {
        VocalCompressor c;
        c.prepare (test::processSpec (rate));
        c.setCurve (k.curve);
        c.updateMacroSettings (k.macro);
        EXPECT_NEAR (c.getThresholdDb(), k.thresholdDb, 1.0e-4f) << k.curve << " " << k.macro;
        EXPECT_NEAR (c.getRatio(), k.ratio, 1.0e-4f) << k.curve << " " << k.macro;
        EXPECT_NEAR (c.getKneeDb(), k.kneeDb, 1.0e-4f) << k.curve << " " << k.macro;
        EXPECT_NEAR (20.0f * std::log10 (c.getMakeupGain()), k.makeupDb, 1.0e-4f) << k.curve << " " << k.macro;
    }
}

// A steady level puts all three detectors on the same envelope, so the output is
// level - min(cap, soft-knee reduction) + make-up, for every curve.
TEST (VocalCompressor, SteadyLevelsPerCurve)
{
    struct Case
    {
        int curve;
        float macro, inDb, outDb;
    };
    const Case cases[] = {
        // macro 100, from below the knee to past the reduction cap
        {0, 100.0f, -40.0f, -34.050f},
        {0, 100.0f, -20.0f, -14.050f},
        {0, 100.0f, -10.0f, -8.907f},
        {0, 100.0f, 0.0f, -4.050f},
        {1, 100.0f, -40.0f, -30.200f},
        {1, 100.0f, -20.0f, -10.200f},
        {1, 100.0f, -10.0f, -6.850f},
        {1, 100.0f, 0.0f, -4.200f},
        {1, 100.0f, 20.0f, 15.800f}, // 14 dB cap
        {2, 100.0f, -40.0f, -35.800f},
        {2, 100.0f, -20.0f, -15.800f},
        {2, 100.0f, -10.0f, -9.106f},
        {2, 100.0f, 0.0f, -3.800f},
        {3, 100.0f, -40.0f, -33.000f},
        {3, 100.0f, -20.0f, -13.000f},
        {3, 100.0f, -10.0f, -8.000f},
        {3, 100.0f, 0.0f, -5.000f},
        {4, 100.0f, -40.0f, -29.500f},
        {4, 100.0f, -20.0f, -9.505f},
        {4, 100.0f, -10.0f, -6.912f},
        {4, 100.0f, 0.0f, -5.500f},
        {5, 100.0f, -40.0f, -32.300f},
        {5, 100.0f, -20.0f, -12.300f},
        {5, 100.0f, -10.0f, -7.377f},
        {5, 100.0f, 0.0f, -5.300f},
        {6, 100.0f, -40.0f, -34.750f},
        {6, 100.0f, -20.0f, -14.750f},
        {6, 100.0f, -10.0f, -8.855f},
        {6, 100.0f, 0.0f, -3.750f},
        // macro 50
        {0, 50.0f, -20.0f, -17.450f},
        {0, 50.0f, -10.0f, -8.129f},
        {0, 50.0f, 0.0f, -2.487f},
        {1, 50.0f, -10.0f, -5.999f},
        {2, 50.0f, 0.0f, -2.209f},
        // indices outside the table use its nearest end
        {-3, 100.0f, 0.0f, -4.050f},
        {9, 100.0f, -10.0f, -8.855f},
    };
    const int n = (int)rate;

    for (const auto& k : cases)
    {
        Compressor comp (k.curve, k.macro, 0.0f);
        const auto out = comp.run (test::dc (n, dbToAmp (k.inDb)));
        EXPECT_NEAR (test::peakDb (out, n - 960), k.outDb, 0.02f)
            << "curve " << k.curve << " macro " << k.macro << " in " << k.inDb;
    }
}

// Macro 0: threshold 0 dB, ratio 1, no make-up and no colour, whatever the colour knob says.
TEST (VocalCompressor, MacroZeroIsTransparentForEveryCurve)
{
    const int n = (int)(rate * 0.5);
    auto x = test::noise (n, 2.0f); // even far above full scale
    const auto s = test::sine (1000.0, rate, n, 0.5f);
    x.insert (x.end(), s.begin(), s.end());

    for (int curve = 0; curve < numCompressorCurves; ++curve)
    {
        Compressor comp (curve, 0.0f, 100.0f);
        EXPECT_EQ (comp.run (x), x) << curve;
    }
}

// The fast detector catches an onset on the punchy curves; the slow one holds the reduction
// after the phrase on the gluing ones.
TEST (VocalCompressor, CurvesShapeTheTiming)
{
    const int ms = (int)(rate / 1000.0);
    const int quiet = 500 * ms, loud = 500 * ms;
    auto x = test::dc (quiet, dbToAmp (-40.0f));
    x.resize ((size_t)(quiet + loud), dbToAmp (0.0f));
    x.resize ((size_t)(quiet + loud + quiet), dbToAmp (-40.0f));

    auto reductionAt = [&] (int curve, int sample)
    {
        Compressor comp (curve, 100.0f, 0.0f);
        for (int i = 0; i <= sample; ++i)
        {
            float l = x[(size_t)i], r = l;
            comp.c.processStereoSample (l, r);
        }
        return comp.c.getGainReductionDb();
    };

    const int onset = quiet + 3 * ms;
    const int afterPhrase = quiet + loud + 100 * ms;
    EXPECT_GT (reductionAt (1, onset), reductionAt (2, onset) + 3.0f); // "Snap" vs "Blend Glue"
    EXPECT_GT (reductionAt (4, onset), reductionAt (6, onset) + 3.0f); // "Front Line" vs "Silk"
    EXPECT_GT (reductionAt (2, afterPhrase), reductionAt (1, afterPhrase) + 1.0f);
    EXPECT_NEAR (reductionAt (1, quiet + loud - 1), 14.0f, 0.01f); // the cap holds on a long phrase
}

// The macro and colour knobs glide over 20 ms rather than jump.
TEST (VocalCompressor, MacroGlidesOverTwentyMilliseconds)
{
    const int ms = (int)(rate / 1000.0);
    Compressor comp (3, 0.0f, 0.0f);
    comp.run (test::dc (50 * ms, dbToAmp (-40.0f)));
    comp.c.setMacro (100.0f);
    const auto out = comp.run (test::dc (40 * ms, dbToAmp (-40.0f)));
    // Below the knee only the make-up moves: 0 dB -> 7 dB, and 3 dB when the macro is halfway
    // (50) after 10 ms.
    EXPECT_NEAR (test::peakDb (out, 10 * ms - 1, 1), -40.0f + 3.0f, 0.05f);
    EXPECT_NEAR (test::peakDb (out, 20 * ms, 20 * ms), -33.0f, 0.01f);
}

TEST (VocalCompressor, ColourAddsHarmonicsThatScaleWithTheMacro)
{
    const int n = (int)(rate * 0.5);
    const double f = 1000.0;
    const auto x = test::sine (f, rate, n, dbToAmp (-6.0f));
    const int start = n / 2, len = n / 2;

    auto harmonics = [&] (int curve, float macro, float colour)
    {
        Compressor comp (curve, macro, colour);
        const auto y = comp.run (x);
        const float fundamental = test::levelAtDb (y, f, rate, start, len);
        return std::pair{test::levelAtDb (y, 2 * f, rate, start, len) - fundamental,
                         test::levelAtDb (y, 3 * f, rate, start, len) - fundamental};
    };

    // The shaper is odd-symmetric, so the third harmonic shows it best.
    float fullH3[numCompressorCurves]{};
    for (int curve = 0; curve < numCompressorCurves; ++curve)
    {
        const float clean = harmonics (curve, 100.0f, 0.0f).second;
        const float half = harmonics (curve, 50.0f, 100.0f).second;
        fullH3[curve] = harmonics (curve, 100.0f, 100.0f).second;

        EXPECT_LT (clean, -80.0f) << curve;
        EXPECT_GT (half, clean + 40.0f) << curve;
        EXPECT_GT (fullH3[curve], half + 8.0f) << curve;
        EXPECT_LT (fullH3[curve], -10.0f) << curve;
    }
    // "Snap" drives its colour much harder than "Blend Glue" and "Silk".
    EXPECT_GT (fullH3[1], fullH3[2] + 6.0f);
    EXPECT_GT (fullH3[1], fullH3[6] + 6.0f);
}

// One infinite sample must not leave the detectors stuck at full reduction.
TEST (VocalCompressor, RecoversFromABadSample)
{
    const int n = (int)(rate * 4);
    const auto x = test::sine (300.0, rate, n, dbToAmp (-40.0f));

    Compressor reference (6, 100.0f, 0.0f);
    const auto expected = reference.run (x);

    Compressor comp (6, 100.0f, 0.0f);
    float l = std::numeric_limits<float>::infinity(), r = std::numeric_limits<float>::quiet_NaN();
    comp.c.processStereoSample (l, r);
    const auto out = comp.run (x);
    EXPECT_TRUE (test::allFinite (out));
    EXPECT_NEAR (test::rmsDb (out, n - n / 8), test::rmsDb (expected, n - n / 8), 0.1f);
}
