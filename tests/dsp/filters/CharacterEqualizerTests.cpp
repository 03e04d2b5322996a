/*
 * Checks the character equaliser in two ways at once: the analytic magnitude from
 * getMagnitudeForFrequency, and the level of a steady sine actually rendered through it, which
 * must agree with the expected value within 0.05 and 0.1 dB. Tables of curve and band settings,
 * and of cut-knob positions, drive most tests, each building a freshly prepared equaliser. Further
 * tests cover the setters' change reporting and clamping, the drive saturation that curves 5 and 7
 * add after the filters, channel handling, and NaN settings or sample rate.
 */
#include <gtest/gtest.h>

#include "dsp/filters/CharacterEqualizer.h"
#include "dsp/blocks/DspUtils.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <cmath>
#include <limits>

namespace
{
// Gain of the equaliser at one frequency, measured with a steady sine (dB).
float measuredGainDb (CharacterEqualizer& eq, double frequency, double sampleRate, float amplitude = 0.001f)
{
    const int length = (int)sampleRate; // one second: 20 Hz gets 20 cycles
    auto buffer = test::toStereo (test::sine (frequency, sampleRate, length, amplitude));
    test::process (eq, buffer);
    // Only the second half is measured so the filters have settled; subtracting the input level
    // turns the reading into gain.
    const int start = length / 2;
    return test::levelAtDb (test::channel (buffer, 0), frequency, sampleRate, start, length - start) -
           20.0f * std::log10 (amplitude);
}

double responseDb (const CharacterEqualizer& eq, double hz)
{
    // Analytic response in dB, with nothing rendered.
    return 20.0 * std::log10 (eq.getMagnitudeForFrequency (hz));
}

struct BandCase
{
    const char* name;
    int curve;
    float lowDb, midDb, highDb;
    double frequency;
    double expectedDb;
};

// Each curve's own band placement and gain multipliers, at the band's centre.
const BandCase bandCases[] = {
    {"flat", 0, 0.0f, 0.0f, 0.0f, 1000.0, 0.0},
    {"Natural Balance mid", 0, 0.0f, 12.0f, 0.0f, 1000.0, 12.0},
    {"Transparent low cut back", 1, -12.0f, 0.0f, 0.0f, 200.0, -12.0},
    {"Clarity low x1.24", 2, 12.0f, 0.0f, 0.0f, 180.0, 14.88},
    {"Clarity high x0.63", 2, 0.0f, 0.0f, 12.0f, 8500.0, 7.56},
    {"Focus high at 12 kHz", 3, 0.0f, 0.0f, 12.0f, 12000.0, 12.0 - 0.022},
    // 16.2 dB of the band, less the 20 kHz high cut's 0.70 dB at 18 kHz.
    {"Crestline high x1.35", 6, 0.0f, 0.0f, 12.0f, 18000.0, 16.2 - 0.701},
    {"Amber Glow mid and high share 5.5 kHz", 7, 0.0f, 6.0f, 6.0f, 5500.0, 12.0},
    {"out-of-range curve is Natural Balance", 9, 0.0f, 12.0f, 0.0f, 1000.0, 12.0},
};

// One cut case: knobs go through cutKnobToHz, which the expected corners show maps knob k to 20 ×
// 1000^k Hz, so 0.7 gives about 2517.85 Hz.
struct CutCase
{
    double sampleRate;
    float lowKnob, highKnob;
    double frequency;
    double expectedDb;
};

const CutCase cutCases[] = {
    {48000.0, 0.0f, 1.0f, 20.0, -3.01},     // knob 0 is a 20 Hz high-pass
    {48000.0, 0.0f, 1.0f, 20000.0, -3.01},  // knob 1 is a 20 kHz low-pass
    {48000.0, 0.5f, 1.0f, 632.456, -3.01},  // 20 x 1000^0.5 Hz
    {48000.0, 0.5f, 1.0f, 316.228, -12.31}, // second order: 12 dB an octave below
    {48000.0, 0.0f, 0.7f, 2517.85, -3.01},  // 20 x 1000^0.7 Hz
    {48000.0, 0.0f, 0.7f, 5035.70, -12.76}, {32000.0, 0.0f, 1.0f, 14400.0, -3.01}, // 20 kHz corner held at 0.45 x rate
    {32000.0, 0.0f, 1.0f, 1000.0, 0.0},
};
} // namespace

