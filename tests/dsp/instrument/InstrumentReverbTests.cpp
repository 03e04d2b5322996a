/*
 * Checks InstrumentReverb at 48 kHz in two ways. First, with each algorithm's extra stage off, its
 * output must match an independently built ModulatedReverb followed by high-pass and low-pass IIR
 * cuts. Second, the extra stages are tested one by one: tail length against decay and algorithm,
 * the spring slap echo, the cloud second reverb, the shimmer octave, lofi sample hold and noise,
 * drift delay, and the bloom/swell fade-in. The configure helper sets every knob and then prepares
 * the reverb, and runReverb processes a copy in block-sized slices. A last test checks that
 * switching algorithm keeps the tail and that out-of-range algorithm numbers are clamped.
 */
#include "dsp/instrument/InstrumentReverb.h"
#include "dsp/space/ModulatedReverb.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// Each view aliases the output's channel pointers from pos onward, so processing writes in place.
// The last slice is shorter; for example, 48000 samples in blocks of 512 gives 93 full blocks plus
// one of 384.
juce::AudioBuffer<float> runReverb (InstrumentReverb& reverb, const juce::AudioBuffer<float>& input,
                                    int blockSize = block)
{
    juce::AudioBuffer<float> out (input);
    for (int pos = 0; pos < out.getNumSamples(); pos += blockSize)
    {
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), out.getNumChannels(), pos,
                                       std::min (blockSize, out.getNumSamples() - pos));
        test::process (reverb, view);
    }
    return out;
}

// Prepare comes after every setter, so the reverb is prepared with the knobs already in place, and
// the function returns the same object to allow chaining.
InstrumentReverb& configure (InstrumentReverb& reverb, int algorithm, float decay, float p1, float p2, float p3)
{
    reverb.setAlgorithm (algorithm);
    reverb.setDecay (decay);
    reverb.setParam1 (p1);
    reverb.setParam2 (p2);
    reverb.setParam3 (p3);
    reverb.prepare (test::processSpec (rate, block));
    return reverb;
}

// The main reverb with the stated settings followed by the two cuts, built independently.
juce::AudioBuffer<float> referenceReverb (const juce::AudioBuffer<float>& input, float roomSize, float damping,
                                          float width, float lowDb, float highDb, float highPassHz, float lowPassHz)
{
    ModulatedReverb engine;
    engine.prepare (test::processSpec (rate));
    engine.setRoomSize (roomSize);
    engine.setDamping (damping);
    engine.setWidth (width);
    engine.setToneShift (lowDb, highDb);
    // The engine is reset only after its settings are applied, so the reference starts from an
    // empty state at its final settings.
    engine.reset();

    juce::AudioBuffer<float> out (input);
    for (int pos = 0; pos < out.getNumSamples(); pos += block)
    {
        // This always processes exactly two channels, matching the stereo inputs every test
        // builds.
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, pos,
                                       std::min (block, out.getNumSamples() - pos));
        test::process (engine, view);
    }
    for (int ch = 0; ch < 2; ++ch)
    {
        // Each channel gets fresh filters so no state carries between channels. A cutoff of 0 Hz
        // leaves that filter out, as the shimmer low-pass and both lofi cuts do.
        juce::dsp::IIR::Filter<float> hp, lp;
        if (highPassHz > 0.0f)
            hp.coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, highPassHz);
        if (lowPassHz > 0.0f)
            lp.coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (rate, lowPassHz);
        hp.reset();
        lp.reset();
        auto* d = out.getWritePointer (ch);
        // The high-pass runs before the low-pass on each sample, giving the two cuts in series.
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            if (highPassHz > 0.0f)
                d[i] = hp.processSample (d[i]);
            if (lowPassHz > 0.0f)
                d[i] = lp.processSample (d[i]);
        }
    }
    return out;
}

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    // Only the first two channels and the length of a are compared, so b must be at least as long.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}

juce::AudioBuffer<float> impulseInput (int length = (int)rate)
{
    // A unit impulse at sample 0, one second long by default.
    return test::toStereo (test::impulse (length, 0, 1.0f));
}

// Seconds until the wet signal's 20 ms RMS stays 40 dB under its loudest window.
double tailSeconds (const std::vector<float>& x)
{
    // Each window is 960 samples; a trailing partial window is dropped.
    const int window = (int)(0.02 * rate);
    std::vector<float> levels;
    for (int pos = 0; pos + window <= (int)x.size(); pos += window)
        levels.push_back (test::rmsDb (x, pos, window));
    // This needs at least one full window, so x must hold 960 samples or more.
    const float loudest = *std::max_element (levels.begin(), levels.end());
    int last = 0;
    // The loop keeps the last window above loudest - 40 dB, not the first one below it, so a brief
    // dip mid-tail does not cut the measured length short.
    for (int i = 0; i < (int)levels.size(); ++i)
        if (levels[(size_t)i] > loudest - 40.0f)
            last = i;
    // The result is the end time of that window; for example, last = 49 gives 1.0 s.
    return (last + 1) * 0.02;
}
} // namespace

