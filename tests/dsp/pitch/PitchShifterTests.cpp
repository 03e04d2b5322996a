#include <gtest/gtest.h>

#include "dsp/pitch/PitchShifter.h"
#include "support/ModuleContract.h"
#include "support/RecordedSpeech.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"

#include <algorithm>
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
    juce::dsp::AudioBlock<float> whole (out);
    for (int start = 0; start < out.getNumSamples(); start += blockSize)
    {
        auto block = whole.getSubBlock ((size_t)start, (size_t)std::min (blockSize, out.getNumSamples() - start));
        shifter.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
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
    shifter.prepare (test::processSpec (fs, 512));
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

std::string stageShiftName (const StageShift& row)
{
    return test::semitonesName (row.semitones) + "_" + test::hertzName (row.sampleRate);
}
void PrintTo (const StageShift& row, std::ostream* out)
{
    *out << stageShiftName (row);
}
std::string stageShiftRowName (const ::testing::TestParamInfo<StageShift>& row)
{
    return stageShiftName (row.param);
}

INSTANTIATE_TEST_SUITE_P (StageVoices, PitchShifterStageRatios,
                          ::testing::Values (StageShift{8.0f, 44100.0}, StageShift{5.0f, 44100.0},
                                             StageShift{-5.0f, 44100.0}, StageShift{-6.0f, 44100.0},
                                             StageShift{8.0f, 48000.0}, StageShift{-6.0f, 48000.0},
                                             StageShift{5.0f, 96000.0}, StageShift{-5.0f, 96000.0},
                                             StageShift{12.0f, 22050.0}, StageShift{-6.0f, 192000.0}),
                          stageShiftRowName);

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
    shifter.prepare (test::processSpec (fs, 256));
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
                                             StageShift{8.0f, 48000.0}, StageShift{-5.0f, 96000.0}),
                          stageShiftRowName);

// A rising ratio or a longer grain makes the next grain late for a moment; the voice must not
// drop to silence while it waits.
TEST (PitchShifter, PitchAndGrainJumpsLeaveNoGaps)
{
    const double fs = 44100.0;
    const int n = 88200, block = 256;
    PitchShifter shifter;
    shifter.prepare (test::processSpec (fs, block));
    shifter.setMixFraction (1.0f);

    auto buffer = test::toStereo (test::sine (330.0, fs, n, 0.5f));
    for (int start = 0; start < n; start += block)
    {
        shifter.setSemitones (start < n / 2 ? -6.0f : 8.0f);
        shifter.setGrainMs (start < 30000 ? 12.0f : (start < 60000 ? 30.0f : 20.0f));
        test::process (shifter, buffer, start, std::min (block, n - start));
    }
    EXPECT_LT (largestSecondDifference (test::channel (buffer, 0), 4410), 0.03f);
}

// Unshifted or fully dry, the shifter must not touch the signal, and must not start its wet
// path (which would come back later, delayed).
TEST (PitchShifter, NeutralSettingsLeaveTheBufferUntouched)
{
    const auto in = test::toStereo (test::noise (4096));

    PitchShifter fresh;
    fresh.prepare (test::processSpec (44100.0, 512));
    fresh.setSemitones (0.0f);
    fresh.setMixFraction (1.0f);
    auto a = in;
    test::process (fresh, a);
    EXPECT_EQ (test::channel (a, 0), test::channel (in, 0));
    EXPECT_EQ (test::channel (a, 1), test::channel (in, 1));

    PitchShifter dry;
    dry.prepare (test::processSpec (44100.0, 512));
    dry.setSemitones (12.0f);
    dry.setMix (0.0f);
    auto b = in;
    test::process (dry, b);
    EXPECT_EQ (test::channel (b, 0), test::channel (in, 0));

    PitchShifter unprepared;
    unprepared.setSemitones (12.0f);
    unprepared.setMixFraction (1.0f);
    auto c = in;
    test::process (unprepared, c);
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

    s.prepare (test::processSpec (44100.0, 512));
    s.setGrainMs (2.0f);
    EXPECT_FLOAT_EQ (s.getGrainMs(), 5.0f);
    EXPECT_EQ (s.getGrainSamples(), 220);
    s.setGrainMs (500.0f);
    EXPECT_FLOAT_EQ (s.getGrainMs(), 80.0f);
    EXPECT_EQ (s.getGrainSamples(), s.getMaxGrainSamples());
}

