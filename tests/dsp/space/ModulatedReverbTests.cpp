/*
 * Tests ModulatedReverb and the reverb curve helpers by rendering impulses, noise and sines
 * through freshly prepared reverbs and measuring the results. The anonymous-namespace helpers run
 * a signal through the reverb in blocks, then reduce the output to numbers: decay time from
 * backward-integrated energy, high-to-low spectral tilt, left/right correlation and echo density.
 * The tests check that delay lengths follow the sample rate, that decay and curve values map onto
 * settings, how width, tone shift and one-channel buffers behave, that partial blocks and skipped
 * silence match full processing, and that reset and an unprepared reverb produce silence.
 */
#include "dsp/space/ModulatedReverb.h"
#include "dsp/space/ReverbCurves.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace
{
// Shared sample rate for most tests; highBand builds its filters for this rate, so it only fits
// signals rendered at fs.
constexpr double fs = 48000.0;

// Stereo response of a freshly prepared reverb to a signal on both channels.
juce::AudioBuffer<float> renderReverb (ModulatedReverb& reverb, const std::vector<float>& input, int blockSize = 512)
{
    auto buffer = test::toStereo (input);
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        // The block is a view onto the buffer's own channel pointers at offset start, so
        // processing writes in place. The last block may be short: 3 s at 48 kHz is 144000
        // samples, 281 full blocks of 512 and a final 128.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, n);
        test::process (reverb, block);
    }
    return buffer;
}

std::vector<float> monoSum (const juce::AudioBuffer<float>& b)
{
    std::vector<float> m ((size_t)b.getNumSamples());
    for (int i = 0; i < b.getNumSamples(); ++i)
        m[(size_t)i] = 0.5f * (b.getSample (0, i) + b.getSample (1, i));
    return m;
}

// Reverberation time in seconds from the -5 to -25 dB span of the backward-integrated energy.
double decaySeconds (const std::vector<float>& x, double sampleRate)
{
    // energy[i] holds the energy from sample i to the end; the extra zero slot lets the last
    // sample read energy[i + 1].
    std::vector<double> energy (x.size() + 1, 0.0);
    for (size_t i = x.size(); i-- > 0;)
        energy[i] = energy[i + 1] + (double)x[i] * x[i];
    const double total = energy[0];
    auto timeAt = [&] (double db)
    {
        for (size_t i = 0; i < x.size(); ++i)
            if (10.0 * std::log10 (energy[i] / total + 1e-30) <= db)
                return (double)i / sampleRate;
        // A level that is never reached reports the full signal length.
        return (double)x.size() / sampleRate;
    };
    // The 20 dB span scaled by 3 extrapolates to a 60 dB decay: -5 dB at 0.1 s and -25 dB at 0.4 s
    // gives 0.9 s.
    return 3.0 * (timeAt (-25.0) - timeAt (-5.0));
}

// Power above 4 kHz against power below 400 Hz, in dB.
double spectralTiltDb (const std::vector<float>& x, double sampleRate)
{
    constexpr int order = 17;
    constexpr int size = 1 << order;
    // 2^17 = 131072 points, about 0.37 Hz per bin at 48 kHz; longer input is cut to 2.73 s and
    // shorter input is zero-padded.
    juce::dsp::FFT fft (order);
    // Twice the transform size, as JUCE's frequency-only transform works in place on a buffer of
    // that length.
    std::vector<float> data ((size_t)size * 2, 0.0f);
    std::copy_n (x.begin(), std::min ((size_t)size, x.size()), data.begin());
    fft.performFrequencyOnlyForwardTransform (data.data());
    double low = 0.0, high = 0.0;
    // Starts at bin 1 to skip DC and stops below Nyquist; only 40–400 Hz and 4–16 kHz contribute.
    for (int k = 1; k < size / 2; ++k)
    {
        const double hz = k * sampleRate / size;
        const double p = (double)data[(size_t)k] * data[(size_t)k];
        if (hz >= 40.0 && hz < 400.0)
            low += p;
        else if (hz >= 4000.0 && hz < 16000.0)
            high += p;
    }
    return 10.0 * std::log10 (high / low);
}

double correlation (const juce::AudioBuffer<float>& b)
{
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const double l = b.getSample (0, i), r = b.getSample (1, i);
        lr += l * r;
        ll += l * l;
        rr += r * r;
    }
    // Zero-lag normalised correlation: 1 for identical sides, near 0 for unrelated ones; the
    // offset avoids dividing by zero on silence.
    return lr / std::sqrt (ll * rr + 1e-30);
}

