/*
 * Checks the exciter's settled gain against a closed-form model: a high band, compressed above a
 * threshold and lifted by makeup gain, is added to the dry signal, scaled by an amount set from a
 * 0 to 100 knob. A Nyquist tone holds the band's level fixed, so the last sample of a two-second
 * render shows the settled gain. Other tests cover low-versus-high selectivity, the amount-zero
 * bypass and its frozen followers, mono input, and non-finite rate or amount.
 */
#include <gtest/gtest.h>

#include "dsp/filters/AirExciter.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <cmath>
#include <limits>

namespace
{
// A tone at the Nyquist frequency: every high-pass passes it at exactly unity gain and
// zero phase, so the band's level is steady at the tone's level.
juce::AudioBuffer<float> nyquistTone (float amplitude, int numSamples)
{
    // Alternating signs make a tone at exactly half the sample rate, identical on both channels.
    juce::AudioBuffer<float> b (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (ch, i, (i % 2 == 0) ? amplitude : -amplitude);
    return b;
}

// Ratio of output to input for a band steady at levelDb. Below threshold nothing is reduced:
// modern at -50 dB gives 1 + 2 × 10^(10/20) ≈ 7.32. Vintage at -20 dB loses (1 - 1/14) × 20 ≈
// 18.57 dB, leaving 10^(-5.57/20) ≈ 0.527, so the gain is about 2.05.
double expectedGain (double levelDb, double thresholdDb, double ratio, double makeupDb, double amount)
{
    const auto reduction = levelDb > thresholdDb ? (1.0 - 1.0 / ratio) * (levelDb - thresholdDb) : 0.0;
    return 1.0 + amount * std::pow (10.0, (makeupDb - reduction) / 20.0);
}

// One steady-state case: knob is the value passed to setAmount, levelDb the tone's level, and
// expected the gain ratio from expectedGain.
struct SteadyCase
{
    const char* name;
    bool vintage;
    float knob;
    double levelDb;
    double expected;
};

// The amount argument is 2 for knob 100 and 1 for knob 50.
const SteadyCase steadyCases[] = {
    // band at -20 dB: 13.125 dB of reduction, -3.125 dB of band added twice over
    {"modern above threshold", false, 100.0f, -20.0, expectedGain (-20.0, -35.0, 8.0, 10.0, 2.0)},
    {"modern below threshold", false, 100.0f, -50.0, expectedGain (-50.0, -35.0, 8.0, 10.0, 2.0)},
    {"modern half amount", false, 50.0f, -20.0, expectedGain (-20.0, -35.0, 8.0, 10.0, 1.0)},
    {"vintage above threshold", true, 100.0f, -20.0, expectedGain (-20.0, -40.0, 14.0, 13.0, 2.0)},
    {"vintage below threshold", true, 100.0f, -50.0, expectedGain (-50.0, -40.0, 14.0, 13.0, 2.0)},
};
} // namespace

TEST (AirExciter, CompressedBandIsAddedOnTopOfTheDrySignal)
{
    for (const auto& c : steadyCases)
    {
        SCOPED_TRACE (c.name);
        AirExciter air;
        air.prepare (test::processSpec (48000.0));
        air.setVintage (c.vintage);
        air.setAmount (c.knob);

        // The tone's peak amplitude for levelDb: -20 dB gives 0.1.
        const auto amplitude = (float)std::pow (10.0, c.levelDb / 20.0);
        auto buffer = nyquistTone (amplitude, 96000);
        test::process (air, buffer);

        // Sample 95999 lies two seconds in, long after the followers settle; the tolerance is 1%
        // of the expected gain.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (std::abs (buffer.getSample (ch, 95999)) / amplitude, c.expected, 0.01 * c.expected);
    }
}

TEST (AirExciter, VoicingSwitchesBothWays)
{
    // Back to modern after vintage must restore every modern value, not just the flag.
    AirExciter air;
    air.prepare (test::processSpec (48000.0));
    air.setAmount (100.0f);
    air.setVintage (true);
    air.setVintage (false);
    auto buffer = nyquistTone (0.1f, 96000);
    test::process (air, buffer);
    EXPECT_NEAR (std::abs (buffer.getSample (0, 95999)) / 0.1, expectedGain (-20.0, -35.0, 8.0, 10.0, 2.0), 0.02);
}

TEST (AirExciter, LeavesLowFrequenciesAloneAndLiftsTheTop)
{
    AirExciter air;
    air.prepare (test::processSpec (48000.0));
    air.setAmount (100.0f);

    auto low = test::toStereo (test::sine (200.0, 48000.0, 48000, 0.3f));
    test::process (air, low);
    // The 200 Hz tone must keep its 0.3 level (about -10.46 dB) within 0.1 dB, measured over the
    // second half of the render.
    EXPECT_NEAR (test::levelAtDb (test::channel (low, 0), 200.0, 48000.0, 24000, 24000), 20.0 * std::log10 (0.3), 0.1);

    air.reset();
    auto high = test::toStereo (test::sine (16000.0, 48000.0, 48000, 0.1f));
    test::process (air, high);
    // A 16 kHz tone at -20 dB must come out more than 3 dB louder.
    EXPECT_GT (test::levelAtDb (test::channel (high, 1), 16000.0, 48000.0, 24000, 24000), -20.0 + 3.0);
}

TEST (AirExciter, AmountZeroDoesNothingAndFreezesItsFollowers)
{
    const auto loud = test::toStereo (test::noise (48000, 1.0f, 3));

    AirExciter idle;
    idle.prepare (test::processSpec (48000.0));
    auto untouched = loud;
    test::process (idle, untouched);
    // With no amount ever set, the output must match the input sample for sample.
    EXPECT_EQ (test::channel (untouched, 0), test::channel (loud, 0));

    // Had the followers run on the loud noise, the next quiet block would start compressed. The
    // other exciter rested at amount 0 too (on silence), so both glide in alike.
    AirExciter fresh;
    fresh.prepare (test::processSpec (48000.0));
    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    test::process (fresh, silence);
    idle.setAmount (100.0f);
    fresh.setAmount (100.0f);
    // A -60 dB tone sits below either threshold; the two outputs can only be bit-identical if the
    // idle exciter's followers hold the same state as those of one that saw only silence.
    auto a = nyquistTone (0.001f, 256);
    auto b = a;
    test::process (idle, a);
    test::process (fresh, b);
    EXPECT_EQ (test::channel (a, 0), test::channel (b, 0));
}

TEST (AirExciter, ChannelLayouts)
{
    AirExciter air;
    air.prepare (test::processSpec (48000.0));
    air.setAmount (100.0f);

    // A single-channel Nyquist tone at 0.1 must get the same modern gain as in stereo.
    juce::AudioBuffer<float> mono (1, 96000);
    for (int i = 0; i < 96000; ++i)
        mono.setSample (0, i, (i % 2 == 0) ? 0.1f : -0.1f);
    test::process (air, mono);
    EXPECT_NEAR (std::abs (mono.getSample (0, 95999)) / 0.1, expectedGain (-20.0, -35.0, 8.0, 10.0, 2.0), 0.02);
}

TEST (AirExciter, NonFiniteSettingsAreIgnored)
{
    // NaN and infinite sample rates must neither break prepare nor let the output blow up.
    for (double badRate : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        SCOPED_TRACE (badRate);
        AirExciter air;
        air.prepare (test::processSpec (badRate));
        air.setAmount (50.0f);
        air.setAmount (std::numeric_limits<float>::quiet_NaN());
        // Knob 50 stores an amount of 1.0, and the NaN that follows leaves it unchanged.
        EXPECT_FLOAT_EQ (air.getAmount(), 1.0f);

        auto buffer = test::toStereo (test::noise (4096));
        test::process (air, buffer);
        EXPECT_TRUE (test::allFinite (buffer));
        // Output peak must stay below +24 dB.
        EXPECT_LT (test::peakDb (test::channel (buffer, 0)), 24.0f);
    }
}
