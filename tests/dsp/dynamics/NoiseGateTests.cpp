#include <gtest/gtest.h>

#include "dsp/dynamics/NoiseGate.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double rate = 96000.0; // the gate runs on the twice-oversampled signal

// Runs the gate over a pair of signals; returns the left and right results.
std::pair<std::vector<float>, std::vector<float>> gate (NoiseGate& g, std::vector<float> left, std::vector<float> right)
{
    for (size_t i = 0; i < left.size(); ++i)
        g.processStereoSample (left[i], right[i]);
    return {left, right};
}

std::vector<float> gateMono (float amount, const std::vector<float>& x)
{
    NoiseGate g;
    g.prepare (test::processSpec (rate));
    g.setAmount (amount);
    return gate (g, x, x).first;
}

float dbToAmp (float db)
{
    return std::pow (10.0f, db / 20.0f);
}
} // namespace

// A steady level settles at level + target, target = -(1 - 1/ratio) (threshold - level) below
// the threshold, with threshold 40a - 70 dB and ratio 9a + 1 for amount a in 0..1.
TEST (NoiseGate, SteadyLevelsFollowTheExpansionCurve)
{
    struct Case
    {
        float amount, inDb, outDb;
    };
    const Case cases[] = {
        {0.0f, -80.0f, -80.0f}, // ratio 1: nothing is reduced
        {0.0f, -40.0f, -40.0f},
        {50.0f, -40.0f, -40.0f},           // above the -50 dB threshold
        {50.0f, -60.0f, -60.0f - 8.1818f}, // ratio 5.5, 10 dB under
        {100.0f, -50.0f, -68.0f},          // ratio 10, 20 dB under: -18 dB
        {100.0f, -60.0f, -87.0f},          // 30 dB under: -27 dB
        {100.0f, -20.0f, -20.0f},
        {150.0f, -50.0f, -68.0f}, // amount clamps to 100
        {-10.0f, -80.0f, -80.0f}, // and to 0
    };
    // Long enough for the start-up dip (the envelope starts from silence) to recover.
    const int n = (int)(rate * 2.0);

    for (const auto& c : cases)
    {
        for (float sign : {1.0f, -1.0f})
        {
            const auto out = gateMono (c.amount, test::dc (n, sign * dbToAmp (c.inDb)));
            EXPECT_NEAR (test::peakDb (out, n - 4800), c.outDb, 0.05f)
                << "amount " << c.amount << " in " << c.inDb << " sign " << sign;
        }
    }
}

TEST (NoiseGate, AmountZeroIsBitTransparent)
{
    const auto x = test::noise ((int)rate, 0.0001f);
    EXPECT_EQ (gateMono (0.0f, x), x);
}

// The louder side drives both, so a quiet channel is not gated while the other is loud.
TEST (NoiseGate, ChannelsAreLinked)
{
    NoiseGate g;
    g.prepare (test::processSpec (rate));
    g.setAmount (100.0f);
    const int n = (int)(rate * 2.0);
    const auto [left, right] = gate (g, test::dc (n, dbToAmp (-60.0f)), test::dc (n, dbToAmp (-20.0f)));
    EXPECT_NEAR (test::peakDb (left, n - 4800), -60.0f, 0.05f);
    EXPECT_NEAR (test::peakDb (right, n - 4800), -20.0f, 0.05f);
}

TEST (NoiseGate, SinesAndNoise)
{
    const int n = (int)(rate * 2.0);
    const int tail = n / 4;

    // A loud sine passes; a quiet one is expanded by about 18 dB (its envelope ripples a
    // little under the peak between crests, hence the tolerance).
    const auto loud = test::sine (200.0, rate, n, dbToAmp (-20.0f));
    EXPECT_NEAR (test::rmsDb (gateMono (100.0f, loud), n - tail), test::rmsDb (loud, n - tail), 0.05f);

    const auto quiet = test::sine (200.0, rate, n, dbToAmp (-50.0f));
    EXPECT_NEAR (test::rmsDb (gateMono (100.0f, quiet), n - tail) - test::rmsDb (quiet, n - tail), -18.0f, 1.5f);

    // Background noise under the threshold is pushed well down; loud noise is left alone.
    const auto hiss = test::noise (n, dbToAmp (-60.0f));
    EXPECT_LT (test::rmsDb (gateMono (100.0f, hiss), n - tail), test::rmsDb (hiss, n - tail) - 20.0f);
    EXPECT_LT (test::rmsDb (gateMono (50.0f, hiss), n - tail), test::rmsDb (hiss, n - tail) - 3.0f);

    const auto voice = test::noise (n, dbToAmp (-10.0f));
    EXPECT_NEAR (test::rmsDb (gateMono (100.0f, voice), n - tail), test::rmsDb (voice, n - tail), 0.05f);
}