// With its extra stage dialled out (third knob 0; Lofi's hold 1 and no noise), each algorithm is
// exactly the main reverb at the algorithm's settings plus its cuts. Decay 50 gives d = 0.5; the
// cut knobs at 50 give a high-pass of 20·50^0.5 ≈ 141 Hz and a low-pass of 800·22.5^0.5 ≈ 3795 Hz.
TEST (InstrumentReverb, EachAlgorithmIsItsRoomDampingWidthToneAndCuts)
{
    const float hp = 20.0f * std::sqrt (50.0f), lp = 800.0f * std::sqrt (22.5f);
    struct Case
    {
        int algorithm;
        float decay, p1, p2;
        float room, damping, width, lowDb, highDb, highPassHz, lowPassHz;
    };
    // Plate, spring and lofi use their own cut frequencies. Lofi's 0 Hz disables both filters, and
    // shimmer has no low-pass.
    const Case cases[] = {
        {InstrumentReverb::room, 50, 50, 50, 0.35f, 0.5f, 0.75f, 0, 0, hp, lp},
        {InstrumentReverb::hall, 100, 50, 50, 0.98f, 0.3f, 1.0f, 0, 0, hp, lp},
        {InstrumentReverb::plate, 0, 0, 100, 0.35f, 0.15f, 0.5f, -2, 2, 20.0f, 18000.0f},
        {InstrumentReverb::spring, 50, 100, 0, 0.30f, 0.15f, 0.3f, -4, 2, 1000.0f, 800.0f},
        {InstrumentReverb::shimmer, 50, 50, 50, 0.70f, 0.3f, 1.0f, 0, 0, hp, 0.0f},
        {InstrumentReverb::cloud, 100, 50, 50, 1.0f, 0.1f, 1.0f, 0, -2, hp, lp},
        {InstrumentReverb::bloom, 50, 50, 50, 0.85f, 0.2f, 1.0f, 0, 0, hp, lp},
        {InstrumentReverb::swell, 50, 50, 50, 0.675f, 0.3f, 0.9f, 0, 0, hp, lp},
        {InstrumentReverb::lofi, 50, 0, 0, 0.50f, 0.5f, 0.6f, 2, -6, 0.0f, 0.0f},
    };
    const auto input = impulseInput();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.algorithm);
        InstrumentReverb reverb;
        configure (reverb, c.algorithm, c.decay, c.p1, c.p2, 0.0f);
        const auto out = runReverb (reverb, input);
        const auto expected =
            referenceReverb (input, c.room, c.damping, c.width, c.lowDb, c.highDb, c.highPassHz, c.lowPassHz);
        const float peak = std::max (expected.getMagnitude (0, 0, expected.getNumSamples()),
                                     expected.getMagnitude (1, 0, expected.getNumSamples()));
        // This guards against passing trivially when the reference is silent.
        ASSERT_GT (peak, 1.0e-4f);
        // The tolerance scales with the reference peak: 1e-4 of it.
        EXPECT_LT (maxDifference (out, expected), 1.0e-4f * peak);
    }
}

TEST (InstrumentReverb, TailsGrowWithDecayAndDifferBetweenAlgorithms)
{
    // A four-second impulse leaves room for the longest tails to fall 40 dB.
    const auto input = impulseInput (4 * (int)rate);
    auto tail = [&] (int algorithm, float decay)
    {
        InstrumentReverb reverb;
        // The first two knobs are fixed at 20 and 100 so only algorithm and decay vary.
        configure (reverb, algorithm, decay, 20.0f, 100.0f, 0.0f);
        return tailSeconds (test::channel (runReverb (reverb, input), 0));
    };

    EXPECT_LT (tail (InstrumentReverb::room, 0.0f), tail (InstrumentReverb::room, 50.0f));
    EXPECT_LT (tail (InstrumentReverb::room, 50.0f), tail (InstrumentReverb::room, 100.0f));
    EXPECT_LT (tail (InstrumentReverb::room, 50.0f), tail (InstrumentReverb::hall, 50.0f));
    EXPECT_LT (tail (InstrumentReverb::spring, 50.0f), tail (InstrumentReverb::plate, 50.0f));
    EXPECT_LT (tail (InstrumentReverb::hall, 0.0f), tail (InstrumentReverb::cloud, 50.0f));
}