TEST (CharacterEqualizer, CurvesPlaceAndScaleTheirBands)
{
    for (const auto& c : bandCases)
    {
        SCOPED_TRACE (c.name);
        CharacterEqualizer eq;
        eq.prepare (test::processSpec (48000.0));
        eq.setCurve (c.curve);
        eq.setLowGain (c.lowDb);
        eq.setMidGain (c.midDb);
        eq.setHighGain (c.highDb);

        // Both the analytic response and the rendered sine are checked against the same expected
        // value.
        EXPECT_NEAR (responseDb (eq, c.frequency), c.expectedDb, 0.05);
        EXPECT_NEAR (measuredGainDb (eq, c.frequency, 48000.0), c.expectedDb, 0.1);
    }
}

TEST (CharacterEqualizer, CutCornersFollowTheKnobs)
{
    for (const auto& c : cutCases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, knobs " << c.lowKnob << "/" << c.highKnob << " at "
                                         << c.frequency << " Hz");
        CharacterEqualizer eq;
        eq.prepare (test::processSpec (c.sampleRate));
        eq.setLowCutHz (dsp::cutKnobToHz (c.lowKnob));
        eq.setHighCutHz (dsp::cutKnobToHz (c.highKnob));

        // Corners are expected at -3.01 dB whether checked analytically or by rendering.
        EXPECT_NEAR (responseDb (eq, c.frequency), c.expectedDb, 0.05);
        EXPECT_NEAR (measuredGainDb (eq, c.frequency, c.sampleRate), c.expectedDb, 0.1);
    }
}

// With no setter called, the cuts rest at 20 Hz and 20 kHz, and every band is flat, so 100 Hz to
// 10 kHz must read within 0.05 dB of unity.
TEST (CharacterEqualizer, FlatSettingsPassTheVoiceRangeUnchanged)
{
    CharacterEqualizer eq;
    eq.prepare (test::processSpec (44100.0));

    for (double hz : {100.0, 250.0, 1000.0, 4000.0, 10000.0})
    {
        SCOPED_TRACE (hz);
        EXPECT_NEAR (responseDb (eq, hz), 0.0, 0.05);
    }
}

// Each setter returns true only when the stored value, after clamping, actually changes.
TEST (CharacterEqualizer, SettersReportOnlyRealChanges)
{
    CharacterEqualizer eq;
    eq.prepare (test::processSpec (48000.0));

    EXPECT_FALSE (eq.setLowGain (0.0f)) << "default value";
    EXPECT_TRUE (eq.setLowGain (3.0f));
    EXPECT_FALSE (eq.setLowGain (3.0f));
    // Gains are clamped to ±12 dB, so a second, larger request no longer counts as a change.
    EXPECT_TRUE (eq.setMidGain (20.0f)) << "clamped to +12";
    EXPECT_FALSE (eq.setMidGain (30.0f)) << "still +12 after clamping";
    EXPECT_TRUE (eq.setHighGain (-12.0f));
    EXPECT_FALSE (eq.setLowCutHz (dsp::cutKnobToHz (0.0f))) << "20 Hz already";
    EXPECT_FALSE (eq.setLowCutHz (dsp::cutKnobToHz (-1.0f))) << "clamped to knob 0";
    EXPECT_TRUE (eq.setLowCutHz (dsp::cutKnobToHz (0.25f)));
    EXPECT_FALSE (eq.setHighCutHz (dsp::cutKnobToHz (1.0f)));
    EXPECT_TRUE (eq.setHighCutHz (dsp::cutKnobToHz (0.9f)));
    EXPECT_FALSE (eq.setCurve (0));
    // Curve 8 falls outside the curve range and maps to curve 0, the current one.
    EXPECT_FALSE (eq.setCurve (8)) << "out of range means curve 0";
    EXPECT_TRUE (eq.setCurve (5));
    EXPECT_FALSE (eq.setCurve (5));

    // The settings snapshot holds the clamped values, not the requested ones.
    const auto s = eq.getSettings();
    EXPECT_EQ (s.curveIndex, 5);
    EXPECT_FLOAT_EQ (s.lowGainDb, 3.0f);
    EXPECT_FLOAT_EQ (s.midGainDb, 12.0f);
    EXPECT_FLOAT_EQ (s.highGainDb, -12.0f);
    EXPECT_NEAR (s.lowCutHz, 20.0f * std::pow (1000.0f, 0.25f), 0.01f);
    // Knob 0.9 is 20 × 1000^0.9 ≈ 10024 Hz; the tolerance is wider than for the smaller low-cut
    // value.
    EXPECT_NEAR (s.highCutHz, 20.0f * std::pow (1000.0f, 0.9f), 0.1f);
    EXPECT_DOUBLE_EQ (s.sampleRate, 48000.0);
}

