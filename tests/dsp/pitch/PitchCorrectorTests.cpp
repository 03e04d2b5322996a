#include <gtest/gtest.h>

#include "dsp/pitch/PitchCorrector.h"
#include "support/ModuleContract.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
double cents (double from, double to)
{
    return 1200.0 * std::log2 (to / from);
}
double noteHz (int midi)
{
    return 440.0 * std::pow (2.0, (midi - 69) / 12.0);
}

struct Settings
{
    int key = 0;
    int scale = 0;
    float speed = 35.0f;
    float amount = 100.0f;
};

juce::AudioBuffer<float> correct (PitchCorrector& pc, juce::AudioBuffer<float> buffer, int blockSize)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        test::process (pc, view);
    }
    return buffer;
}

juce::AudioBuffer<float> correctTone (double f0, double fs, double seconds, Settings setup, int blockSize = 512)
{
    PitchCorrector pc;
    pc.prepare (test::processSpec (fs, blockSize));
    pc.setKey (setup.key);
    pc.setScale (setup.scale);
    pc.setRetuneSpeed (setup.speed);
    pc.setCorrectionAmount (setup.amount);
    return correct (pc, test::toStereo (test::harmonicTone (f0, fs, (int)(fs * seconds))), blockSize);
}

double pitchOver (const juce::AudioBuffer<float>& out, double fs, double fromSeconds, double toSeconds, int ch = 0)
{
    const int start = (int)(fs * fromSeconds);
    return test::fundamentalHz (test::channel (out, ch), fs, 60.0, 1000.0, start, (int)(fs * toSeconds) - start);
}
} // namespace

// The Part's worked example: a 220 Hz sine in C major reads as 220.5 Hz (integer lags), so the
// correction settles just below zero, pulling it onto A.
TEST (PitchCorrector, SineOnANoteSettlesOnTheIntegerLagCorrection)
{
    PitchCorrector pc;
    pc.prepare (test::processSpec (44100.0, 512));
    pc.setScale (1);
    pc.setRetuneSpeed (100.0f);
    auto buffer = test::toStereo (test::sine (220.0, 44100.0, 44100));
    correct (pc, buffer, 512);

    EXPECT_EQ (pc.getCurrentNote(), 9);
    EXPECT_NEAR (pc.getCorrectionSemitones(), -0.0392f, 0.002f);
    EXPECT_EQ (pc.getPeriodSamples(), 400.0f);
}

// At its defaults (chromatic, speed 35, full correction) a voice 39 cents sharp of A ends on A.
TEST (PitchCorrector, DefaultsPullAnOffPitchVoiceOntoTheNearestSemitone)
{
    const double fs = 44100.0;
    const auto out = correctTone (225.0, fs, 2.5, {});
    ASSERT_TRUE (test::allFinite (out));
    EXPECT_NEAR (cents (220.0, pitchOver (out, fs, 2.0, 2.5)), 0.0, 10.0);
    EXPECT_NEAR (cents (220.0, pitchOver (out, fs, 2.0, 2.5, 1)), 0.0, 10.0);
}

struct ScaleCase
{
    int key;
    int scale;
    double inputHz;
    int expectedMidi;
    double sampleRate;
};

class PitchCorrectorScales : public ::testing::TestWithParam<ScaleCase>
{
};

// The same voice lands on different notes as the key and scale change: the nearest note of
// the chosen scale, not simply the nearest semitone.
TEST_P (PitchCorrectorScales, VoiceLandsOnTheNearestScaleNote)
{
    const auto c = GetParam();
    const auto out = correctTone (c.inputHz, c.sampleRate, 1.0, {c.key, c.scale, 100.0f, 100.0f});
    ASSERT_TRUE (test::allFinite (out));
    const double expected = noteHz (c.expectedMidi);
    EXPECT_NEAR (cents (expected, pitchOver (out, c.sampleRate, 0.5, 1.0)), 0.0, 12.0);
}