TEST (InstrumentReverb, SpringAddsOneSlapEchoSevenMillisecondsBehind)
{
    const auto input = impulseInput();
    InstrumentReverb plain, slap;
    configure (plain, InstrumentReverb::spring, 50, 50, 50, 0.0f);
    configure (slap, InstrumentReverb::spring, 50, 50, 50, 100.0f);
    const auto a = runReverb (plain, input);
    // The odd block size of 37 checks that the echo does not depend on block boundaries.
    const auto b = runReverb (slap, input, 37);
    const int delay = 336; // 7 ms at 48 kHz
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = delay; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (b.getSample (ch, i) -
                                               (0.5f * a.getSample (ch, i) + 0.5f * a.getSample (ch, i - delay))));
    EXPECT_LT (worst, 1.0e-5f);
}

TEST (InstrumentReverb, CloudBlendsInTheSecondReverb)
{
    const auto input = impulseInput (2 * (int)rate);
    InstrumentReverb plain, blended;
    // Decay 0 keeps the main reverb at its smallest, so the second reverb's longer tail shows.
    configure (plain, InstrumentReverb::cloud, 0, 50, 50, 0.0f);
    configure (blended, InstrumentReverb::cloud, 0, 50, 50, 100.0f);
    const auto a = test::channel (runReverb (plain, input), 0);
    const auto b = test::channel (runReverb (blended, input), 0);
    // The second reverb is a large room (0.9): with the main one at its smallest the tail grows.
    EXPECT_GT (tailSeconds (b), tailSeconds (a) + 0.2);
}

TEST (InstrumentReverb, ShimmerLayersAnOctaveAboveAtEqualLevel)
{
    const auto input = test::toStereo (test::sine (440.0, rate, 3 * (int)rate, 0.5f));
    auto levels = [&] (float amount)
    {
        InstrumentReverb reverb;
        configure (reverb, InstrumentReverb::shimmer, 50, 0, 50, amount);
        // Only two seconds of the left channel are analysed.
        const auto out = test::channel (runReverb (reverb, input), 0, 2 * (int)rate);
        return std::make_pair (test::levelAtDb (out, 440.0, rate), test::levelAtDb (out, 880.0, rate));
    };
    const auto [plainFundamental, plainOctave] = levels (0.0f);
    const auto [fundamental, octave] = levels (100.0f);
    // Without shimmer the octave sits at least 30 dB below the fundamental; at full amount it must
    // come within 6 dB.
    EXPECT_LT (plainOctave - plainFundamental, -30.0f);
    EXPECT_NEAR (octave, fundamental, 6.0f);
}

TEST (InstrumentReverb, LofiHoldsSamplesAndAddsNoise)
{
    const auto input = test::toStereo (test::noise ((int)rate / 2, 0.5f));

    InstrumentReverb held;
    configure (held, InstrumentReverb::lofi, 50, 100, 0, 0);
    // The first knob at 100 gives a hold of 20 samples.
    EXPECT_EQ (held.getHoldFactor(), 20);
    const auto out = test::channel (runReverb (held, input, 100), 0);
    // One new value per 20 samples, whatever the block boundaries (counted once the tail is dense).
    const int from = 4800;
    int changes = 0;
    for (size_t i = from; i < out.size(); ++i)
        changes += out[i] != out[i - 1] ? 1 : 0;
    // For example, (24000 - 4800) / 20 = 960 changes, give or take 2.
    EXPECT_NEAR (changes, ((int)out.size() - from) / 20, 2);

    InstrumentReverb noisy;
    configure (noisy, InstrumentReverb::lofi, 50, 0, 100, 0);
    const auto silence = test::toStereo (std::vector<float> ((size_t)rate / 2, 0.0f));
    // Noise is read on the right channel, fed pure silence.
    const auto hiss = test::channel (runReverb (noisy, silence), 1);
    // An RMS of 0.125/√3 (about -22.84 dB) with peaks at or below 0.125 fits noise spread evenly
    // in ±0.125.
    EXPECT_NEAR (test::rmsDb (hiss), 20.0f * std::log10 (0.125f / std::sqrt (3.0f)), 0.5f);
    EXPECT_LE (test::peakDb (hiss), 20.0f * std::log10 (0.125f));

    InstrumentReverb quiet;
    configure (quiet, InstrumentReverb::lofi, 50, 0, 0, 50);
    // With the second knob at 0 no noise is added, so silence must stay exact silence.
    EXPECT_EQ (test::peakDb (test::channel (runReverb (quiet, silence), 0)), -200.0f);
}