// Fully wet starts in silence (no grain yet); half mix is exactly half the wet path plus half
// the input delayed by the dry tap the shifter reports, which sits near the wet path's own delay
// (a few tens of milliseconds at most), nowhere near a heard echo.
TEST (PitchShifter, HalfMixIsHalfWetPlusHalfInputAtTheReportedDelay)
{
    const double fs = 44100.0;
    const int n = 26000;
    const auto in = test::toStereo (test::harmonicTone (180.0, fs, n));

    PitchShifter wet, half;
    for (auto* s : {&wet, &half})
    {
        s->prepare (test::processSpec (fs, 512));
        s->setSemitones (5.0f);
    }
    wet.setMixFraction (1.0f);
    half.setMix (50.0f);

    const auto wetOut = runShifter (wet, in, 512);
    EXPECT_EQ (wetOut.getSample (0, 0), 0.0f);
    EXPECT_GT (test::peakDb (test::channel (wetOut, 0), 4000), -12.0f);

    // One sample at a time, so the tap in use is known at every sample.
    juce::AudioBuffer<float> halfOut (in);
    std::vector<int> delays ((size_t)n);
    for (int i = 0; i < n; ++i)
    {
        test::process (half, halfOut, i, 1);
        delays[(size_t)i] = half.getDryDelaySamples();
    }

    // While the tap moves, the two taps are crossfaded over 10 ms; elsewhere the dry share must
    // be the input at the reported delay exactly.
    const int fade = (int)(fs * 0.01) + 1;
    int steady = 0;
    float worst = 0.0f;
    for (int i = fade; i < n; ++i)
    {
        const int delay = delays[(size_t)i];
        if (delays[(size_t)(i - fade)] != delay)
            continue;
        bool moved = false;
        for (int k = i - fade; k < i && !moved; ++k)
            moved = delays[(size_t)k] != delay;
        if (moved)
            continue;
        ++steady;
        const float dry = i >= delay ? in.getSample (0, i - delay) : 0.0f;
        worst = std::max (worst, std::abs (halfOut.getSample (0, i) - 0.5f * wetOut.getSample (0, i) - 0.5f * dry));
    }
    EXPECT_GT (steady, n * 9 / 10);
    EXPECT_LT (worst, 1.0e-6f);
    for (int delay : delays)
        ASSERT_LT (delay, (int)(fs * 0.06));
}

namespace
{
// Sum of x[from + i] * y[from + i + lag] for every lag up to maxLag.
std::vector<double> correlationByLag (const std::vector<float>& x, const std::vector<float>& y, int from, int length,
                                      int maxLag)
{
    std::vector<double> c ((size_t)maxLag + 1, 0.0);
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double s = 0.0;
        for (int i = from; i < from + length; ++i)
            s += (double)x[(size_t)i] * y[(size_t)(i + lag)];
        c[(size_t)lag] = s;
    }
    return c;
}

int largestAt (const std::vector<double>& c)
{
    return (int)(std::max_element (c.begin(), c.end()) - c.begin());
}

// A voice-like test signal: a harmonic tone in syllable-long bursts with gaps between them, so
// its level contour has a clear timing to line up.
std::vector<float> harmonicBursts (double fs, int n)
{
    auto x = test::harmonicTone (170.0, fs, n, 0.9f);
    juce::Random random (11);
    for (int pos = 0; pos < n;)
    {
        const int length = (int)(fs * (0.04 + 0.18 * random.nextDouble()));
        for (int i = 0; i < length && pos + i < n; ++i)
            x[(size_t)(pos + i)] *= (float)(0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / length));
        const int gap = (int)(fs * (0.01 + 0.05 * random.nextDouble()));
        for (int i = length; i < length + gap && pos + i < n; ++i)
            x[(size_t)(pos + i)] = 0.0f;
        pos += length + gap;
    }
    return x;
}

