/*
 * Checks InstrumentPreamp with sine tones at 48 kHz and measures levels at the probe frequency and
 * its third harmonic. At neutral settings a sine passes through unchanged. Drive soft-clips the
 * peak to tanh(k·0.5)/k, and gain clamps at 100. Each tone control moves only its own band, the
 * level control scales and can silence the output, and an extreme tone cut stays finite.
 */
#include "dsp/instrument/InstrumentPreamp.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

// Runs a mono sine through a freshly prepared preamp (stereo) and returns the settled left channel.
std::vector<float> runSine (InstrumentPreamp& preamp, double hz, float amplitude = 0.5f, double sampleRate = rate)
{
    // Preparing inside every call lets one preamp be reused across several runs, with the setters
    // called before the run still in force afterwards, as the level test relies on.
    preamp.prepare (test::processSpec (sampleRate));
    auto buffer = test::toStereo (test::sine (hz, sampleRate, (int)sampleRate / 2, amplitude));
    test::process (preamp, buffer);
    return test::channel (buffer, 0, (int)sampleRate / 4);
}
} // namespace

TEST (InstrumentPreamp, NoDriveAndFlatToneLeaveASineUntouched)
{
    InstrumentPreamp preamp;
    const auto out = runSine (preamp, 1000.0);
    // An amplitude of 0.5 is about -6.02 dB, so neutral settings must keep the fundamental within
    // 0.05 dB of the input.
    EXPECT_NEAR (test::levelAtDb (out, 1000.0, rate), 20.0f * std::log10 (0.5f), 0.05f);
    // A third harmonic under -100 dB shows that nothing clipped at neutral drive.
    EXPECT_LT (test::levelAtDb (out, 3000.0, rate), -100.0f);
}

TEST (InstrumentPreamp, DriveSoftClipsToTanhOfTheSlope)
{
    struct Case
    {
        float gain;
        float k;
    };
    for (const auto c : {Case{25.0f, 4.5f}, Case{50.0f, 8.0f}, Case{100.0f, 15.0f}})
    {
        SCOPED_TRACE (c.gain);
        InstrumentPreamp preamp;
        preamp.setGain (c.gain);
        const auto out = runSine (preamp, 1000.0);
        // For example, with k = 8 the expected peak is tanh(4)/8 ≈ 0.1249, about -18.07 dB.
        const float expectedPeak = std::tanh (c.k * 0.5f) / c.k;
        EXPECT_NEAR (test::peakDb (out), 20.0f * std::log10 (expectedPeak), 0.2f);
        // A saturated sine grows odd harmonics: the third is well above the noise floor.
        EXPECT_GT (test::levelAtDb (out, 3000.0, rate) - test::levelAtDb (out, 1000.0, rate), -20.0f);
    }

    InstrumentPreamp clamped;
    clamped.setGain (250.0f);
    // A gain above the range is held at 100, not rejected.
    EXPECT_FLOAT_EQ (clamped.getGain(), 100.0f);
}

TEST (InstrumentPreamp, ToneControlsShapeTheirOwnRegion)
{
    struct Case
    {
        const char* name;
        void (InstrumentPreamp::*setter) (float);
        float db;
        double probeHz;
        float expectedDb;
        double untouchedHz;
    };
    const Case cases[] = {
        {"bass boost", &InstrumentPreamp::setBass, 12.0f, 30.0, 12.0f, 5000.0},
        {"bass cut", &InstrumentPreamp::setBass, -12.0f, 30.0, -12.0f, 5000.0},
        {"mid boost", &InstrumentPreamp::setMid, 12.0f, 900.0, 12.0f, 60.0},
        {"mid cut", &InstrumentPreamp::setMid, -9.0f, 900.0, -9.0f, 12000.0},
        {"treble boost", &InstrumentPreamp::setTreble, 12.0f, 18000.0, 12.0f, 100.0},
        {"treble cut", &InstrumentPreamp::setTreble, -12.0f, 18000.0, -12.0f, 100.0},
    };
    // The 0.05 input is about -26.02 dB; each tone gain is read as output level minus this.
    const float inputDb = 20.0f * std::log10 (0.05f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InstrumentPreamp preamp;
        (preamp.*c.setter) (c.db);
        EXPECT_NEAR (test::levelAtDb (runSine (preamp, c.probeHz, 0.05f), c.probeHz, rate) - inputDb, c.expectedDb,
                     0.8f);
        EXPECT_NEAR (test::levelAtDb (runSine (preamp, c.untouchedHz, 0.05f), c.untouchedHz, rate) - inputDb, 0.0f,
                     0.6f);
    }
}

TEST (InstrumentPreamp, LevelScalesAndSilencesAtTheFloor)
{
    InstrumentPreamp preamp;
    preamp.setLevelDb (6.0f);
    EXPECT_NEAR (test::levelAtDb (runSine (preamp, 1000.0, 0.1f), 1000.0, rate), 20.0f * std::log10 (0.1f) + 6.0f,
                 0.05f);

    preamp.setLevelDb (-100.0f);
    preamp.setGain (60.0f);
    // With the level at -100 dB the output must be exact silence, reported as -200 dB, even with
    // drive raised to 60.
    EXPECT_EQ (test::peakDb (runSine (preamp, 1000.0)), -200.0f);
}

TEST (InstrumentPreamp, ToneAtTheSilenceFloorCutsDeeplyWithoutNaN)
{
    InstrumentPreamp preamp;
    preamp.setMid (-100.0f);
    const auto out = runSine (preamp, 900.0);
    // ASSERT stops the test here, so the level check never runs on NaN or infinite samples.
    ASSERT_TRUE (test::allFinite (out));
    EXPECT_LT (test::levelAtDb (out, 900.0, rate), -60.0f);
}
