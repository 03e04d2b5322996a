#include <gtest/gtest.h>

#include "dsp/PitchShifter.h"
#include "support/TestSupport.h"

#include <cmath>

namespace
{
double semitonesBetween (double from, double to)
{
    return 12.0 * std::log2 (to / from);
}

// Runs a shifter over a stereo copy of the signal in blocks of blockSize.
juce::AudioBuffer<float> runShifter (PitchShifter& shifter, const juce::AudioBuffer<float>& input, int blockSize)
{
    juce::AudioBuffer<float> out (input);
    for (int start = 0; start < out.getNumSamples(); start += blockSize)
        shifter.process (out, start, std::min (blockSize, out.getNumSamples() - start));
    return out;
}

// Largest second difference: a steady tone's is about (2 pi f / fs)^2 times its amplitude, a
// dropout or a misjoined splice shows up as a jump far above that.
float largestSecondDifference (const std::vector<float>& x, int start)
{
    float worst = 0.0f;
    for (size_t i = (size_t)start + 2; i < x.size(); ++i)
        worst = std::max (worst, std::abs (x[i] - 2.0f * x[i - 1] + x[i - 2]));
    return worst;
}
} // namespace

struct StageShift
{
    float semitones;
    double sampleRate;
};

class PitchShifterStageRatios : public ::testing::TestWithParam<StageShift>
{
};

// The Stage voices at their fixed pitches: a voice-like tone comes out at the shifted pitch,
// at full level (no dropouts, the input's duration kept), with both channels alike.
TEST_P (PitchShifterStageRatios, HarmonicToneComesOutAtTheShiftedPitch)
{
    const auto [semitones, fs] = GetParam();
    const double f0 = 200.0;
    const int n = (int)(fs * 1.0);

    PitchShifter shifter;
    shifter.prepare (fs, 512);
    shifter.setSemitones (semitones);
    shifter.setMixFraction (1.0f);

    const auto in = test::toStereo (test::harmonicTone (f0, fs, n));
    const auto out = runShifter (shifter, in, 512);
    ASSERT_TRUE (test::allFinite (out));

    const int start = n / 2, length = n / 2;
    const auto left = test::channel (out, 0);
    const double measured = test::fundamentalHz (left, fs, 80.0, 1000.0, start, length);
    EXPECT_NEAR (semitonesBetween (f0, measured), semitones, 0.1) << "measured " << measured << " Hz";
    EXPECT_NEAR (test::rmsDb (left, start, length), test::rmsDb (test::channel (in, 0), start, length), 2.0);
    EXPECT_EQ (left, test::channel (out, 1));
}

INSTANTIATE_TEST_SUITE_P (StageVoices, PitchShifterStageRatios,
                          ::testing::Values (StageShift{8.0f, 44100.0}, StageShift{5.0f, 44100.0},
                                             StageShift{-5.0f, 44100.0}, StageShift{-6.0f, 44100.0},
                                             StageShift{8.0f, 48000.0}, StageShift{-6.0f, 48000.0},
                                             StageShift{5.0f, 96000.0}, StageShift{-5.0f, 96000.0},
                                             StageShift{12.0f, 22050.0}, StageShift{-6.0f, 192000.0}));

class PitchShifterSplices : public ::testing::TestWithParam<StageShift>
{
};

// On a steady sine the splices must not be heard: no sample jumps beyond a few times the
// tone's own curvature once the first grain is out.
TEST_P (PitchShifterSplices, SteadySineHasNoClicks)
{
    const auto [semitones, fs] = GetParam();
    const double f0 = 330.0;
    const float amplitude = 0.5f;
    const int n = (int)(fs * 1.0);

    PitchShifter shifter;
    shifter.prepare (fs, 256);
    shifter.setSemitones (semitones);
    shifter.setMixFraction (1.0f);
    const auto out = runShifter (shifter, test::toStereo (test::sine (f0, fs, n, amplitude)), 256);

    const double w = 2.0 * juce::MathConstants<double>::pi * f0 * std::pow (2.0, semitones / 12.0) / fs;
    const auto bound = (float)(4.0 * w * w * amplitude) + 0.01f;
    const int settled = (int)(fs * 0.1);
    const auto left = test::channel (out, 0);
    EXPECT_LT (largestSecondDifference (left, settled), bound);
    EXPECT_NEAR (test::rmsDb (left, settled), test::rmsDb (test::sine (f0, fs, n, amplitude)), 1.0);
}