// The part of a signal above about 4 kHz (fourth-order high-pass).
std::vector<float> highBand (std::vector<float> x)
{
    // Two cascaded second-order high-passes give the fourth-order slope.
    juce::dsp::IIR::Filter<float> a (juce::dsp::IIR::Coefficients<float>::makeHighPass (fs, 4000.0f));
    juce::dsp::IIR::Filter<float> b (juce::dsp::IIR::Coefficients<float>::makeHighPass (fs, 4000.0f));
    for (auto& v : x)
        v = b.processSample (a.processSample (v));
    return x;
}

// Share of samples in a window lying beyond one standard deviation, relative to a Gaussian's:
// near 1 for a dense, noise-like tail, small for sparse separate echoes.
double echoDensity (const std::vector<float>& x, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
        sum += (double)x[(size_t)i] * x[(size_t)i];
    // RMS over the window; start + length must not run past the signal.
    const double sigma = std::sqrt (sum / length);
    int beyond = 0;
    for (int i = start; i < start + length; ++i)
        beyond += std::abs (x[(size_t)i]) > sigma ? 1 : 0;
    // 0.3173 is the share of Gaussian samples lying beyond one standard deviation, so
    // Gaussian-like noise scores about 1.
    return (beyond / (double)length) / 0.3173;
}
} // namespace

TEST (ModulatedReverbTests, DelayLinesScaleWithTheSampleRate)
{
    struct Row
    {
        double rate;
        int leftComb0Delay, rightComb7Delay, rightAllpass3Length;
    };
    // Lengths scale with the rate and are rounded: 1116 × 48000 / 44100 = 1214.7 gives 1215, and
    // 22050 halves it to 558.
    for (const auto& row : {Row{44100.0, 1116, 1640, 248}, Row{48000.0, 1215, 1785, 270}, Row{22050.0, 558, 820, 124},
                            Row{192000.0, 4859, 7140, 1080}})
    {
        ModulatedReverb reverb;
        reverb.prepare (test::processSpec (row.rate));
        SCOPED_TRACE (row.rate);
        EXPECT_EQ (reverb.getCombsLeft()[0].delaySamples, row.leftComb0Delay);
        // Each comb buffer holds 10 samples more than its delay.
        EXPECT_EQ ((int)reverb.getCombsLeft()[0].buffer.size(), row.leftComb0Delay + 10);
        EXPECT_EQ (reverb.getCombsRight()[7].delaySamples, row.rightComb7Delay);
        EXPECT_EQ ((int)reverb.getAllpassesRight()[3].buffer.size(), row.rightAllpass3Length);
    }
}

TEST (ModulatedReverbTests, TailLengthAndDensityRiseWithDecay)
{
    struct Row
    {
        float decay;
        double minSeconds, maxSeconds;
    };
    // Comb feedback runs 0.7 to 0.98: about half a second of tail at the shortest decay, about ten at the longest.
    const Row rows[] = {{0.1f, 0.3, 0.7}, {1.0f, 0.4, 1.0}, {3.0f, 0.55, 1.2}, {10.0f, 7.0, 12.0}};

    // Zero starting values let the first row pass the rising checks, and previousSeconds == 0
    // marks that first row.
    double previousSeconds = 0.0, previousDensity = 0.0, firstDensity = 0.0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.decay);
        ModulatedReverb reverb;
        reverb.prepare (test::processSpec (fs));
        applyAtmosphereReverbSettings (reverb, row.decay, 0.0f);
        // A 12 s impulse response leaves room for the roughly ten-second tail at the longest
        // decay.
        const auto response = monoSum (renderReverb (reverb, test::impulse ((int)(fs * 12.0), 0, 1.0f)));

        const double seconds = decaySeconds (response, fs);
        // Density is sampled 0.3 s into the tail over 4800 samples, a tenth of a second.
        const double density = echoDensity (response, (int)(0.3 * fs), 4800);
        EXPECT_GT (seconds, row.minSeconds);
        EXPECT_LT (seconds, row.maxSeconds);
        EXPECT_GT (seconds, previousSeconds);
        EXPECT_GE (density, previousDensity);
        if (previousSeconds == 0.0)
            firstDensity = density;
        previousSeconds = seconds;
        previousDensity = density;
    }
    // Beyond never falling, density must rise by more than 0.05 from the shortest to the longest
    // decay.
    EXPECT_GT (previousDensity - firstDensity, 0.05);
}

