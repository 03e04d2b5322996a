#include <gtest/gtest.h>

#include "dsp/motion/VoiceDoubler.h"
#include "dsp/TextureTestHelpers.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <cmath>

namespace
{
using namespace texture_test;

constexpr double toneHz = 2000.0;

double detuned (double hz, double cents)
{
    return hz * std::pow (2.0, cents / 1200.0);
}

enum class Preset
{
    twinVoice,
    wildMotion
};

void setUp (VoiceDoubler& doubler, Preset preset, double rate, float intensity, float mix)
{
    doubler.prepare (test::processSpec (rate));
    if (preset == Preset::twinVoice)
        doubler.configureTwinVoice();
    else
        doubler.configureWildMotion();
    doubler.setIntensity (intensity);
    doubler.setMix (mix);
}

juce::AudioBuffer<float> runTone (VoiceDoubler& doubler, double rate, double seconds, int channels, int blockSize)
{
    const auto tone = test::sine (toneHz, rate, (int)(rate * seconds), 0.5f);
    juce::AudioBuffer<float> buffer (channels, (int)tone.size());
    for (int ch = 0; ch < channels; ++ch)
        buffer.copyFrom (ch, 0, tone.data(), (int)tone.size());
    processInBlocks (buffer, blockSize, [&] (auto& block) { test::process (doubler, block); });
    return buffer;
}

// Level of one component relative to the 0.5 input tone.
float relativeDb (const std::vector<float>& x, double hz, double rate, int start, int length)
{
    return test::levelAtDb (x, hz, rate, start, length) - 20.0f * std::log10 (0.5f);
}
} // namespace

// "Twin Voice": two voices at +/- 7 cents x intensity / 50, each at half weight, blended with
// the dry voice by the mix. Measured on a 2 kHz tone over one second, after the shifters settled.
TEST (VoiceDoubler, TwinVoiceDetunesTwoVoicesAtHalfWeight)
{
    struct Row
    {
        int channels;
        float intensity, mix;
        double cents;
        float voiceDb, dryDb; // expected level of each voice and of the unshifted tone
    };
    const Row rows[] = {
        {2, 50.0f, 100.0f, 7.0, -6.0f, -100.0f},
        {2, 100.0f, 100.0f, 14.0, -6.0f, -100.0f},
        {2, 50.0f, 50.0f, 7.0, -12.0f, -6.0f},
        {1, 50.0f, 100.0f, 7.0, -6.0f, -100.0f}, // a mono buffer is doubled on its one channel
    };
    const double rate = 44100.0;
    for (const auto& row : rows)
    {
        VoiceDoubler doubler;
        setUp (doubler, Preset::twinVoice, rate, row.intensity, row.mix);
        const auto out = runTone (doubler, rate, 1.6, row.channels, 512);
        SCOPED_TRACE ("channels " + std::to_string (row.channels) + " intensity " + std::to_string (row.intensity) +
                      " mix " + std::to_string (row.mix));
        for (int ch = 0; ch < row.channels; ++ch)
        {
            const auto x = test::channel (out, ch);
            const int start = (int)(0.5 * rate), length = (int)rate;
            EXPECT_NEAR (relativeDb (x, detuned (toneHz, row.cents), rate, start, length), row.voiceDb, 1.5f);
            EXPECT_NEAR (relativeDb (x, detuned (toneHz, -row.cents), rate, start, length), row.voiceDb, 1.5f);
            if (row.dryDb > -100.0f)
                EXPECT_NEAR (relativeDb (x, toneHz, rate, start, length), row.dryDb, 1.5f);
            else
                EXPECT_LT (relativeDb (x, toneHz, rate, start, length), -25.0f);
        }
    }
}

// Intensity 0 (no detune) gives the dry voice and mix 0 only the dry voice, both at the doubler's
// delay, the same for both presets and at every mix.
TEST (VoiceDoubler, IntensityZeroIsTheDryVoiceAndMixZeroTheDelayedBuffer)
{
    for (const auto preset : {Preset::twinVoice, Preset::wildMotion})
    {
        const auto noise = test::noise (10000, 0.5f);
        const auto input = stereoOf (noise, noise);

        VoiceDoubler unshifted;
        setUp (unshifted, preset, 48000.0, 0.0f, 100.0f);
        const int latency = unshifted.getLatencySamples();
        ASSERT_GT (latency, 0);
        auto delayed = input;
        delayed.clear();
        for (int ch = 0; ch < 2; ++ch)
            delayed.copyFrom (ch, latency, input, ch, 0, input.getNumSamples() - latency);

        auto a = input;
        processInBlocks (a, 480, [&] (auto& block) { test::process (unshifted, block); });
        EXPECT_LE (maxAbsDifference (a, delayed), 1.0e-6f);

        VoiceDoubler off;
        setUp (off, preset, 48000.0, 100.0f, 0.0f);
        EXPECT_EQ (off.getLatencySamples(), latency);
        auto b = input;
        test::process (off, b);
        EXPECT_EQ (maxAbsDifference (b, delayed), 0.0f);
    }
}

// "Wild Motion" at intensity 100: voices at +30, -30 and 0 cents, all moved together by a
// 0.25 Hz wobble of +/- 16 cents. Around 1 s the wobble is at +16, around 3 s at -16.
TEST (VoiceDoubler, WildMotionStacksThreeVoicesThatWobbleTogether)
{
    const double rate = 44100.0;
    VoiceDoubler doubler;
    setUp (doubler, Preset::wildMotion, rate, 100.0f, 100.0f);
    const auto out = runTone (doubler, rate, 3.4, 2, 512);
    const auto x = test::channel (out, 0);

    for (const double wobble : {16.0, -16.0})
    {
        const double centre = wobble > 0 ? 1.0 : 3.0;
        const int start = (int)((centre - 0.2) * rate), length = (int)(0.4 * rate);
        SCOPED_TRACE ("wobble " + std::to_string (wobble));
        for (const double cents : {30.0, -30.0, 0.0})
            EXPECT_NEAR (relativeDb (x, detuned (toneHz, cents + wobble), rate, start, length), -9.5f, 2.0f)
                << "voice at " << cents << " cents";
        EXPECT_LT (relativeDb (x, toneHz, rate, start, length), -25.0f);
    }
}