// "KeyD_Scale1_Voice180Hz_48000Hz": the key as a note name, the scale's number, the voice and the rate.
std::string scaleCaseName (const ScaleCase& row)
{
    static const char* const keys[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    return std::string ("Key") + keys[((row.key % 12) + 12) % 12] + "_Scale" + std::to_string (row.scale) + "_Voice" +
           test::hertzName (row.inputHz) + "_" + test::hertzName (row.sampleRate);
}
void PrintTo (const ScaleCase& row, std::ostream* out)
{
    *out << scaleCaseName (row);
}

INSTANTIATE_TEST_SUITE_P (
    KeysAndScales, PitchCorrectorScales,
    ::testing::Values (ScaleCase{0, 0, 180.0, 54, 44100.0},    // chromatic: F#3
                       ScaleCase{0, 1, 180.0, 53, 44100.0},    // C major: F3
                       ScaleCase{2, 1, 180.0, 54, 48000.0},    // D major: F#3
                       ScaleCase{2, 2, 280.0, 62, 44100.0},    // D minor: D4
                       ScaleCase{9, 1, 280.0, 61, 96000.0},    // A major: C#4
                       ScaleCase{4, 7, 180.0, 54, 48000.0},    // any other scale value is minor: E minor F#3
                       ScaleCase{0, 1, 280.0, 62, 22050.0},    // C major: D4
                       ScaleCase{0, 1, 349.0, 65, 44100.0},    // C major: F4 (a three-period lag reads near A#)
                       ScaleCase{0, 0, 225.0, 57, 192000.0}),  // chromatic: A3
    [] (const ::testing::TestParamInfo<ScaleCase>& row) { return scaleCaseName (row.param); });

// The retune speed sets how quickly the pitch arrives: at 100 the voice is on the note within a
// few hops, at 0 it is still well short of it a quarter of a second in.
TEST (PitchCorrector, RetuneSpeedSetsHowFastThePitchSettles)
{
    const double fs = 44100.0;
    const auto fast = correctTone (225.0, fs, 0.3, {0, 0, 100.0f, 100.0f});
    const auto slow = correctTone (225.0, fs, 0.3, {0, 0, 0.0f, 100.0f});

    EXPECT_NEAR (cents (220.0, pitchOver (fast, fs, 0.1, 0.25)), 0.0, 8.0);
    const double slowCents = cents (220.0, pitchOver (slow, fs, 0.1, 0.25)); // 39 cents uncorrected
    EXPECT_GT (slowCents, 15.0);
    EXPECT_LT (slowCents, 36.0);
}

// The correction amount scales the shift in semitones; at 0 the shifter never engages and the
// voice passes bit for bit, at the corrector's delay (the same as at any correction).
TEST (PitchCorrector, CorrectionAmountScalesTheShift)
{
    const double fs = 44100.0;
    const auto tone = test::harmonicTone (225.0, fs, 44100);

    PitchCorrector pc;
    pc.prepare (test::processSpec (fs, 512));
    pc.setCorrectionAmount (0.0f);
    const int latency = pc.getLatencySamples();
    ASSERT_GT (latency, (int)(0.02 * fs));
    const auto none = correct (pc, test::toStereo (tone), 512);
    std::vector<float> delayed ((size_t)latency, 0.0f);
    delayed.insert (delayed.end(), tone.begin(), tone.end() - latency);
    EXPECT_EQ (test::channel (none, 0), delayed);
    EXPECT_EQ (test::channel (none, 1), delayed);

    const auto full = correctTone (225.0, fs, 1.0, {0, 0, 100.0f, 100.0f});
    const auto half = correctTone (225.0, fs, 1.0, {0, 0, 100.0f, 50.0f});
    const double fullShift = cents (225.0, pitchOver (full, fs, 0.5, 1.0));
    EXPECT_NEAR (fullShift, cents (225.0, 220.0), 8.0);
    EXPECT_NEAR (cents (225.0, pitchOver (half, fs, 0.5, 1.0)), 0.5 * fullShift, 5.0);
}

// Once the analysis window holds only noise or silence, no period is found: the period and the
// note hold and the correction keeps aiming where it did.
TEST (PitchCorrector, UnvoicedInputHoldsThePeriodAndTheNote)
{
    const double fs = 44100.0;
    PitchCorrector pc;
    pc.prepare (test::processSpec (fs, 512));
    pc.setRetuneSpeed (100.0f);
    correct (pc, test::toStereo (test::harmonicTone (225.0, fs, 22050)), 512);
    EXPECT_EQ (pc.getCurrentNote(), 9);
    // Let the tone leave the analysis window.
    correct (pc, test::toStereo (test::noise (4096, 0.5f, 3)), 512);
    const float period = pc.getPeriodSamples();
    const float correction = pc.getCorrectionSemitones();
    const int note = pc.getCurrentNote();

    for (const auto& unvoiced : {test::noise (22050, 0.5f, 7), test::dc (22050, 0.0f)})
    {
        correct (pc, test::toStereo (unvoiced), 512);
        EXPECT_EQ (pc.getPeriodSamples(), period);
        EXPECT_EQ (pc.getCurrentNote(), note);
        EXPECT_NEAR (pc.getCorrectionSemitones(), correction, 1.0e-4f);
    }
}

// Only channel 0 is analysed; channel 1 is moved by the same ratio.
TEST (PitchCorrector, BothChannelsFollowTheFirstChannelsCorrection)
{
    const double fs = 44100.0;
    const int n = 44100;
    juce::AudioBuffer<float> in (2, n);
    const auto voice = test::harmonicTone (225.0, fs, n), other = test::harmonicTone (300.0, fs, n);
    in.copyFrom (0, 0, voice.data(), n);
    in.copyFrom (1, 0, other.data(), n);

    PitchCorrector pc;
    pc.prepare (test::processSpec (fs, 512));
    pc.setRetuneSpeed (100.0f);
    const auto out = correct (pc, in, 512);
    const double leftShift = cents (225.0, pitchOver (out, fs, 0.5, 1.0, 0));
    EXPECT_NEAR (cents (220.0, 225.0) + leftShift, 0.0, 8.0);
    EXPECT_NEAR (cents (300.0, pitchOver (out, fs, 0.5, 1.0, 1)), leftShift, 6.0);
}

// Host block sizes, odd or long, change nothing: each analysis runs in steps over the next hop
// and acts from the hop after it wherever the blocks are cut, so the voice ends on the same note,
// with no dropouts, in the same samples.
TEST (PitchCorrector, BlockSizeDoesNotChangeTheResult)
{
    const double fs = 48000.0;
    const Settings setup{3, 1, 60.0f, 100.0f}; // E-flat major: 203 Hz goes to G#3
    const float inputRms = test::rmsDb (test::harmonicTone (203.0, fs, 48000));
    const auto reference = test::channel (correctTone (203.0, fs, 1.0, setup, 1), 0);
    for (int block : {1, 97, 512, 1000, 48000})
    {
        const auto out = correctTone (203.0, fs, 1.0, setup, block);
        EXPECT_EQ (test::channel (out, 0), reference) << "block " << block;
        ASSERT_TRUE (test::allFinite (out));
        EXPECT_NEAR (cents (noteHz (56), pitchOver (out, fs, 0.5, 1.0)), 0.0, 8.0) << "block " << block;
        EXPECT_NEAR (test::rmsDb (test::channel (out, 0), (int)(fs * 0.1)), inputRms, 1.0) << "block " << block;
    }
}

// Switched off, the corrector leaves the signal and its own state alone.
TEST (PitchCorrector, InactiveLeavesSignalAndStateAlone)
{
    PitchCorrector pc;
    pc.prepare (test::processSpec (44100.0, 512));
    pc.setActive (false);
    const auto in = test::toStereo (test::harmonicTone (225.0, 44100.0, 8192));
    const auto out = correct (pc, in, 512);
    EXPECT_EQ (test::channel (out, 0), test::channel (in, 0));
    EXPECT_EQ (pc.getCurrentNote(), -1);
    EXPECT_EQ (pc.getCorrectionSemitones(), 0.0f);
}

// A smoothed period moves at most a quarter per hop: 200 to 400 samples takes four hops.
TEST (PitchCorrector, PeriodJumpIsSmoothedOverFourHops)
{
    const double fs = 44100.0;
    PitchCorrector pc;
    pc.prepare (test::processSpec (fs, 512));
    // 110.25 Hz has a period of exactly 400 samples; the start period is 200.
    const auto tone = test::toStereo (test::harmonicTone (110.25, fs, 512 * 12));
    std::vector<float> periods;
    for (int start = 0; start + 512 <= tone.getNumSamples(); start += 512)
    {
        juce::AudioBuffer<float> block (2, 512);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, tone, ch, start, 512);
        test::process (pc, block);
        periods.push_back (pc.getPeriodSamples());
    }
    // Once the analysis window is full of the tone, the period climbs by quarters.
    auto firstMove = std::find_if (periods.begin(), periods.end(), [] (float p) { return p != 200.0f; });
    ASSERT_NE (firstMove, periods.end());
    const std::vector<float> climb (firstMove, firstMove + 4);
    ASSERT_EQ (climb.size(), 4u);
    EXPECT_FLOAT_EQ (climb[0], 250.0f);
    EXPECT_FLOAT_EQ (climb[1], 312.5f);
    EXPECT_FLOAT_EQ (climb[2], 390.625f);
    EXPECT_FLOAT_EQ (climb[3], 400.0f);
}