TEST (CharacterEqualizer, DriveCurvesSaturateAfterTheFilters)
{
    // Zero drive returns the input unchanged; a negative input gives the mirror of the positive
    // result.
    EXPECT_FLOAT_EQ (CharacterEqualizer::applyDrive (0.7f, 0.0f), 0.7f);
    EXPECT_NEAR (CharacterEqualizer::applyDrive (1.0f, 1.5f), 0.6034f, 1.0e-4f);
    EXPECT_NEAR (CharacterEqualizer::applyDrive (1.0f, 3.0f), 0.3317f, 1.0e-4f);
    EXPECT_NEAR (CharacterEqualizer::applyDrive (-1.0f, 3.0f), -0.3317f, 1.0e-4f);

    // A full-scale 1 kHz sine through flat bands comes out squashed to the drive's ceiling.
    for (const auto& [curve, ceiling] : {std::pair{5, 0.6034f}, std::pair{7, 0.3317f}, std::pair{0, 1.0f}})
    {
        SCOPED_TRACE (curve);
        CharacterEqualizer eq;
        eq.prepare (test::processSpec (48000.0));
        eq.setCurve (curve);
        auto buffer = test::toStereo (test::sine (1000.0, 48000.0, 48000, 1.0f));
        test::process (eq, buffer);
        EXPECT_NEAR (test::peakDb (test::channel (buffer, 1), 24000), 20.0f * std::log10 (ceiling), 0.1f);
    }
}

TEST (CharacterEqualizer, ChannelLayouts)
{
    CharacterEqualizer eq;
    eq.prepare (test::processSpec (48000.0));
    eq.setMidGain (12.0f);

    // Mono: channel 0 is filtered.
    juce::AudioBuffer<float> mono (1, 48000);
    // A 0.01 tone is -40 dB, so the 12 dB mid boost should read -28 dB.
    const auto tone = test::sine (1000.0, 48000.0, 48000, 0.01f);
    mono.copyFrom (0, 0, tone.data(), 48000);
    test::process (eq, mono);
    EXPECT_NEAR (test::levelAtDb (test::channel (mono, 0), 1000.0, 48000.0, 24000, 24000), -40.0 + 12.0, 0.1);

    // A third channel passes untouched.
    juce::AudioBuffer<float> three (3, 48000);
    for (int ch = 0; ch < 3; ++ch)
        three.copyFrom (ch, 0, tone.data(), 48000);
    // The state left by the mono tone is cleared before this buffer is rendered.
    eq.reset();
    test::process (eq, three);
    // The third channel must come back bit-identical to the tone.
    EXPECT_EQ (test::channel (three, 2), tone);
    EXPECT_NEAR (test::levelAtDb (test::channel (three, 1), 1000.0, 48000.0, 24000, 24000), -40.0 + 12.0, 0.1);
}

TEST (CharacterEqualizer, NaNSettingsAreIgnored)
{
    // A NaN reaching a coefficient would poison the filter state for good, even after the
    // setting returned to a sane value.
    CharacterEqualizer eq;
    eq.prepare (test::processSpec (48000.0));
    eq.setMidGain (6.0f);
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // NaN requests are refused and reported as no change, so the 6 dB mid boost measured
    // afterwards is still in place.
    EXPECT_FALSE (eq.setLowGain (nan));
    EXPECT_FALSE (eq.setMidGain (nan));
    EXPECT_FALSE (eq.setHighGain (nan));
    EXPECT_FALSE (eq.setLowCutHz (dsp::cutKnobToHz (nan)));
    EXPECT_FALSE (eq.setHighCutHz (dsp::cutKnobToHz (nan)));
    EXPECT_NEAR (measuredGainDb (eq, 1000.0, 48000.0), 6.0, 0.1);

    // A NaN sample rate falls back to 44100 Hz in the stored settings, and noise rendered
    // afterwards must stay finite.
    eq.prepare (test::processSpec (std::numeric_limits<double>::quiet_NaN()));
    EXPECT_DOUBLE_EQ (eq.getSettings().sampleRate, 44100.0);
    auto buffer = test::toStereo (test::noise (4096));
    test::process (eq, buffer);
    EXPECT_TRUE (test::allFinite (buffer));
}