TEST (ModulatedReverbTests, EveryCurveSoundsDifferent)
{
    struct Features
    {
        double highDecay, tilt, correlation;
    };
    std::vector<Features> features;
    for (int curve = 0; curve < numReverbCurves; ++curve)
    {
        ModulatedReverb reverb;
        reverb.prepare (test::processSpec (fs));
        // Every curve is rendered at the same decay of 3, so only the curve setting differs.
        applyAtmosphereReverbSettings (reverb, 3.0f, (float)curve);
        const auto out = renderReverb (reverb, test::impulse ((int)(fs * 3.0), 0, 1.0f));
        const auto mono = monoSum (out);
        features.push_back ({decaySeconds (highBand (mono), fs), spectralTiltDb (mono, fs), correlation (out)});
    }

    // Damping shows in how fast the highs die, tone shifts in the tilt, width in how alike the sides are.
    for (int a = 0; a < numReverbCurves; ++a)
        for (int b = a + 1; b < numReverbCurves; ++b)
        {
            const auto& fa = features[(size_t)a];
            const auto& fb = features[(size_t)b];
            const bool decayDiffers =
                std::abs (fa.highDecay - fb.highDecay) > 0.03 * std::max (fa.highDecay, fb.highDecay);
            const bool tiltDiffers = std::abs (fa.tilt - fb.tilt) > 0.4;
            const bool widthDiffers = std::abs (fa.correlation - fb.correlation) > 0.05;
            EXPECT_TRUE (decayDiffers || tiltDiffers || widthDiffers) << "curves " << a << " and " << b;
        }

    // Heavier damping, darker tone: "Shadow Hall" and "Old Tape" against "Glass Air" and "Cathedral".
    for (int dark : {1, 11})
        for (int bright : {6, 13})
        {
            EXPECT_LT (features[(size_t)dark].highDecay, features[(size_t)bright].highDecay);
            // Dark curves must also be more than 4 dB lower in tilt than bright ones.
            EXPECT_LT (features[(size_t)dark].tilt + 4.0, features[(size_t)bright].tilt);
        }
}

TEST (ModulatedReverbTests, DecayAndCurveValuesMapOntoSettings)
{
    EXPECT_FLOAT_EQ (reverbRoomSizeForDecay (0.1f), 0.0f);
    // Decay maps linearly from 0.1..10 onto 0..1: (5.05 − 0.1) / 9.9 = 0.5; 30 clamps to 1.
    EXPECT_FLOAT_EQ (reverbRoomSizeForDecay (5.05f), 0.5f);
    EXPECT_FLOAT_EQ (reverbRoomSizeForDecay (10.0f), 1.0f);
    EXPECT_FLOAT_EQ (reverbRoomSizeForDecay (30.0f), 1.0f);

    struct Row
    {
        float value;
        int index;
    };
    // Values round to the nearest curve index (0.5 gives 1, 13.4 gives 13); anything that rounds
    // outside 0..13, including 13.5, −0.6, 99 and NaN, gives 0.
    for (const auto& row : {Row{13.4f, 13}, Row{0.0f, 0}, Row{0.5f, 1}, Row{13.5f, 0}, Row{-0.6f, 0}, Row{99.0f, 0},
                            Row{std::nanf (""), 0}})
        EXPECT_EQ (reverbCurveIndex (row.value), row.index) << row.value;

    const auto cathedral = getReverbCurveSettings (13);
    // Out-of-range indices such as 14 and −1 get a fallback set with width 0.7 and damping 0.5.
    const auto fallback = getReverbCurveSettings (14);
    EXPECT_FLOAT_EQ (cathedral.damping, 0.15f);
    EXPECT_FLOAT_EQ (cathedral.highShiftDb, 3.0f);
    EXPECT_FLOAT_EQ (fallback.width, 0.7f);
    EXPECT_FLOAT_EQ (getReverbCurveSettings (-1).damping, 0.5f);

    ModulatedReverb reverb;
    reverb.prepare (test::processSpec (fs));
    applyAtmosphereReverbSettings (reverb, 10.0f, 11.0f); // "Old Tape"
    // Decay 10 gives room size 1 and so the top feedback of 0.98; damp1 is expected to be the
    // curve's damping times 0.9.
    EXPECT_FLOAT_EQ (reverb.getCombsLeft()[0].feedback, 0.98f);
    EXPECT_FLOAT_EQ (reverb.getCombsRight()[7].damp1, 0.7f * 0.9f);
    EXPECT_FLOAT_EQ (reverb.width, 0.6f);
    EXPECT_FLOAT_EQ (reverb.getToneLowDb(), 2.0f);
    EXPECT_FLOAT_EQ (reverb.getToneHighDb(), -4.0f);

    // The ends of the ranges: the shortest room still feeds back 0.7, and full damping keeps a
    // tenth of each new sample so the combs never freeze.
    reverb.setRoomSize (-2.0f);
    // Room size −2 clamps to the shortest room and damping 3 clamps to full damping, giving damp1
    // 0.9 and damp2 0.1.
    reverb.setDamping (3.0f);
    EXPECT_FLOAT_EQ (reverb.getCombsLeft()[3].feedback, 0.7f);
    EXPECT_FLOAT_EQ (reverb.getCombsRight()[0].damp1, 0.9f);
    EXPECT_FLOAT_EQ (reverb.getCombsRight()[0].damp2, 0.1f);
}