struct SnapStep
{
    double cents; // voice pitch relative to A
    int expectedNote;
    float expectedShift;
};

// Between two notes the held note wins until the other is more than 0.15 semitone nearer.
TEST (PitchCorrector, NoteHysteresis)
{
    PitchCorrector pc;
    pc.prepare (test::processSpec (44100.0, 512));
    const SnapStep steps[] = {
        {0.0, 9, 0.0f},    // on A
        {55.0, 9, -0.55f}, // A# only 0.10 nearer: hold A
        {60.0, 10, 0.40f}, // A# 0.20 nearer: move
        {45.0, 10, 0.55f}, // back down, A only 0.10 nearer: hold A#
        {40.0, 9, -0.40f}, // A 0.20 nearer: move back
    };
    for (const auto& s : steps)
    {
        const float shift = pc.snapToScale ((float)(440.0 * std::pow (2.0, s.cents / 1200.0)));
        EXPECT_EQ (pc.getCurrentNote(), s.expectedNote) << s.cents << " cents";
        EXPECT_NEAR (shift, s.expectedShift, 1.0e-3f) << s.cents << " cents";
    }
}

// A held note that is no longer in the chosen scale is dropped, even within the hysteresis.
TEST (PitchCorrector, HeldNoteOutsideANewScaleIsReleased)
{
    PitchCorrector pc;
    pc.prepare (test::processSpec (44100.0, 512));
    const auto fSharp = (float)noteHz (66);
    pc.snapToScale (fSharp);
    EXPECT_EQ (pc.getCurrentNote(), 6);

    pc.setScale (1); // C major has no F#; F and G are equally near and the earlier wins
    EXPECT_NEAR (pc.snapToScale (fSharp), -1.0f, 1.0e-3f);
    EXPECT_EQ (pc.getCurrentNote(), 5);
}