// RMS over 5 ms, kept every 16th sample: the level contour that delays are compared on when the
// pitch differs (the waveforms then no longer correlate).
std::vector<float> levelContour (const std::vector<float>& x, double fs)
{
    const int window = (int)(fs * 0.005), step = 16;
    std::vector<float> out;
    double acc = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        acc += (double)x[i] * x[i];
        if (i >= (size_t)window)
            acc -= (double)x[i - (size_t)window] * x[i - (size_t)window];
        if (i % step == 0)
            out.push_back ((float)std::sqrt (std::max (acc, 0.0) / window));
    }
    double mean = 0.0;
    for (auto v : out)
        mean += v;
    mean /= (double)out.size();
    for (auto& v : out)
        v -= (float)mean;
    return out;
}

// Delay of y behind x in samples, from their level contours.
int contourDelay (const std::vector<float>& x, const std::vector<float>& y, double fs, double maxSeconds)
{
    const auto cx = levelContour (x, fs), cy = levelContour (y, fs);
    const int maxLag = (int)(fs * maxSeconds / 16.0);
    const int from = (int)(0.25 * fs / 16.0);
    return 16 * largestAt (correlationByLag (cx, cy, from, (int)cx.size() - from - maxLag - 1, maxLag));
}
} // namespace

class PitchShifterNearUnity : public ::testing::TestWithParam<double>
{
};

// Barely shifted, the wet path is nearly a delayed copy of the input, so a half mix must be one
// copy, not a voice and its echo: the output's correlation with the input peaks where the wet
// path's does, and nothing comes back later (the dry share once came 0.4 s after the wet one).
TEST_P (PitchShifterNearUnity, HalfMixHasNoEchoOfTheDryVoice)
{
    const double fs = GetParam();
    const int n = (int)(fs * 0.9);
    const auto x = test::noise (n, 0.5f, 5);

    auto run = [&] (float mix)
    {
        PitchShifter s;
        s.prepare (test::processSpec (fs, 512));
        s.setSemitones (0.01f);
        s.setMixFraction (mix);
        return test::channel (runShifter (s, test::toStereo (x), 512), 0);
    };
    const auto wet = run (1.0f), half = run (0.5f);

    const int from = (int)(fs * 0.25), length = 4096, maxLag = (int)(fs * 0.45);
    const auto cWet = correlationByLag (x, wet, from, length, (int)(fs * 0.05));
    const auto cHalf = correlationByLag (x, half, from, length, maxLag);
    const int wetLag = largestAt (cWet), halfLag = largestAt (cHalf);
    EXPECT_NEAR (halfLag, wetLag, fs * 0.0001);

    const int apart = (int)(fs * 0.005);
    double elsewhere = 0.0;
    for (int lag = 0; lag <= maxLag; ++lag)
        if (std::abs (lag - halfLag) > apart)
            elsewhere = std::max (elsewhere, std::abs (cHalf[(size_t)lag]));
    EXPECT_LT (elsewhere, 0.2 * cHalf[(size_t)halfLag]) << "wet at " << wetLag << ", half mix at " << halfLag;

    // A voice-like (band-limited) steady tone sums in phase: the level holds instead of comb
    // filtering.
    const auto tone = test::harmonicTone (170.0, fs, n);
    PitchShifter s;
    s.prepare (test::processSpec (fs, 512));
    s.setSemitones (0.01f);
    s.setMix (50.0f);
    const auto toneOut = test::channel (runShifter (s, test::toStereo (tone), 512), 0);
    EXPECT_NEAR (test::rmsDb (toneOut, from), test::rmsDb (tone, from), 0.3);
}

INSTANTIATE_TEST_SUITE_P (Rates, PitchShifterNearUnity, ::testing::Values (44100.0, 48000.0, 96000.0),
                          test::rateRowName);

class PitchShifterStageTiming : public ::testing::TestWithParam<StageShift>
{
};