TEST (ModulatedReverbTests, WidthBlendsTheTwoSides)
{
    const auto input = test::noise ((int)fs, 0.5f);

    ModulatedReverb narrow;
    narrow.prepare (test::processSpec (fs));
    narrow.setWidth (0.0f);
    const auto mono = renderReverb (narrow, input);
    // Width 0 makes both outputs identical sample by sample; the level check below rules out
    // silence passing that test.
    for (int i = 0; i < mono.getNumSamples(); ++i)
        ASSERT_EQ (mono.getSample (0, i), mono.getSample (1, i)) << i;
    EXPECT_GT (test::rmsDb (test::channel (mono, 0)), -40.0f);

    ModulatedReverb wide;
    wide.prepare (test::processSpec (fs));
    wide.setWidth (1.0f);
    // Full width must leave the sides nearly uncorrelated, under 0.2 in magnitude.
    EXPECT_LT (std::abs (correlation (renderReverb (wide, input))), 0.2);
}

TEST (ModulatedReverbTests, OneChannelBufferTakesBothInputsAndKeepsTheRightOutput)
{
    const auto input = test::noise (9000, 0.5f, 3);

    ModulatedReverb stereo;
    stereo.prepare (test::processSpec (fs));
    const auto reference = renderReverb (stereo, input);

    ModulatedReverb single;
    single.prepare (test::processSpec (fs));
    juce::AudioBuffer<float> buffer (1, (int)input.size());
    buffer.copyFrom (0, 0, input.data(), (int)input.size());
    test::process (single, buffer);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (0, i), reference.getSample (1, i)) << i;
}

TEST (ModulatedReverbTests, ToneShiftsLiftOrLowerTheirBand)
{
    struct Row
    {
        float lowDb, highDb;
        double hz, expectedDb;
    };
    const Row rows[] = {{0.0f, 4.0f, 14000.0, 4.0},
                        {0.0f, 4.0f, 100.0, 0.0},
                        {2.0f, -3.0f, 50.0, 2.0},
                        {2.0f, -3.0f, 14000.0, -3.0},
                        {-100.0f, 0.0f, 30.0, -40.0}};

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.lowDb << "/" << row.highDb << " at " << row.hz);
        const auto input = test::sine (row.hz, fs, (int)(fs * 2.0), 0.5f);
        ModulatedReverb flat, shifted;
        flat.prepare (test::processSpec (fs));
        shifted.prepare (test::processSpec (fs));
        shifted.setToneShift (row.lowDb, row.highDb);
        const auto a = test::channel (renderReverb (flat, input), 0);
        const auto b = test::channel (renderReverb (shifted, input), 0);
        // Measures only the second half, after the tail has built up.
        const int start = (int)fs, length = (int)fs;
        const double change =
            test::levelAtDb (b, row.hz, fs, start, length) - test::levelAtDb (a, row.hz, fs, start, length);
        // A −100 dB low shift only needs to cut 30 Hz by more than 40 dB rather than land near an
        // exact figure.
        if (row.expectedDb <= -40.0)
            EXPECT_LT (change, row.expectedDb);
        else
            EXPECT_NEAR (change, row.expectedDb, 0.5);
    }

    ModulatedReverb reverb;
    reverb.prepare (test::processSpec (fs));
    reverb.setToneShift (1.0f, 2.0f);
    const int updates = reverb.getToneUpdateCount();
    reverb.setToneShift (1.0f, 2.0f);
    // Setting the same shift again must not count as an update; only a changed value adds one.
    EXPECT_EQ (reverb.getToneUpdateCount(), updates);
    reverb.setToneShift (1.0f, 2.5f);
    EXPECT_EQ (reverb.getToneUpdateCount(), updates + 1);
}