TEST (PitchCorrector, SemitoneOffsetWrapsToTheShorterWay)
{
    EXPECT_FLOAT_EQ (PitchCorrector::semitoneOffset (9.0f, 11.0f), 2.0f);
    EXPECT_FLOAT_EQ (PitchCorrector::semitoneOffset (11.0f, 1.0f), 2.0f);
    EXPECT_FLOAT_EQ (PitchCorrector::semitoneOffset (1.0f, 11.0f), -2.0f);
    EXPECT_FLOAT_EQ (PitchCorrector::semitoneOffset (0.0f, 6.0f), -6.0f);
}

// The lowest voices have periods next to the longest lag, where the correlation is at its
// widest; the period must be read right at every rate.
TEST (PitchCorrector, LowestVoiceIsReadAtEveryRate)
{
    for (double fs : {44100.0, 48000.0, 96000.0, 192000.0})
    {
        PitchCorrector pc;
        pc.prepare (test::processSpec (fs, 512));
        pc.setCorrectionAmount (0.0f);
        auto tone = test::toStereo (test::harmonicTone (70.5, fs, 3 * pc.getLongestLag() + 100));
        test::process (pc, tone);
        EXPECT_NEAR (pc.detectPeriod(), fs / 70.5, 1.0) << fs << " Hz";
    }
}