// At the Stage pitches the shifted voice and the dry voice must start together: the half mix's
// level contour follows the input at the wet path's delay, and the dry tap sits within a few
// milliseconds of it (the grain's own wander is about that much).
TEST_P (PitchShifterStageTiming, DryShareLinesUpWithTheShiftedVoice)
{
    const auto [semitones, fs] = GetParam();
    const int n = (int)(fs * 2.5);
    const auto x = harmonicBursts (fs, n);

    PitchShifter wet, half;
    for (auto* s : {&wet, &half})
    {
        s->prepare (test::processSpec (fs, 512));
        s->setSemitones (semitones);
    }
    wet.setMixFraction (1.0f);
    half.setMix (50.0f);
    const auto wetOut = test::channel (runShifter (wet, test::toStereo (x), 512), 0);
    const auto halfOut = test::channel (runShifter (half, test::toStereo (x), 512), 0);

    const int tolerance = (int)(fs * 0.003);
    const int wetDelay = contourDelay (x, wetOut, fs, 0.5);
    EXPECT_NEAR (contourDelay (x, halfOut, fs, 0.5), wetDelay, tolerance);
    EXPECT_NEAR (half.getDryDelaySamples(), wetDelay, tolerance);
}

INSTANTIATE_TEST_SUITE_P (StageVoices, PitchShifterStageTiming,
                          ::testing::Values (StageShift{8.0f, 44100.0}, StageShift{5.0f, 44100.0},
                                             StageShift{-5.0f, 44100.0}, StageShift{-6.0f, 44100.0},
                                             StageShift{8.0f, 48000.0}, StageShift{-5.0f, 96000.0}),
                          stageShiftRowName);

// When the dry tap moves to follow the wet path (here after a new pitch halves the wet delay) it
// crossfades; a jump between taps would click.
TEST (PitchShifter, DryTapMovesWithoutClicks)
{
    const double fs = 44100.0;
    const int n = (int)fs, block = 256;
    PitchShifter s;
    s.prepare (test::processSpec (fs, block));
    s.setMix (50.0f);

    auto buffer = test::toStereo (test::sine (330.0, fs, n, 0.5f));
    int delayBefore = 0;
    for (int start = 0; start < n; start += block)
    {
        s.setSemitones (start < n / 2 ? 8.0f : -5.0f);
        test::process (s, buffer, start, std::min (block, n - start));
        if (start < n / 2)
            delayBefore = s.getDryDelaySamples();
    }
    EXPECT_LT (s.getDryDelaySamples(), delayBefore - (int)(fs * 0.005));
    EXPECT_LT (largestSecondDifference (test::channel (buffer, 0), 4410), 0.03f);
}