// A scratch buffer larger than the block: only the block's own samples are touched.
TEST (ModulatedReverbTests, BlockInALongerBufferChangesOnlyItsOwnSamples)
{
    ModulatedReverb reverb;
    reverb.prepare (test::processSpec (fs));
    juce::AudioBuffer<float> scratch (2, 512);
    scratch.clear();
    scratch.setSample (0, 0, 1.0f);
    scratch.setSample (0, 100, 0.25f);
    scratch.setSample (1, 300, 0.75f);
    // Processes only the first 100 samples, so sample 100 on the left and 300 on the right keep
    // their values.
    test::process (reverb, scratch, 0, 100);
    EXPECT_EQ (scratch.getSample (0, 100), 0.25f);
    EXPECT_EQ (scratch.getSample (1, 300), 0.75f);
    // A zero-length block leaves the buffer as it was.
    test::process (reverb, scratch, 0, 0);
    EXPECT_EQ (scratch.getSample (0, 100), 0.25f);
}

// Resting through silence must leave the reverb exactly where processing the silence would: its
// sweeps moved on to the bit, over many full turns, whatever lengths the silence comes in.
TEST (ModulatedReverbTests, SkippedSilenceMatchesProcessedSilence)
{
    const auto input = test::noise (4000, 0.5f, 3);
    for (double rate : {22050.0, 96000.0})
    {
        // 40 s of silence per rate, processed in chunks of up to 8192 samples.
        const int silence = (int)(rate * 40.0); // many turns of the slowest sweep (0.13 Hz)
        ModulatedReverb processed, skipped;
        processed.prepare (test::processSpec (rate));
        skipped.prepare (test::processSpec (rate));
        juce::AudioBuffer<float> zeros (2, 8192);
        for (int done = 0; done < silence;)
        {
            const int n = std::min (8192, silence - done);
            zeros.clear();
            test::process (processed, zeros, 0, n);
            done += n;
        }
        // Uneven chunk lengths, one of them far larger than 8192, cycle until the silence is used
        // up.
        const int pieces[] = {1, 63, 64, 4096, 100003};
        for (int done = 0, k = 0; done < silence; ++k)
        {
            const int n = std::min (pieces[k % 5], silence - done);
            skipped.skipSilence (n);
            done += n;
        }
        const auto expected = renderReverb (processed, input);
        const auto out = renderReverb (skipped, input);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (ch, i), expected.getSample (ch, i)) << rate << " " << ch << "/" << i;
    }
}

TEST (ModulatedReverbTests, TailRingsAcrossBlocksUntilReset)
{
    ModulatedReverb reverb;
    reverb.prepare (test::processSpec (fs));
    // The largest room gives the longest tail.
    reverb.setRoomSize (1.0f);

    juce::AudioBuffer<float> block (2, 4800);
    block.clear();
    block.setSample (0, 0, 1.0f);
    block.setSample (1, 0, 1.0f);
    test::process (reverb, block);

    block.clear();
    // Ten more blocks of 4800 samples are a further second at 48 kHz; the last one must still ring
    // above −60 dB.
    for (int i = 0; i < 10; ++i)
        test::process (reverb, block);
    EXPECT_GT (test::peakDb (test::channel (block, 0)), -60.0f); // a second later, still ringing

    reverb.reset();
    block.clear();
    test::process (reverb, block);
    // After reset the silent input yields exactly zero, so no delay memory survives it.
    EXPECT_EQ (block.getMagnitude (0, block.getNumSamples()), 0.0f);
}

// Before prepare there is no delay memory: the wet output is silence, not a crash.
TEST (ModulatedReverbTests, UnpreparedReverbIsSilent)
{
    ModulatedReverb unprepared;
    auto buffer = test::toStereo (test::noise (256));
    test::process (unprepared, buffer);
    // getMagnitude covers both channels, so neither passes any of the input noise through.
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
}