// The correction meets the voice it was measured on: a tone stepping from A4 +40 cents to A4 -40
// cents at retune speed 100 is, aligned by the reported delay, more than 20 cents off A for at
// most 15 ms around the step, at every rate.
struct StepResponse : ::testing::TestWithParam<double>
{
};

TEST_P (StepResponse, CorrectionArrivesWithTheStep)
{
    const double fs = GetParam();
    const int stepAt = (int)(0.6 * fs), total = (int)(1.0 * fs);
    std::vector<float> tone ((size_t)total);
    double phase = 0.0;
    for (int i = 0; i < total; ++i)
    {
        tone[(size_t)i] = 0.5f * (float)std::sin (phase);
        phase += juce::MathConstants<double>::twoPi * 440.0 * std::pow (2.0, (i < stepAt ? 40.0 : -40.0) / 1200.0) / fs;
    }

    PitchCorrector pc;
    pc.prepare (test::processSpec (fs, 256));
    pc.setScale (0);
    pc.setRetuneSpeed (100.0f);
    const int latency = pc.getLatencySamples();
    const auto out = test::channel (correct (pc, test::toStereo (tone), 256), 0);

    // Period by period from the rising zero crossings, each placed at its period's middle on the
    // input's time line.
    double lastCrossing = -1.0, firstBad = 1.0e9, lastBad = -1.0e9;
    int periods = 0;
    for (int i = stepAt - (int)(0.15 * fs) + latency; i < stepAt + (int)(0.15 * fs) + latency; ++i)
    {
        const float a = out[(size_t)i - 1], b = out[(size_t)i];
        if (!(a < 0.0f && b >= 0.0f))
            continue;
        const double crossing = i - 1 + a / (a - b);
        if (lastCrossing > 0.0)
        {
            const double off = std::abs (cents (440.0, fs / (crossing - lastCrossing)));
            const double at = 0.5 * (crossing + lastCrossing) - latency - stepAt;
            if (off > 20.0)
            {
                firstBad = std::min (firstBad, at);
                lastBad = std::max (lastBad, at);
            }
            ++periods;
        }
        lastCrossing = crossing;
    }
    ASSERT_GT (periods, 100);
    const double badMs = lastBad < firstBad ? 0.0 : (lastBad - firstBad) * 1000.0 / fs;
    EXPECT_LE (badMs, 15.0) << "off A by more than 20 cents from " << firstBad * 1000.0 / fs << " ms to "
                            << lastBad * 1000.0 / fs << " ms after the step";
}

INSTANTIATE_TEST_SUITE_P (Rates, StepResponse, ::testing::Values (44100.0, 48000.0, 96000.0, 192000.0),
                          test::rateRowName);