INSTANTIATE_TEST_SUITE_P (StageVoices, PitchShifterSplices,
                          ::testing::Values (StageShift{8.0f, 44100.0}, StageShift{5.0f, 44100.0},
                                             StageShift{-5.0f, 44100.0}, StageShift{-6.0f, 44100.0},
                                             StageShift{8.0f, 48000.0}, StageShift{-5.0f, 96000.0}));

// A rising ratio or a longer grain makes the next grain late for a moment; the voice must not
// drop to silence while it waits.
TEST (PitchShifter, PitchAndGrainJumpsLeaveNoGaps)
{
    const double fs = 44100.0;
    const int n = 88200, block = 256;
    PitchShifter shifter;
    shifter.prepare (fs, block);
    shifter.setMixFraction (1.0f);

    auto buffer = test::toStereo (test::sine (330.0, fs, n, 0.5f));
    for (int start = 0; start < n; start += block)
    {
        shifter.setSemitones (start < n / 2 ? -6.0f : 8.0f);
        shifter.setGrainMs (start < 30000 ? 12.0f : (start < 60000 ? 30.0f : 20.0f));
        shifter.process (buffer, start, std::min (block, n - start));
    }
    EXPECT_LT (largestSecondDifference (test::channel (buffer, 0), 4410), 0.03f);
}

// Unshifted or fully dry, the shifter must not touch the signal, and must not start its wet
// path (which would come back later, delayed).
TEST (PitchShifter, NeutralSettingsLeaveTheBufferUntouched)
{
    const auto in = test::toStereo (test::noise (4096));

    PitchShifter fresh;
    fresh.prepare (44100.0, 512);
    fresh.setSemitones (0.0f);
    fresh.setMixFraction (1.0f);
    auto a = in;
    fresh.process (a);
    EXPECT_EQ (test::channel (a, 0), test::channel (in, 0));
    EXPECT_EQ (test::channel (a, 1), test::channel (in, 1));

    PitchShifter dry;
    dry.prepare (44100.0, 512);
    dry.setSemitones (12.0f);
    dry.setMix (0.0f);
    auto b = in;
    dry.process (b);
    EXPECT_EQ (test::channel (b, 0), test::channel (in, 0));

    PitchShifter unprepared;
    unprepared.setSemitones (12.0f);
    unprepared.setMixFraction (1.0f);
    auto c = in;
    unprepared.process (c);
    EXPECT_EQ (test::channel (c, 0), test::channel (in, 0));
}

TEST (PitchShifter, MixUnitsAndClamps)
{
    PitchShifter s;
    s.setMix (50.0f);
    EXPECT_FLOAT_EQ (s.getMix(), 0.5f);
    s.setMix (250.0f);
    EXPECT_FLOAT_EQ (s.getMix(), 1.0f);
    s.setMixFraction (1.0f);
    EXPECT_FLOAT_EQ (s.getMix(), 1.0f);
    s.setMixFraction (-3.0f);
    EXPECT_FLOAT_EQ (s.getMix(), 0.0f);
    s.setMix (std::nanf (""));
    EXPECT_FLOAT_EQ (s.getMix(), 0.0f);

    s.prepare (44100.0, 512);
    s.setGrainMs (2.0f);
    EXPECT_FLOAT_EQ (s.getGrainMs(), 5.0f);
    EXPECT_EQ (s.getGrainSamples(), 220);
    s.setGrainMs (500.0f);
    EXPECT_FLOAT_EQ (s.getGrainMs(), 80.0f);
    EXPECT_EQ (s.getGrainSamples(), s.getMaxGrainSamples());
}