// After silence the gain sits at -63 dB (amount 100); on a loud onset it climbs back with the
// 150 ms time constant, not at the envelope's 1 ms pace.
TEST (NoiseGate, OpensSlowlyAfterSilenceAndClosesAgain)
{
    const int silence = (int)(rate * 0.5);
    const int tone = (int)(rate * 1.5);
    auto x = test::dc (silence, 0.0f);
    const auto s = test::sine (1000.0, rate, tone, dbToAmp (-20.0f));
    x.insert (x.end(), s.begin(), s.end());
    x.resize (x.size() + (size_t)silence, 0.0f);

    NoiseGate g;
    g.prepare (test::processSpec (rate));
    g.setAmount (100.0f);
    std::vector<float> out (x.size());
    const int ms = (int)(rate / 1000.0);
    const int closingCheck = silence + tone + 100 * ms;
    float gainAtSilenceEnd = 0.0f, gainWhileClosing = 0.0f;
    for (size_t i = 0; i < x.size(); ++i)
    {
        float l = x[i], r = x[i];
        g.processStereoSample (l, r);
        out[i] = l;
        if ((int)i == silence - 1)
            gainAtSilenceEnd = g.getGainDb();
        if ((int)i == closingCheck)
            gainWhileClosing = g.getGainDb();
    }

    EXPECT_NEAR (gainAtSilenceEnd, -63.0f, 0.01f);

    const float inDb = test::rmsDb (s, 0, 10 * ms);
    EXPECT_LT (test::rmsDb (out, silence, 5 * ms), inDb - 40.0f);
    // -63 e^-1 = -23.2 dB one time constant in.
    EXPECT_NEAR (test::rmsDb (out, silence + 145 * ms, 10 * ms) - inDb, -23.2f, 1.0f);
    EXPECT_NEAR (test::rmsDb (out, silence + 1200 * ms, 100 * ms) - inDb, 0.0f, 0.05f);

    // Closing follows the envelope's 150 ms fall from -20 dB towards -100 dB: 100 ms into the
    // pause the envelope is near -59 dB, so the gain is near -0.9 x 29 = -26 dB.
    EXPECT_NEAR (gainWhileClosing, -26.0f, 1.5f);
}

TEST (NoiseGate, WorksAtEveryRate)
{
    for (double r : {44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0})
    {
        NoiseGate g;
        g.prepare (test::processSpec (r));
        g.setAmount (100.0f);
        const int n = (int)(r * 2.0);
        const auto out = gate (g, test::dc (n, dbToAmp (-50.0f)), test::dc (n, 0.0f)).first;
        EXPECT_TRUE (test::allFinite (out)) << r;
        // At the highest rates the float followers settle within a few hundredths of a dB.
        EXPECT_NEAR (test::peakDb (out, n - n / 4), -68.0f, 0.1f) << r;
    }
}

// One infinite sample must not hold the gate open for good.
TEST (NoiseGate, RecoversFromABadSample)
{
    NoiseGate g;
    g.prepare (test::processSpec (rate));
    g.setAmount (100.0f);
    float l = std::numeric_limits<float>::infinity(), r = std::numeric_limits<float>::quiet_NaN();
    g.processStereoSample (l, r);

    const int n = (int)(rate * 4.0);
    const auto out = gate (g, test::dc (n, dbToAmp (-50.0f)), test::dc (n, 0.0f)).first;
    EXPECT_TRUE (test::allFinite (out));
    EXPECT_NEAR (test::peakDb (out, n - n / 8), -68.0f, 0.05f);
}