// The result must not depend on how the host slices the stream: single samples, odd sizes and
// one block longer than every internal ring give the same output. With a fixed delay the next
// splice is scored ahead, a share per block, and candidates that cannot win are left out; one
// block scores every candidate at the splice.
TEST (PitchShifter, BlockSizeDoesNotChangeTheOutput)
{
    const double fs = 48000.0;
    const auto speech = test::recordedSpeech (fs);
    ASSERT_FALSE (speech.empty());
    const auto tone = test::harmonicTone (150.0, fs, 100000);

    for (const bool fixedDelay : {false, true})
        for (const auto* signal : {&tone, &speech})
        {
            const auto in = test::toStereo (*signal);
            const int n = in.getNumSamples();
            auto render = [&] (int block)
            {
                PitchShifter s;
                s.prepare (test::processSpec (fs, block));
                if (fixedDelay)
                    s.setFixedLatency (s.latencyNeededFor (std::pow (2.0f, -5.0f / 12.0f), s.getGrainMs()));
                s.setSemitones (-5.0f);
                s.setMix (70.0f);
                return runShifter (s, in, block);
            };
            const auto reference = render (n);
            for (int block : {1, 37, 511, 4096})
            {
                const auto out = render (block);
                const auto what = std::string (signal == &tone ? "tone" : "speech") + (fixedDelay ? ", fixed delay" : "") +
                                  ", block " + std::to_string (block);
                EXPECT_EQ (test::channel (out, 0), test::channel (reference, 0)) << what;
                EXPECT_EQ (test::channel (out, 1), test::channel (reference, 1)) << what;
            }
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
    s.prepare (test::processSpec (fs, 512));
    s.setSemitones (-5.0f);
    s.setMixFraction (1.0f);
    const auto out = runShifter (s, stereo, 512);
    const double ratio = std::pow (2.0, -5.0 / 12.0);
    EXPECT_NEAR (test::fundamentalHz (test::channel (out, 0), fs, 80.0, 1000.0, n / 2), 200.0 * ratio, 1.5);
    EXPECT_NEAR (test::fundamentalHz (test::channel (out, 1), fs, 80.0, 1000.0, n / 2), 300.0 * ratio, 2.0);

    juce::AudioBuffer<float> mono (1, n);
    mono.copyFrom (0, 0, left.data(), n);
    PitchShifter m;
    m.prepare (test::processSpec (fs, 512));
    m.setSemitones (-5.0f);
    m.setMixFraction (1.0f);
    const auto monoOut = runShifter (m, mono, 512);
    const auto pairOut = [&]
    {
        PitchShifter p;
        p.prepare (test::processSpec (fs, 512));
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
    s.prepare (test::processSpec (44100.0, 512));
    s.setMixFraction (1.0f);
    s.setSemitones (12.0f);
    EXPECT_FLOAT_EQ (s.getTargetRatio(), 2.0f);

    auto buffer = test::toStereo (test::sine (220.0, 44100.0, 64));
    test::process (s, buffer);
    EXPECT_GT (s.getCurrentRatio(), 1.0f);
    EXPECT_LT (s.getCurrentRatio(), 2.0f);

    auto more = test::toStereo (test::sine (220.0, 44100.0, 4410));
    test::process (s, more);
    EXPECT_EQ (s.getCurrentRatio(), 2.0f);

    s.setSemitones (12.0f); // same value every block: no new glide
    test::process (s, more);
    EXPECT_EQ (s.getCurrentRatio(), 2.0f);
}

namespace
{
// Least-squares fit of DC plus `harmonics` harmonics of f over x[start, start + length); returns
// the residual's RMS over the signal's RMS, in dB.
double residualAfterHarmonicFitDb (const std::vector<float>& x, double f, double fs, int harmonics, int start,
                                   int length)
{
    const int m = 2 * harmonics + 1;
    std::vector<double> ata ((size_t)(m * m), 0.0), atb ((size_t)m, 0.0), row ((size_t)m);
    const double w = 2.0 * juce::MathConstants<double>::pi * f / fs;
    auto fillRow = [&] (int i)
    {
        row[0] = 1.0;
        for (int h = 1; h <= harmonics; ++h)
        {
            row[(size_t)(2 * h - 1)] = std::cos (w * h * i);
            row[(size_t)(2 * h)] = std::sin (w * h * i);
        }
    };
    double energy = 0.0;
    for (int i = start; i < start + length; ++i)
    {
        fillRow (i);
        const double y = x[(size_t)i];
        energy += y * y;
        for (int a = 0; a < m; ++a)
        {
            atb[(size_t)a] += row[(size_t)a] * y;
            for (int b = 0; b < m; ++b)
                ata[(size_t)(a * m + b)] += row[(size_t)a] * row[(size_t)b];
        }
    }
    // Gaussian elimination with partial pivoting on the normal equations.
    std::vector<double> coef = atb;
    for (int c = 0; c < m; ++c)
    {
        int pivot = c;
        for (int r = c + 1; r < m; ++r)
            if (std::abs (ata[(size_t)(r * m + c)]) > std::abs (ata[(size_t)(pivot * m + c)]))
                pivot = r;
        for (int k = 0; k < m; ++k)
            std::swap (ata[(size_t)(c * m + k)], ata[(size_t)(pivot * m + k)]);
        std::swap (coef[(size_t)c], coef[(size_t)pivot]);
        for (int r = c + 1; r < m; ++r)
        {
            const double factor = ata[(size_t)(r * m + c)] / ata[(size_t)(c * m + c)];
            for (int k = c; k < m; ++k)
                ata[(size_t)(r * m + k)] -= factor * ata[(size_t)(c * m + k)];
            coef[(size_t)r] -= factor * coef[(size_t)c];
        }
    }
    for (int c = m - 1; c >= 0; --c)
    {
        for (int k = c + 1; k < m; ++k)
            coef[(size_t)c] -= ata[(size_t)(c * m + k)] * coef[(size_t)k];
        coef[(size_t)c] /= ata[(size_t)(c * m + c)];
    }
    double residual = 0.0;
    for (int i = start; i < start + length; ++i)
    {
        fillRow (i);
        double fit = 0.0;
        for (int a = 0; a < m; ++a)
            fit += coef[(size_t)a] * row[(size_t)a];
        residual += (x[(size_t)i] - fit) * (x[(size_t)i] - fit);
    }
    return 10.0 * std::log10 (std::max (residual, 1.0e-30) / std::max (energy, 1.0e-30));
}

// THD+N of a shifted sine: what a least-squares fit of one sinusoid leaves unexplained, with the
// sinusoid's frequency refined (golden-section search near the measured pitch) so that a small
// pitch error does not count as noise. Splice clicks, phase jumps, images and harmonics all stay
// in the residual.
double thdPlusNoiseDb (const std::vector<float>& x, double measuredHz, double fs, int start, int length)
{
    double lo = measuredHz * 0.997, hi = measuredHz * 1.003;
    const double g = 0.5 * (std::sqrt (5.0) - 1.0);
    auto at = [&] (double f) { return residualAfterHarmonicFitDb (x, f, fs, 1, start, length); };
    double a = hi - g * (hi - lo), b = lo + g * (hi - lo), fa = at (a), fb = at (b);
    for (int i = 0; i < 40; ++i)
    {
        if (fa < fb)
        {
            hi = b;
            b = a;
            fb = fa;
            a = hi - g * (hi - lo);
            fa = at (a);
        }
        else
        {
            lo = a;
            a = b;
            fa = fb;
            b = lo + g * (hi - lo);
            fb = at (b);
        }
    }
    return std::min (fa, fb);
}
} // namespace

struct LowVoiceCase
{
    double f0;
    float semitones;
};

class PitchShifterLowVoices : public ::testing::TestWithParam<LowVoiceCase>
{
};

// Every Stage voice over the range of fundamentals it serves, low voices included: the splice
// search must reach a whole period of the shifted tone or the grains join out of phase, which
// pulls the pitch and roughens the sound.
TEST_P (PitchShifterLowVoices, ShiftsCleanlyToTheTargetPitch)
{
    const auto [f0, semitones] = GetParam();
    const double fs = 48000.0;
    const int n = (int)(fs * 1.2);
    const double target = f0 * std::pow (2.0, semitones / 12.0);

    // Configured as the Stage configures it: fully wet, default grain.
    PitchShifter shifter;
    shifter.prepare ({fs, 512, 2});
    shifter.setSemitones (semitones);
    shifter.setMix (100.0f);
    const auto out = test::channel (runShifter (shifter, test::toStereo (test::sine (f0, fs, n, 0.5f)), 512), 0);

    const int start = (int)(fs * 0.3), length = (int)(fs * 0.8);
    const double measured = test::fundamentalHz (out, fs, 40.0, 1000.0, start, length);
    EXPECT_NEAR (measured / target, 1.0, 0.005) << f0 << " Hz " << semitones << " st: " << measured << " Hz";
    const double thdN = thdPlusNoiseDb (out, measured > 0.0 ? measured : target, fs, start, length);
    EXPECT_LE (thdN, -40.0) << f0 << " Hz " << semitones << " st";
}

void PrintTo (const LowVoiceCase& row, std::ostream* out)
{
    *out << test::hertzName (row.f0) << "_" << test::semitonesName (row.semitones);
}

INSTANTIATE_TEST_SUITE_P (StageVoices, PitchShifterLowVoices,
                          ::testing::ValuesIn (
                              []
                              {
                                  std::vector<LowVoiceCase> cases;
                                  for (double f0 : {80.0, 100.0, 130.0, 180.0, 240.0, 300.0})
                                      for (float st : {8.0f, 5.0f, -5.0f, -6.0f})
                                          cases.push_back ({f0, st});
                                  return cases;
                              }()),
                          [] (const ::testing::TestParamInfo<LowVoiceCase>& row)
                          { return test::hertzName (row.param.f0) + "_" + test::semitonesName (row.param.semitones); });

namespace
{
// A follower of |x| (10 ms) with its mean removed, read every eighth of a millisecond: the
// syllables of a voice, which survive a shift while single periods are scrambled.
std::vector<float> syllables (const std::vector<float>& x, double rate)
{
    const auto k = (float)std::exp (-1.0 / (0.01 * rate));
    const int step = (int)(rate / 8000.0);
    std::vector<float> e;
    float state = 0.0f;
    double mean = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        state = k * state + (1.0f - k) * std::abs (x[i]);
        if (i % (size_t)step == 0)
        {
            e.push_back (state);
            mean += state;
        }
    }
    mean /= (double)std::max<size_t> (e.size(), 1);
    for (auto& v : e)
        v -= (float)mean;
    return e;
}
} // namespace

// With a fixed latency the shifter holds the voice there: at a ratio of 1 and at a mix of 0 it is
// the input delayed exactly; at the Stage ratios and small corrections, on recorded speech of an
// ordinary and a deep voice, the shifted voice is heard within 2 ms of it.
TEST (PitchShifter, FixedLatencyHoldsTheVoiceThere)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
        for (const double pitch : {1.0, 0.7})
            for (const float semitones : {8.0f, 5.0f, -5.0f, -6.0f, 0.3f, -0.3f, 0.0f})
            {
                PitchShifter shifter;
                shifter.prepare (test::processSpec (rate, 512));
                const int latency = shifter.latencyNeededFor (std::pow (2.0f, semitones / 12.0f), shifter.getGrainMs());
                shifter.setFixedLatency (latency);
                shifter.setSemitones (semitones);
                shifter.reset();
                shifter.setMixFraction (1.0f);
                SCOPED_TRACE (juce::String (rate) + " Hz, voice x" + juce::String (pitch) + ", " +
                              juce::String (semitones) + " semitones");
                EXPECT_EQ (shifter.getLatencySamples(), latency);

                const auto speech = test::recordedSpeech (rate, pitch, 4);
                ASSERT_FALSE (speech.empty()) << "the voice recordings of alsa-utils are missing";
                auto input = speech;
                input.resize (input.size() + (size_t)(0.1 * rate), 0.0f);
                const auto out = test::channel (runShifter (shifter, test::toStereo (input), 512), 0);
                if (semitones == 0.0f)
                {
                    std::vector<float> delayed ((size_t)latency, 0.0f);
                    delayed.insert (delayed.end(), input.begin(), input.end() - latency);
                    EXPECT_EQ (out, delayed);
                    continue;
                }
                const int step = (int)(rate / 8000.0);
                const int delay = step * test::delayByCorrelation (
                                             syllables (speech, rate),
                                             syllables ({out.begin(), out.begin() + (long)speech.size()}, rate), 800);
                EXPECT_NEAR (delay, latency, 0.002 * rate);
            }

    // A mix of 0 is the input at the latency too.
    PitchShifter dry;
    dry.prepare (test::processSpec (48000.0, 512));
    dry.setFixedLatency (1000);
    dry.setSemitones (5.0f);
    dry.reset();
    dry.setMixFraction (0.0f);
    const auto noise = test::noise (4800, 0.5f);
    const auto out = test::channel (runShifter (dry, test::toStereo (noise), 97), 0);
    std::vector<float> delayed (1000, 0.0f);
    delayed.insert (delayed.end(), noise.begin(), noise.end() - 1000);
    EXPECT_EQ (out, delayed);
}