// Fully wet starts in silence (no grain yet); half mix is exactly half the wet path plus half
// the input delayed by the dry line (0.4 s at 44.1 kHz).
TEST (PitchShifter, HalfMixIsHalfWetPlusHalfDelayedDry)
{
    const double fs = 44100.0;
    const int n = 26000;
    const auto in = test::toStereo (test::harmonicTone (180.0, fs, n));

    PitchShifter wet, half;
    for (auto* s : {&wet, &half})
    {
        s->prepare (fs, 512);
        s->setSemitones (5.0f);
    }
    wet.setMixFraction (1.0f);
    half.setMix (50.0f);
    EXPECT_EQ (half.getDryDelaySamples(), 17640);

    const auto wetOut = runShifter (wet, in, 512);
    const auto halfOut = runShifter (half, in, 333);

    EXPECT_EQ (wetOut.getSample (0, 0), 0.0f);
    EXPECT_GT (test::peakDb (test::channel (wetOut, 0), 4000), -12.0f);

    const int delay = half.getDryDelaySamples();
    float worst = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float dry = i >= delay ? in.getSample (0, i - delay) : 0.0f;
        worst = std::max (worst, std::abs (halfOut.getSample (0, i) - 0.5f * wetOut.getSample (0, i) - 0.5f * dry));
    }
    EXPECT_LT (worst, 1.0e-6f);
}

// The result must not depend on how the host slices the stream: single samples, odd sizes and
// one block longer than every internal ring give the same output.
TEST (PitchShifter, BlockSizeDoesNotChangeTheOutput)
{
    const double fs = 48000.0;
    const int n = 100000;
    const auto in = test::toStereo (test::harmonicTone (150.0, fs, n));

    auto render = [&] (int block)
    {
        PitchShifter s;
        s.prepare (fs, block);
        s.setSemitones (-5.0f);
        s.setMix (70.0f);
        return runShifter (s, in, block);
    };
    const auto reference = render (n);
    for (int block : {1, 37, 511, 4096})
    {
        const auto out = render (block);
        EXPECT_EQ (test::channel (out, 0), test::channel (reference, 0)) << "block " << block;
        EXPECT_EQ (test::channel (out, 1), test::channel (reference, 1)) << "block " << block;
    }
}

// Each channel is shifted on its own path; a mono buffer is processed as itself.
TEST (PitchShifter, ChannelsAreShiftedSeparatelyAndMonoWorks)
{
    const double fs = 44100.0;
    const int n = 44100;
    juce::AudioBuffer<float> stereo (2, n);
    const auto left = test::harmonicTone (200.0, fs, n), right = test::harmonicTone (300.0, fs, n);
    stereo.copyFrom (0, 0, left.data(), n);
    stereo.copyFrom (1, 0, right.data(), n);

    PitchShifter s;
    s.prepare (fs, 512);
    s.setSemitones (-5.0f);
    s.setMixFraction (1.0f);
    const auto out = runShifter (s, stereo, 512);
    const double ratio = std::pow (2.0, -5.0 / 12.0);
    EXPECT_NEAR (test::fundamentalHz (test::channel (out, 0), fs, 80.0, 1000.0, n / 2), 200.0 * ratio, 1.5);
    EXPECT_NEAR (test::fundamentalHz (test::channel (out, 1), fs, 80.0, 1000.0, n / 2), 300.0 * ratio, 2.0);

    juce::AudioBuffer<float> mono (1, n);
    mono.copyFrom (0, 0, left.data(), n);
    PitchShifter m;
    m.prepare (fs, 512);
    m.setSemitones (-5.0f);
    m.setMixFraction (1.0f);
    const auto monoOut = runShifter (m, mono, 512);
    const auto pairOut = [&]
    {
        PitchShifter p;
        p.prepare (fs, 512);
        p.setSemitones (-5.0f);
        p.setMixFraction (1.0f);
        return runShifter (p, test::toStereo (left), 512);
    }();
    EXPECT_EQ (test::channel (monoOut, 0), test::channel (pairOut, 0));
}

// A new pitch glides over 10 ms of resampled signal instead of jumping, and then holds exactly.
TEST (PitchShifter, RatioGlidesToItsTarget)
{
    PitchShifter s;
    s.prepare (44100.0, 512);
    s.setMixFraction (1.0f);
    s.setSemitones (12.0f);
    EXPECT_FLOAT_EQ (s.getTargetRatio(), 2.0f);

    auto buffer = test::toStereo (test::sine (220.0, 44100.0, 64));
    s.process (buffer);
    EXPECT_GT (s.getCurrentRatio(), 1.0f);
    EXPECT_LT (s.getCurrentRatio(), 2.0f);

    auto more = test::toStereo (test::sine (220.0, 44100.0, 4410));
    s.process (more);
    EXPECT_EQ (s.getCurrentRatio(), 2.0f);

    s.setSemitones (12.0f); // same value every block: no new glide
    s.process (more);
    EXPECT_EQ (s.getCurrentRatio(), 2.0f);
}