TEST (InstrumentReverb, DriftDelaysByTwoToTwoPlusTwiceTheDepth)
{
    InstrumentReverb reverb;
    configure (reverb, InstrumentReverb::room, 50, 50, 50, 50);
    EXPECT_NEAR (reverb.getModulationDepth(), 72.0f, 1.0e-3f); // 1.5 ms at 48 kHz

    const auto input = test::toStereo (test::noise ((int)rate, 0.5f));
    InstrumentReverb still;
    configure (still, InstrumentReverb::room, 50, 50, 50, 0);
    const auto dry = test::channel (runReverb (still, input), 0, 0, 4800);
    const auto drifted = test::channel (runReverb (reverb, input), 0, 0, 4800);
    // Over the first 0.1 s the 0.3 Hz sweep has barely moved from the centre of its range.
    const int lag = test::delayByCorrelation (dry, drifted, 300);
    // The lag must fall between 64 and 94 samples around the expected 74.
    EXPECT_GE (lag, 2 + 72 - 10);
    EXPECT_LE (lag, 2 + 72 + 20);
}

// After an onset (input above -40 dB having been below -50 dB) the wet signal restarts from 0 and
// rises linearly over the set time: Bloom 3 s and Swell 1.5 s at the third knob's maximum.
TEST (InstrumentReverb, BloomAndSwellFadeInAfterEachPhraseOnset)
{
    struct Case
    {
        int algorithm;
        double riseSeconds;
    };
    for (const auto c : {Case{InstrumentReverb::bloom, 3.0}, Case{InstrumentReverb::swell, 1.5}})
    {
        SCOPED_TRACE (c.algorithm);
        // Two phrases: 4 s of tone, 1 s of silence, 1 s of tone.
        auto signal = test::sine (330.0, rate, 6 * (int)rate, 0.5f);
        // Samples from 4 s to 5 s are zeroed to make the gap between the two phrases.
        std::fill (signal.begin() + 4 * (int)rate, signal.begin() + 5 * (int)rate, 0.0f);
        const auto input = test::toStereo (signal);

        InstrumentReverb faded, open;
        configure (faded, c.algorithm, 50, 50, 50, 100);
        configure (open, c.algorithm, 50, 50, 50, 100);
        const auto a = test::channel (runReverb (faded, input), 0);
        // Reference: the same reverb fed an input that never triggers an onset, then scaled back up.
        const auto quietInput = test::toStereo (
            [&]
            {
                auto s = signal;
                for (auto& v : s)
                    v *= 1.0e-3f;
                return s;
            }());
        auto b = test::channel (runReverb (open, quietInput), 0);
        for (auto& v : b)
            v *= 1.0e3f;

        auto ratioAt = [&] (double seconds)
        {
            // The 960-sample window is centred on the given time.
            const int start = (int)(seconds * rate) - 480;
            // The dB difference is turned back into an amplitude ratio of faded to reference.
            return std::pow (10.0f, (test::rmsDb (a, start, 960) - test::rmsDb (b, start, 960)) / 20.0f);
        };
        // For Bloom (3 s) the checks fall at 0.75 s, 1.5 s and 3.2 s.
        EXPECT_NEAR (ratioAt (0.25 * c.riseSeconds), 0.25f, 0.05f);
        EXPECT_NEAR (ratioAt (0.5 * c.riseSeconds), 0.5f, 0.05f);
        EXPECT_NEAR (ratioAt (c.riseSeconds + 0.2), 1.0f, 0.02f);
        // The second phrase restarts the fade, tail included.
        EXPECT_LT (ratioAt (5.05), 0.1f);
    }
}

TEST (InstrumentReverb, ChangingTheAlgorithmKeepsTheMainTail)
{
    InstrumentReverb reverb;
    configure (reverb, InstrumentReverb::hall, 80, 50, 50, 50);
    // The output is discarded; this run only fills the hall's tail.
    runReverb (reverb, impulseInput ((int)rate / 10));
    const auto silence = test::toStereo (std::vector<float> ((size_t)rate / 10, 0.0f));

    // Switching to plate without a reset must leave the hall tail audible, above -60 dB.
    reverb.setAlgorithm (InstrumentReverb::plate);
    EXPECT_GT (test::rmsDb (test::channel (runReverb (reverb, silence), 0)), -60.0f);

    // Reset clears the tail, so silence in gives exact silence out.
    reverb.reset();
    EXPECT_EQ (test::peakDb (test::channel (runReverb (reverb, silence), 0)), -200.0f);

    // Out-of-range numbers clamp to the nearest end: room below the range, lofi above it.
    reverb.setAlgorithm (-3);
    EXPECT_EQ (reverb.getAlgorithm(), InstrumentReverb::room);
    reverb.setAlgorithm (12);
    EXPECT_EQ (reverb.getAlgorithm(), InstrumentReverb::lofi);
}