// The corrected voice keeps its top: a voice 39 cents sharp, with harmonics up to 10 kHz, comes
// out a 220 Hz voice whose harmonics from 6 to 10 kHz keep their level within 1 dB. A linear read
// between the input's samples dulls them by up to 2 dB, by an amount that moves with the fraction
// the ratio steps through.
TEST (PitchCorrector, CorrectedVoiceKeepsItsTop)
{
    const double fs = 44100.0;
    const auto input = test::harmonicTone (225.0, fs, (int)fs, 0.5f, 45);
    PitchCorrector pc;
    pc.prepare (test::processSpec (fs, 512));
    pc.setRetuneSpeed (100.0f);
    const auto out = test::channel (correct (pc, test::toStereo (input), 512), 0);

    const int start = (int)(0.5 * fs), length = (int)(0.5 * fs);
    for (int h = 28; h <= 44; ++h)
        EXPECT_NEAR (test::levelAtDb (out, 220.0 * h, fs, start, length),
                     test::levelAtDb (input, 225.0 * h, fs, start, length), 1.0)
            << "harmonic " << h;
}

// Every note from A2 to E6, 30 cents flat and 30 cents sharp, chromatic at retune speed 100: the
// voice lands on its note. Above about 500 Hz the detector reads several periods at once; that
// still names the note, and must never name a neighbour and push the voice farther off (a voice
// just above the range once read the range's edge as its period and went 25 to 30 cents the
// wrong way). One rate per case, so a slow build can run one.
struct NoteTable : ::testing::TestWithParam<double>
{
};

TEST_P (NoteTable, EveryNoteLandsOrIsLeftAlone)
{
    const double fs = GetParam();
    // The window fills and the period climbs from its start value within about 0.15 s.
    const double seconds = 0.3, settledFrom = 0.18;
    const int start = (int)(fs * settledFrom), length = (int)(fs * seconds) - start;
    for (int midi = 45; midi <= 88; ++midi)
        for (const double detune : {-30.0, 30.0})
        {
            const double target = noteHz (midi), input = target * std::pow (2.0, detune / 1200.0);
            const auto out = correctTone (input, fs, seconds, {0, 0, 100.0f, 100.0f});
            // The narrow search keeps the measurement off the tone's octaves.
            const double heard =
                test::fundamentalHz (test::channel (out, 0), fs, input / 1.5, input * 1.5, start, length);
            const double offTarget = cents (target, heard), moved = cents (input, heard);
            if (std::getenv ("MIVORA_PRINT_NOTE_TABLE") != nullptr)
                std::printf ("%.0f Hz  MIDI %d %+3.0f cents: %+6.1f off the note, moved %+6.1f\n", fs, midi, detune,
                             offTarget, moved);
            EXPECT_TRUE (std::abs (offTarget) <= 10.0 || std::abs (moved) <= 4.0)
                << "MIDI " << midi << (detune < 0.0 ? " flat" : " sharp") << ": " << offTarget
                << " cents off the note, moved " << moved;
        }
}

INSTANTIATE_TEST_SUITE_P (Rates, NoteTable, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& rate) { return std::to_string ((int)rate.param) + "Hz"; });

// The table's notes meet the range's edge only at some rates; here a voice whose period is up to
// three samples shorter than the shortest lag, at each rate, lands on its note.
TEST (PitchCorrector, VoiceJustAboveTheRangeLandsOnItsNote)
{
    for (const double fs : {44100.0, 48000.0, 96000.0})
    {
        PitchCorrector probe;
        probe.prepare (test::processSpec (fs, 512));
        const int shortest = probe.getShortestLag();
        const double seconds = 0.3, settledFrom = 0.18;
        const int start = (int)(fs * settledFrom), length = (int)(fs * seconds) - start;
        for (double shorter = 0.25; shorter <= 3.0; shorter += 0.25)
        {
            const double input = fs / (shortest - shorter);
            const double midi = 12.0 * std::log2 (input / 440.0) + 69.0;
            const int note = (int)std::lround (midi);
            if (std::abs (midi - note) > 0.35) // near half-way either note is right
                continue;
            const auto out = correctTone (input, fs, seconds, {0, 0, 100.0f, 100.0f});
            const double heard =
                test::fundamentalHz (test::channel (out, 0), fs, input / 1.5, input * 1.5, start, length);
            EXPECT_NEAR (cents (noteHz (note), heard), 0.0, 10.0) << fs << " Hz, " << input << " Hz in";
        }
    }
}
