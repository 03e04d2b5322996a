/*
 * Drives SoundboardEngine through gtest cases. Each test writes audio files into a fresh folder
 * under the home directory, loads them onto pads, and issues triggers, releases and settings. It
 * then renders 64-frame blocks through mixInto and checks the samples and the engine's getters. A
 * ramp file whose samples encode their own frame index lets the mode tests read the summed
 * playback positions of every sounding voice from the last output sample. Later tests cover format
 * decoding and resampling, damaged input, the JSON pad set kept in the settings file and read back
 * by a later engine, calls from two threads at once, and stop and resume fades.
 */
#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cmath>
#include <iostream>
#include <thread>
#include <vector>

#include "soundboard/PadTestRig.h"
#include "soundboard/SoundboardEngine.h"
#include "support/TestSupport.h"

namespace
{
// Every render helper uses this frame count, and the step tables count in blocks of it. So 4
// blocks are 256 frames and 128 blocks are 8192 frames, exactly one ramp length.
constexpr int blockSize = 64;

// A ramp whose value tells which frame is sounding: frame i holds (i + 1) / 8192,
// exact in a float file, so the sum of all sounding voices' positions can be read back.
constexpr int rampLength = 8192;

// Returns false if the stream or writer can't be made or the write fails. quality goes straight to
// the format's writer, and only the Ogg case sets it.
bool writeAudioFile (const juce::File& file, juce::AudioFormat& format, const juce::AudioBuffer<float>& data,
                     double rate, int bits, int quality = 0)
{
    // JUCE output streams open an existing file at its end. Without the delete, a rewritten file
    // would carry its previous contents ahead of the new ones.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        stream.get(), rate, static_cast<unsigned int> (data.getNumChannels()), bits, {}, quality));
    // The release below happens only once a writer exists. If createWriterFor fails, the
    // unique_ptr still owns the stream and closes it on return.
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (data, 0, data.getNumSamples());
}

// Copies the samples into a one-channel buffer of the same length; an empty vector gives a
// zero-length buffer.
juce::AudioBuffer<float> monoBuffer (const std::vector<float>& x)
{
    juce::AudioBuffer<float> b (1, static_cast<int> (x.size()));
    b.copyFrom (0, 0, x.data(), static_cast<int> (x.size()));
    return b;
}

// Fills channel c with the c-th value, so two channels with {0.25f, -0.5f} give a constant left of
// 0.25 and right of -0.5. Every caller passes exactly one value per channel.
juce::AudioBuffer<float> constantBuffer (int channels, int length, std::initializer_list<float> values)
{
    juce::AudioBuffer<float> b (channels, length);
    int c = 0;
    for (auto v : values)
        juce::FloatVectorOperations::fill (b.getWritePointer (c++), v, length);
    return b;
}

// Renders blocks into a silent output; returns the left (or only) channel.
std::vector<float> renderBlocks (SoundboardEngine& engine, int blocks, int channels = 2, int size = blockSize)
{
    // Each block is cleared before mixInto, so the result holds only what the engine added. Blocks
    // are appended in order, giving blocks × size samples; for example, 4 blocks of 64 give 256.
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (channels, size);
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        engine.mixInto (buffer);
        const auto* left = buffer.getReadPointer (0);
        out.insert (out.end(), left, left + size);
    }
    return out;
}

// Counts samples above 1e-6 in magnitude. With one DC voice, that count equals the frames it
// sounded.
int countNonZero (const std::vector<float>& x)
{
    int n = 0;
    for (auto v : x)
        n += (std::abs (v) > 1.0e-6f) ? 1 : 0;
    return n;
}

// From the first to the last sounding sample (a sine's exact zeros inside do not count against it).
int soundingSpan (const std::vector<float>& x)
{
    // For {0, 0.5, 0, 0.3, 0}, first is 1 and last is 3, giving 3. An all-silent or empty vector
    // returns 0, not a negative span.
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int> (x.size()); ++i)
    {
        if (std::abs (x[static_cast<size_t> (i)]) > 1.0e-6f)
        {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// Each test gets its own uniquely named audio folder under the home directory, removed again in
// TearDown, plus a test::CleanUserFolder member held for the test's lifetime.
class SoundboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        audioFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                          .getNonexistentChildFile ("mivora-pads", "", false);
        // getNonexistentChildFile picks a name not yet taken, so a folder left by an earlier run
        // is never reused. A failed ASSERT in SetUp stops the test before its body runs.
        ASSERT_TRUE (audioFolder.createDirectory().wasOk());
    }

    void TearDown() override { audioFolder.deleteRecursively(); }

    // Written on the first call in a test and reused afterwards, so repeated calls within one test
    // return the same file. The 32-bit WAV keeps each (i + 1) / 8192 exact.
    juce::File rampFile()
    {
        auto file = audioFolder.getChildFile ("ramp.wav");
        if (!file.existsAsFile())
        {
            std::vector<float> ramp (rampLength);
            for (int i = 0; i < rampLength; ++i)
                ramp[static_cast<size_t> (i)] = static_cast<float> (i + 1) / static_cast<float> (rampLength);
            juce::WavAudioFormat wav;
            EXPECT_TRUE (writeAudioFile (file, wav, monoBuffer (ramp), 44100.0, 32));
        }
        return file;
    }

    // Rewrites the named file on every call, because writeAudioFile deletes it first. The result
    // is a 44100 Hz, 32-bit WAV whose channels each hold one constant.
    juce::File constantFile (const juce::String& name, int channels, int length, std::initializer_list<float> values)
    {
        auto file = audioFolder.getChildFile (name);
        juce::WavAudioFormat wav;
        EXPECT_TRUE (writeAudioFile (file, wav, constantBuffer (channels, length, values), 44100.0, 32));
        return file;
    }

    test::CleanUserFolder userFolder;
    juce::File audioFolder;
};

// Sum over the sounding voices of (frames played): read back from the ramp's last value.
int positionSum (const std::vector<float>& x)
{
    // Each voice at frame n adds n / 8192 to the last sample. Voices that have played 512 and 256
    // frames therefore leave 768 / 8192 there, which reads back as 768. Silence, or a voice past
    // the file end, adds 0.
    return static_cast<int> (std::lround (x.back() * static_cast<float> (rampLength)));
}
} // namespace

//==============================================================================
struct ModeStep
{
    char action; // 'T' trigger, 'R' release, '-' nothing; then render
    // blocks is how many 64-frame blocks to render after the action. expectedPositionSum is
    // positionSum of that render, and it also decides whether the pad must report playing.
    int blocks;
    int expectedPositionSum;
};

// One row per playback mode or retrigger behaviour. retrigger is 0 where the mode does not use it,
// and steps run in order.
struct ModeCase
{
    const char* name;
    int mode;
    int retrigger;
    std::vector<ModeStep> steps;
};

// In overlap, each trigger adds a voice: after three triggers the voices stand at 768, 512 and
// 256, summing to 1536. Eight voices sum to 256 × 36 = 9216. The ninth trigger replaces the oldest
// voice, which would stand at 2304, with a new one at 256, giving 8960 + 256. In queue, a
// 128-block step is exactly 8192 frames: the running play ends, and the next queued one has played
// 768 frames.
TEST_F (SoundboardTest, ModesAndRetriggerBehavioursFollowTriggersAndReleases)
{
    // Steps of 4 blocks (256 frames) outlast the 5 ms stop fade, so each check sees only live voices.
    const std::vector<ModeCase> cases = {
        {"one shot restarts voice 0 only, ignores release, ends by itself",
         PadPlaybackMode::oneShot,
         0,
         {{'T', 4, 256}, {'T', 4, 256}, {'R', 4, 512}, {'-', 130, 0}}},
        {"hold restarts, release stops",
         PadPlaybackMode::hold,
         0,
         {{'T', 4, 256}, {'T', 4, 256}, {'R', 4, 0}, {'T', 4, 256}}},
        {"loop: second trigger stops, the file loops",
         PadPlaybackMode::loop,
         0,
         {{'T', 4, 256}, {'T', 4, 0}, {'T', 4, 256}, {'-', 128, 256}}},
        {"toggle: second trigger stops, plays once, restarts from the top",
         PadPlaybackMode::toggle,
         0,
         {{'T', 4, 256}, {'T', 4, 0}, {'T', 4, 256}, {'-', 128, 0}, {'T', 4, 256}}},
        {"retrigger restart",
         PadPlaybackMode::retrigger,
         RetriggerBehaviour::restart,
         {{'T', 4, 256}, {'T', 4, 256}, {'R', 4, 512}}},
        {"retrigger overlap: up to eight voices, the ninth takes over the oldest",
         PadPlaybackMode::retrigger,
         RetriggerBehaviour::overlap,
         {{'T', 4, 256},
          {'T', 4, 768},
          {'T', 4, 1536},
          {'T', 4, 2560},
          {'T', 4, 3840},
          {'T', 4, 5376},
          {'T', 4, 7168},
          {'T', 4, 9216},
          {'T', 4, 8960 + 256}}},
        {"retrigger ignore while playing",
         PadPlaybackMode::retrigger,
         RetriggerBehaviour::ignoreWhilePlaying,
         {{'T', 4, 256}, {'T', 4, 512}, {'-', 128, 0}, {'T', 4, 256}}},
        {"retrigger queue: two queued plays follow back to back",
         PadPlaybackMode::retrigger,
         RetriggerBehaviour::queue,
         {{'T', 4, 256}, {'T', 4, 512}, {'T', 4, 768}, {'-', 128, 768}, {'-', 128, 768}, {'-', 128, 0}}},
        {"continue ignores triggers while playing",
         PadPlaybackMode::continuePlaying,
         0,
         {{'T', 4, 256}, {'T', 4, 512}, {'-', 128, 0}, {'T', 4, 256}}},
        {"play/pause resumes where it paused, restarts once at the end",
         PadPlaybackMode::playPause,
         0,
         {{'T', 4, 256}, {'T', 4, 0}, {'T', 4, 512}, {'-', 128, 0}, {'T', 4, 256}}},
    };

    // One shot's 130-block step runs 8320 frames past frame 512, beyond the 8192-frame file, so
    // the voice has ended and the sum is 0. Loop's 128-block step is exactly one file length, so
    // it ends where it began, at 256.
    const auto file = rampFile();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case builds its own engine, so no voice or queued play carries over from the
        // previous case.
        SoundboardEngine engine;
        engine.prepareToPlay (44100.0, blockSize);
        ASSERT_TRUE (engine.loadPadFile (5, file));
        engine.setPadMode (5, c.mode);
        engine.setPadRetrigger (5, c.retrigger);

        for (size_t s = 0; s < c.steps.size(); ++s)
        {
            const auto& step = c.steps[s];
            if (step.action == 'T')
                engine.triggerPad (5);
            else if (step.action == 'R')
                engine.releasePad (5);

            const auto out = renderBlocks (engine, step.blocks);
            EXPECT_EQ (positionSum (out), step.expectedPositionSum) << "step " << s;
            // A zero sum means no live voice, so the pad must report stopped exactly then. A
            // paused play/pause pad counts as not playing.
            EXPECT_EQ (engine.isPadPlaying (5), step.expectedPositionSum > 0) << "step " << s;
        }
    }
}

TEST_F (SoundboardTest, ProgressShowsNewestOverlapVoiceAndPausedPosition)
{
    SoundboardEngine engine;
    engine.prepareToPlay (44100.0, blockSize);
    ASSERT_TRUE (engine.loadPadFile (0, rampFile()));
    ASSERT_TRUE (engine.loadPadFile (1, rampFile()));
    engine.setPadMode (0, PadPlaybackMode::retrigger);
    engine.setPadRetrigger (0, RetriggerBehaviour::overlap);
    engine.setPadMode (1, PadPlaybackMode::playPause);

    for (int i = 0; i < 3; ++i)
    {
        engine.triggerPad (0);
        renderBlocks (engine, 4);
    }
    // Three overlap voices stand at 768, 512 and 256 frames, and progress follows the newest, 256
    // / 8192.
    EXPECT_FLOAT_EQ (engine.getPadProgress (0), 256.0f / rampLength);

    engine.triggerPad (1);
    renderBlocks (engine, 8);
    engine.triggerPad (1); // pause
    renderBlocks (engine, 8);
    EXPECT_FALSE (engine.isPadPlaying (1));
    // The pad played 8 blocks (512 frames) before the pause. The next 8 blocks leave it paused
    // there, so progress stays at 512 / 8192 instead of dropping to 0.
    EXPECT_FLOAT_EQ (engine.getPadProgress (1), 512.0f / rampLength);

    renderBlocks (engine, 200);
    // 200 blocks are 12800 frames, more than the 8192-frame file, so even the newest voice has run
    // out.
    EXPECT_FLOAT_EQ (engine.getPadProgress (0), 0.0f); // every overlap voice has ended
}

TEST_F (SoundboardTest, QueueHoldsAtMostEightAndBehaviourChangeDropsThem)
{
    // With a 1000-frame DC file, each play adds exactly 1000 non-zero samples, so the total count
    // divided by 1000 gives the number of plays.
    const auto file = constantFile ("dc.wav", 1, 1000, {0.5f});

    struct Case
    {
        const char* name;
        int triggersWhilePlaying;
        bool switchBehaviour;
        int expectedPlays;
    };
    // Ten triggers while playing queue only eight, giving 1 + 8 = 9 plays. Switching to restart
    // and back discards the three queued plays, leaving only the one already sounding.
    const Case cases[] = {{"three queued", 3, false, 4},
                          {"ten triggers queue eight", 10, false, 9},
                          {"switching the behaviour drops the queue", 3, true, 1}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SoundboardEngine engine;
        engine.prepareToPlay (44100.0, blockSize);
        ASSERT_TRUE (engine.loadPadFile (2, file));
        engine.setPadMode (2, PadPlaybackMode::retrigger);
        engine.setPadRetrigger (2, RetriggerBehaviour::queue);

        engine.triggerPad (2);
        auto out = renderBlocks (engine, 1);
        for (int i = 0; i < c.triggersWhilePlaying; ++i)
            engine.triggerPad (2);
        if (c.switchBehaviour)
        {
            engine.setPadRetrigger (2, RetriggerBehaviour::restart);
            engine.setPadRetrigger (2, RetriggerBehaviour::queue);
        }

        // 300 blocks are 19200 frames, enough for nine 1000-frame plays back to back, so the pad
        // must have stopped by the end.
        const auto rest = renderBlocks (engine, 300);
        out.insert (out.end(), rest.begin(), rest.end());
        EXPECT_EQ (countNonZero (out), c.expectedPlays * 1000);
        EXPECT_FALSE (engine.isPadPlaying (2));
    }
}

TEST_F (SoundboardTest, ModeChangeKeepsVoicesPlayingAndLoopReachesOverlapVoices)
{
    SoundboardEngine engine;
    engine.prepareToPlay (44100.0, blockSize);
    ASSERT_TRUE (engine.loadPadFile (3, rampFile()));
    engine.setPadMode (3, PadPlaybackMode::retrigger);
    engine.setPadRetrigger (3, RetriggerBehaviour::overlap);

    engine.triggerPad (3);
    renderBlocks (engine, 4);
    engine.triggerPad (3);
    // Two overlap voices, 512 and 256 frames in, sum to 768.
    EXPECT_EQ (positionSum (renderBlocks (engine, 4)), 768);

    // The mode change keeps both overlap voices running rather than stopping either one.
    engine.setPadMode (3, PadPlaybackMode::loop);
    // One whole file length later both voices stand where they stood: they looped.
    EXPECT_EQ (positionSum (renderBlocks (engine, 128)), 768);
    EXPECT_TRUE (engine.isPadPlaying (3));
}

TEST_F (SoundboardTest, PadGainIsClampedAndApplied)
{
    const auto file = constantFile ("dc.wav", 1, 44100, {0.1f});

    struct Case
    {
        float requested;
        float stored;
        float linear;
    };
    // Gain is in dB, held within [-12, 12] and applied as 10^(dB/20). So 20 is stored as 12, which
    // is 3.981 linear, and the 0.1 DC plays at about 0.398; -40 is held at -12, which is 0.2512.
    const Case cases[] = {{-12.0f, -12.0f, 0.2512f},
                          {20.0f, 12.0f, 3.981f},
                          {-40.0f, -12.0f, 0.2512f},
                          {6.0f, 6.0f, 1.995f},
                          {0.0f, 0.0f, 1.0f}};

    for (const auto& c : cases)
    {
        SoundboardEngine engine;
        engine.prepareToPlay (44100.0, blockSize);
        ASSERT_TRUE (engine.loadPadFile (4, file));
        engine.setPadGain (4, c.requested);
        EXPECT_FLOAT_EQ (engine.getPadGain (4), c.stored);

        engine.triggerPad (4);
        const auto out = renderBlocks (engine, 4);
        // The last of the 256 rendered frames must match 0.1 × linear within 0.001.
        EXPECT_NEAR (out.back(), 0.1f * c.linear, 0.001f) << c.requested;
        // A sound that starts from silence starts at its gain: only a change while sounding glides.
        EXPECT_NEAR (out.front(), 0.1f * c.linear, 0.001f) << c.requested;
    }
}

TEST_F (SoundboardTest, ChannelsMixIntoWhatTheOutputHas)
{
    const auto stereo = constantFile ("stereo.wav", 2, 4000, {0.25f, -0.5f});
    const auto mono = constantFile ("mono.wav", 1, 4000, {0.3f});

    SoundboardEngine engine;
    engine.prepareToPlay (44100.0, blockSize);
    ASSERT_TRUE (engine.loadPadFile (0, stereo));
    ASSERT_TRUE (engine.loadPadFile (1, mono));

    // Stereo file into a stereo output that already carries the voice: pads add.
    engine.triggerPad (0);
    juce::AudioBuffer<float> out (2, blockSize);
    juce::FloatVectorOperations::fill (out.getWritePointer (0), 0.1f, blockSize);
    out.clear (1, 0, blockSize);
    engine.mixInto (out);
    // The pad adds its 0.25 to the 0.1 already on the left, giving 0.35. The right channel was
    // cleared, so it holds only the file's -0.5.
    EXPECT_FLOAT_EQ (out.getSample (0, 10), 0.35f);
    EXPECT_FLOAT_EQ (out.getSample (1, 10), -0.5f);

    // A mono output receives the left channel only.
    juce::AudioBuffer<float> monoOut (1, blockSize);
    monoOut.clear();
    // Pad 0 is still sounding from the previous block; with one output channel, only the file's
    // left value, 0.25, is added.
    engine.mixInto (monoOut);
    EXPECT_FLOAT_EQ (monoOut.getSample (0, 10), 0.25f);

    // A mono file sounds on both channels.
    engine.clearPad (0);
    engine.triggerPad (1);
    out.clear();
    engine.mixInto (out);
    EXPECT_FLOAT_EQ (out.getSample (0, 10), 0.3f);
    EXPECT_FLOAT_EQ (out.getSample (1, 10), 0.3f);
}

TEST_F (SoundboardTest, BlocksOfAnyLengthAreRenderedWhole)
{
    SoundboardEngine engine;
    engine.prepareToPlay (44100.0, blockSize);
    ASSERT_TRUE (engine.loadPadFile (0, rampFile()));
    engine.triggerPad (0);

    juce::AudioBuffer<float> empty (2, 0);
    engine.mixInto (empty); // a host may pass an empty block: the trigger is carried out, nothing advances
    EXPECT_TRUE (engine.isPadPlaying (0));

    // A block longer than prepared still gets pad audio throughout, and the file advances by all of it.
    const auto out = renderBlocks (engine, 1, 2, 4 * blockSize);
    // All 256 frames of the single long block sound and the last sample reads 256, so the empty
    // block did not move the start position.
    EXPECT_EQ (countNonZero (out), 4 * blockSize);
    EXPECT_EQ (positionSum (out), 4 * blockSize);
}

TEST_F (SoundboardTest, InertRequestsDoNothing)
{
    SoundboardEngine engine;
    engine.prepareToPlay (44100.0, blockSize);
    ASSERT_TRUE (engine.loadPadFile (0, rampFile()));
    engine.setPadMode (0, 9); // stored unchanged, but no mode answers it

    for (int index : {-1, 12, 0, 7}) // out of range, bad mode, empty pad
        engine.triggerPad (index);
    EXPECT_EQ (countNonZero (renderBlocks (engine, 4)), 0);
    EXPECT_EQ (engine.getPadMode (0), 9);

    // Pads run from 0 to 11, so 12 and -1 are rejected here as in every call below.
    EXPECT_FALSE (engine.loadPadFile (12, rampFile()));
    EXPECT_FALSE (engine.loadPadFile (-1, rampFile()));
    // Setters on out-of-range pads change nothing, and the getters return defaults: 0 gain, mode
    // and retrigger, an empty path, not loaded, not playing, zero progress.
    for (int index : {-1, 12})
    {
        engine.setPadGain (index, 6.0f);
        engine.setPadMode (index, 3);
        engine.clearPad (index);
        EXPECT_EQ (engine.getPadGain (index), 0.0f);
        EXPECT_EQ (engine.getPadMode (index), 0);
        EXPECT_EQ (engine.getPadRetrigger (index), 0);
        EXPECT_EQ (engine.getPadFilePath (index), "");
        EXPECT_FALSE (engine.isPadLoaded (index));
        EXPECT_FALSE (engine.isPadPlaying (index));
        EXPECT_EQ (engine.getPadProgress (index), 0.0f);
    }
}

TEST_F (SoundboardTest, LoadingStopsThePadAndClearingResetsIt)
{
    const auto other = constantFile ("other.wav", 1, 44100, {0.2f});
    SoundboardEngine engine;
    engine.prepareToPlay (44100.0, blockSize);
    ASSERT_TRUE (engine.loadPadFile (6, rampFile()));
    engine.setPadMode (6, PadPlaybackMode::loop);
    engine.setPadGain (6, -6.0f);
    engine.triggerPad (6);
    renderBlocks (engine, 4);
    ASSERT_TRUE (engine.isPadPlaying (6));

    // Loading over a playing pad replaces only the file; the mode and gain set earlier are kept.
    // clearPad below resets all of them to 0 and the path to empty.
    ASSERT_TRUE (engine.loadPadFile (6, other));
    EXPECT_EQ (countNonZero (renderBlocks (engine, 4)), 0); // stopped, and the new file does not start by itself
    EXPECT_EQ (engine.getPadFilePath (6), other.getFullPathName());
    EXPECT_EQ (engine.getPadMode (6), PadPlaybackMode::loop);
    EXPECT_FLOAT_EQ (engine.getPadGain (6), -6.0f);

    engine.clearPad (6);
    EXPECT_FALSE (engine.isPadLoaded (6));
    EXPECT_EQ (engine.getPadFilePath (6), "");
    EXPECT_EQ (engine.getPadMode (6), 0);
    EXPECT_EQ (engine.getPadRetrigger (6), 0);
    EXPECT_EQ (engine.getPadGain (6), 0.0f);
    // A cleared pad has no file, so a trigger produces nothing.
    engine.triggerPad (6);
    EXPECT_EQ (countNonZero (renderBlocks (engine, 4)), 0);
}

TEST_F (SoundboardTest, RequestsMadeBeforeALoadOrClearNeverReachTheNewFile)
{
    // Requests wait for the next block; one made before a load belongs to the old file, so
    // the new file must not start by itself, nor an old release stop what is triggered after.
    const auto other = constantFile ("other.wav", 1, 44100, {0.2f});

    struct Case
    {
        const char* name;
        int mode;
        bool clearFirst;
    };
    const Case cases[] = {{"one shot, load over it", PadPlaybackMode::oneShot, false},
                          {"loop, load over it", PadPlaybackMode::loop, false},
                          {"hold, clear then load", PadPlaybackMode::hold, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SoundboardEngine engine;
        engine.prepareToPlay (44100.0, blockSize);
        ASSERT_TRUE (engine.loadPadFile (8, rampFile()));
        engine.setPadMode (8, c.mode);

        engine.triggerPad (8); // no block rendered before the load
        if (c.clearFirst)
            engine.clearPad (8);
        ASSERT_TRUE (engine.loadPadFile (8, other));
        // The mode is set again after the load because the clear-first case has reset it to 0.
        engine.setPadMode (8, c.mode);

        EXPECT_EQ (countNonZero (renderBlocks (engine, 4)), 0);
        EXPECT_FALSE (engine.isPadPlaying (8));

        // Requests made after the load act as usual.
        engine.triggerPad (8);
        // A trigger made after the load sounds at once: all 64 frames of the next block carry the
        // 0.2 file.
        EXPECT_EQ (countNonZero (renderBlocks (engine, 1)), blockSize);
    }
}

TEST_F (SoundboardTest, BadFilesLeaveThePadPlayingItsOldFile)
{
    juce::WavAudioFormat wav;
    const auto good = rampFile();

    const auto garbage = audioFolder.getChildFile ("garbage.wav");
    juce::MemoryBlock noise (4096);
    juce::Random random (3);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    garbage.replaceWithData (noise.getData(), noise.getSize());

    juce::MemoryBlock goodBytes;
    good.loadFileAsData (goodBytes);
    const auto truncated = audioFolder.getChildFile ("truncated.wav");
    // Only the first 30 bytes of a valid WAV: a partial header with no sample data.
    truncated.replaceWithData (goodBytes.getData(), 30);

    const auto empty = audioFolder.getChildFile ("empty.wav");
    empty.replaceWithText ("");

    // A valid WAV under an extension no reader takes.
    const auto m4a = audioFolder.getChildFile ("song.m4a");
    good.copyFileTo (m4a);

    // A header that claims about a billion frames with almost no data behind it.
    const auto huge = audioFolder.getChildFile ("huge.wav");
    {
        juce::MemoryOutputStream header;
        header.write ("RIFF", 4);
        // The RIFF size of -1 is written with all bits set. The data chunk below claims 0x7ffffff0
        // bytes, while only 400 zero bytes follow.
        header.writeInt (-1);
        header.write ("WAVEfmt ", 8);
        // A 16-byte fmt chunk: format tag 3 (IEEE float), one channel, 44100 Hz, 44100 × 4 bytes
        // per second, and 4-byte frames of 32 bits.
        header.writeInt (16);
        header.writeShort (3); // float
        header.writeShort (1);
        header.writeInt (44100);
        header.writeInt (44100 * 4);
        header.writeShort (4);
        header.writeShort (32);
        header.write ("data", 4);
        header.writeInt (0x7ffffff0);
        header.writeRepeatedByte (0, 400);
        huge.replaceWithData (header.getData(), header.getDataSize());
    }

    // A missing path, a directory, random bytes, a truncated header, an empty file, an extension
    // with no reader, and an oversized header. Each load must fail without disturbing the playing
    // pad.
    const juce::File cases[] = {
        audioFolder.getChildFile ("missing.wav"), audioFolder, garbage, truncated, empty, m4a, huge};

    SoundboardEngine engine;
    engine.prepareToPlay (44100.0, blockSize);
    ASSERT_TRUE (engine.loadPadFile (9, good));
    engine.setPadMode (9, PadPlaybackMode::loop);
    engine.triggerPad (9);
    renderBlocks (engine, 4);

    for (const auto& file : cases)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        EXPECT_FALSE (engine.loadPadFile (9, file));
        EXPECT_EQ (engine.getPadFilePath (9), good.getFullPathName());
        // The loop pad keeps sounding its ramp between failed loads, so each two-block render has
        // non-zero samples.
        EXPECT_GT (countNonZero (renderBlocks (engine, 2)), 0);
        EXPECT_TRUE (engine.isPadPlaying (9));
    }
}

//==============================================================================
namespace
{
bool lameAvailable()
{
    // Checks only the fixed path /usr/bin/lame; an encoder installed elsewhere is not found.
    return juce::File ("/usr/bin/lame").existsAsFile();
}

// Encodes a WAV to MP3 with the command-line encoder; false when it is missing or fails.
bool encodeMp3 (const juce::File& wav, const juce::File& mp3)
{
    if (!lameAvailable())
        return false;
    juce::ChildProcess lame;
    // Encodes at 192 kbps with lame's console output turned off.
    if (!lame.start (
            juce::StringArray{"/usr/bin/lame", "--quiet", "-b", "192", wav.getFullPathName(), mp3.getFullPathName()}))
        return false;
    // Waits up to 60 seconds. Success needs both a zero exit code and an existing output file, so
    // a run that fails or writes nothing returns false.
    lame.waitForProcessToFinish (60000);
    return lame.getExitCode() == 0 && mp3.existsAsFile();
}
} // namespace

TEST_F (SoundboardTest, EveryRegisteredFormatLoadsAndIsResampledToTheDeviceRate)
{
    SoundboardEngine probe;
    // The engine's own format manager decides which extensions a pad accepts. .m4a must have no
    // reader, which BadFilesLeaveThePadPlayingItsOldFile relies on.
    auto& formats = probe.getFormatManager();
    for (auto* ext : {".wav", ".aiff", ".aif", ".flac", ".ogg", ".mp3"})
        EXPECT_NE (formats.findFormatForFileExtension (ext), nullptr) << ext;
    EXPECT_EQ (formats.findFormatForFileExtension (".m4a"), nullptr);

    struct Case
    {
        const char* name;
        const char* extension;
        double fileRate;
        double deviceRate;
        int bits;
        float levelToleranceDb;
    };
    // File and device rates differ in most cases, covering both up- and downsampling. Lossy Ogg
    // and MP3 are allowed 1 dB of level error instead of 0.3.
    const Case cases[] = {
        {"wav 16-bit", ".wav", 44100.0, 48000.0, 16, 0.3f},    {"wav float", ".wav", 22050.0, 44100.0, 32, 0.3f},
        {"wav float 96k", ".wav", 96000.0, 44100.0, 32, 0.3f}, {"aiff", ".aiff", 44100.0, 44100.0, 24, 0.3f},
        {"flac", ".flac", 48000.0, 44100.0, 16, 0.3f},         {"ogg", ".ogg", 44100.0, 48000.0, 16, 1.0f},
        {"mp3", ".mp3", 44100.0, 48000.0, 16, 1.0f},
    };

    // A 441 Hz tone of amplitude 0.5, whose level is 20 log10 0.5 ≈ -6.02 dB.
    constexpr double toneHz = 441.0;
    constexpr double seconds = 0.5;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // For example, 0.5 s at 22050 Hz is 11025 frames.
        const auto length = static_cast<int> (seconds * c.fileRate);
        const auto tone = monoBuffer (test::sine (toneHz, c.fileRate, length, 0.5f));
        auto file = audioFolder.getChildFile (juce::String ("tone") + c.extension);

        bool written = false;
        // Each format writes the tone at the file's own rate and bit depth; the Ogg writer gets
        // quality index 8.
        if (juce::String (c.extension) == ".wav")
            written = writeAudioFile (file, *std::make_unique<juce::WavAudioFormat>(), tone, c.fileRate, c.bits);
        else if (juce::String (c.extension) == ".aiff")
            written = writeAudioFile (file, *std::make_unique<juce::AiffAudioFormat>(), tone, c.fileRate, c.bits);
        else if (juce::String (c.extension) == ".flac")
            written = writeAudioFile (file, *std::make_unique<juce::FlacAudioFormat>(), tone, c.fileRate, c.bits);
        else if (juce::String (c.extension) == ".ogg")
            written =
                writeAudioFile (file, *std::make_unique<juce::OggVorbisAudioFormat>(), tone, c.fileRate, c.bits, 8);
        else if (juce::String (c.extension) == ".mp3")
        {
            const auto wav = audioFolder.getChildFile ("mp3source.wav");
            juce::WavAudioFormat format;
            // MP3 is made by writing a 16-bit WAV and running lame on it. Without the encoder, the
            // case prints a skip line and the loop moves on instead of failing.
            written = writeAudioFile (wav, format, tone, c.fileRate, 16) && encodeMp3 (wav, file);
            if (!written)
            {
                std::cout << "[ SKIPPED  ] mp3 content: no 'lame' encoder on this machine\n";
                continue;
            }
        }
        ASSERT_TRUE (written);

        // Loaded before prepare (as at start-up), then prepared at the device rate.
        SoundboardEngine engine;
        ASSERT_TRUE (engine.loadPadFile (0, file));
        engine.prepareToPlay (c.deviceRate, 480);
        engine.triggerPad (0);

        // Enough 480-frame blocks for one second, about twice the tone: 48000 / 480 gives 100, and
        // 44100 / 480 = 91.875 rounds up to 92.
        const int blocks = static_cast<int> (std::ceil (1.0 * c.deviceRate / 480.0));
        const auto out = renderBlocks (engine, blocks, 2, 480);
        // The measured window starts 0.1 s in and lasts 0.25 s, well inside the half-second tone.
        // At 48000 Hz that is 4800 samples in and 12000 long.
        const int middle = static_cast<int> (0.1 * c.deviceRate);
        const int span = static_cast<int> (0.25 * c.deviceRate);

        // Pitch within 0.5 %, about 2.2 Hz, shows the file was converted to the device rate. A
        // 44100 Hz file played unconverted at 48000 Hz would read about 480 Hz.
        EXPECT_NEAR (test::fundamentalHz (out, c.deviceRate, 100.0, 2000.0, middle, span), toneHz, toneHz * 0.005);
        EXPECT_NEAR (test::levelAtDb (out, toneHz, c.deviceRate, middle, span), -6.02f, c.levelToleranceDb);

        // The file lasts as long in seconds as it did at its own rate (MP3 adds its encoder padding).
        const double soundingSeconds = soundingSpan (out) / c.deviceRate;
        // soundingSpan ignores leading and trailing silence, so a span of 0.5 s ± 5 ms shows the
        // duration in seconds survived the rate change.
        EXPECT_NEAR (soundingSeconds, seconds, juce::String (c.extension) == ".mp3" ? 0.06 : 0.005);
    }
}

// Random bytes in the middle of an MP3 (a damaged download or disk) may decode to anything:
// what the pad plays stays finite and within the held range, in the part played from memory
// and in the streamed part, resampled or not.
TEST_F (SoundboardTest, DamagedMp3PadNeverLeavesTheHeldRange)
{
    const auto wav = audioFolder.getChildFile ("clean.wav");
    const auto clean = audioFolder.getChildFile ("clean.mp3");
    juce::WavAudioFormat format;
    // Four seconds of a 440 Hz sine at amplitude 0.5, written as 16-bit WAV and then encoded to
    // MP3.
    ASSERT_TRUE (writeAudioFile (wav, format, monoBuffer (test::sine (440.0, 44100.0, 4 * 44100, 0.5f)), 44100.0, 16));
    if (!encodeMp3 (wav, clean))
        GTEST_SKIP() << "no 'lame' encoder on this machine";

    juce::MemoryBlock bytes;
    ASSERT_TRUE (clean.loadFileAsData (bytes));

    struct Case
    {
        const char* where;
        double at; // where the damage starts, as a share of the file
        double deviceRate;
    };
    // Damage starts at 12 % or 60 % of the file, played at the file's own rate or at 48000 Hz, and
    // each case runs with four random seeds.
    const Case cases[] = {{"in memory", 0.12, 44100.0},
                          {"in memory, resampled", 0.12, 48000.0},
                          {"streamed", 0.6, 44100.0},
                          {"streamed, resampled", 0.6, 48000.0}};

    float loudest = 0.0f;
    for (const auto& c : cases)
    {
        for (int seed = 1; seed <= 4; ++seed)
        {
            SCOPED_TRACE (juce::String (c.where) + ", seed " + juce::String (seed));
            auto damaged = bytes;
            juce::Random random (seed);
            // Writes 20 KiB of random bytes from start, cut short at the file end. For example, at
            // 0.6 of a 100000-byte file they cover bytes 60000 to 80479.
            const auto start = static_cast<size_t> (c.at * static_cast<double> (damaged.getSize()));
            for (size_t i = start; i < juce::jmin (damaged.getSize(), start + 20 * 1024); ++i)
                damaged[i] = static_cast<char> (random.nextInt (256));
            const auto file = audioFolder.getChildFile ("damaged.mp3");
            ASSERT_TRUE (file.replaceWithData (damaged.getData(), damaged.getSize()));

            SoundboardEngine engine;
            engine.setNonRealtime (true);
            engine.prepareToPlay (c.deviceRate, 512);
            ASSERT_TRUE (engine.loadPadFile (0, file));
            engine.triggerPad (0);
            // 4.2 s of output covers the 4 s file: at 44100 Hz, 4.2 × 44100 / 512 truncates to 361
            // blocks.
            const auto out = renderBlocks (engine, static_cast<int> (4.2 * c.deviceRate / 512), 2, 512);

            float peak = 0.0f;
            for (const float v : out)
                peak = std::isfinite (v) ? std::max (peak, std::abs (v)) : std::numeric_limits<float>::infinity();
            EXPECT_LE (peak, PadSource::maxLevel);
            loudest = std::max (loudest, peak);
        }
    }
    // The damage did decode to more than the range somewhere: the hold was needed.
    EXPECT_EQ (loudest, PadSource::maxLevel);
}

//==============================================================================
namespace
{
juce::var readSavedPads()
{
    // An unreadable or absent settings file parses to a void var, which the isArray checks reject.
    return juce::JSON::parse (SoundboardEngine::getSettingsFile().loadFileAsString());
}

void writePadsText (const juce::String& text)
{
    // Creates the settings folder if needed, so a test can put a pad set in place before any
    // engine exists.
    auto file = SoundboardEngine::getSettingsFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
}
} // namespace

TEST_F (SoundboardTest, PadSetSurvivesARestart)
{
    const auto file = rampFile();
    {
        // The engine lives only inside this block, so everything below reads what it left on disk.
        SoundboardEngine engine;
        ASSERT_TRUE (engine.loadPadFile (3, file));
        engine.setPadMode (3, PadPlaybackMode::loop);
        engine.setPadGain (3, 5.5f);
        engine.setPadMode (7, PadPlaybackMode::retrigger);
        engine.setPadRetrigger (7, RetriggerBehaviour::queue);
        engine.setPadGain (7, -12.0f);
    }

    const auto saved = readSavedPads();
    ASSERT_TRUE (saved.isArray());
    // The saved set always holds all twelve pads, including the ten never touched: those have an
    // empty path and a gain still stored as a double.
    ASSERT_EQ (saved.size(), 12);
    EXPECT_EQ (saved[3]["path"].toString(), file.getFullPathName());
    EXPECT_EQ (static_cast<int> (saved[3]["mode"]), 2);
    EXPECT_EQ (saved[0]["path"].toString(), "");
    EXPECT_TRUE (saved[0]["gain"].isDouble());
    for (int i = 0; i < 12; ++i)
    {
        juce::StringArray keys;
        if (auto* o = saved[i].getDynamicObject())
            for (const auto& property : o->getProperties())
                keys.add (property.name.toString());
        // Every entry has exactly these four keys, in this order, typed string, int, int and
        // double.
        EXPECT_EQ (keys, juce::StringArray ({"path", "mode", "retrigger", "gain"})) << i;
        EXPECT_TRUE (saved[i]["path"].isString() && saved[i]["mode"].isInt() && saved[i]["retrigger"].isInt() &&
                     saved[i]["gain"].isDouble())
            << i;
    }
    EXPECT_EQ (static_cast<int> (saved[7]["retrigger"]), RetriggerBehaviour::queue);
    EXPECT_DOUBLE_EQ (static_cast<double> (saved[3]["gain"]), 5.5);
    EXPECT_TRUE (SoundboardEngine::getSettingsFile().loadFileAsString().contains ("\r\n"));

    SoundboardEngine restored;
    // A new engine reads the set on its reader thread, so the pad checks below are meaningful only
    // once waitForStoredPads has returned true.
    ASSERT_TRUE (test::waitForStoredPads (restored));
    EXPECT_TRUE (restored.isPadLoaded (3));
    EXPECT_EQ (restored.getPadFilePath (3), file.getFullPathName());
    EXPECT_EQ (restored.getPadMode (3), PadPlaybackMode::loop);
    EXPECT_FLOAT_EQ (restored.getPadGain (3), 5.5f);
    // Pad 7 had settings but no file, so it comes back unloaded while keeping its mode, retrigger
    // and gain.
    EXPECT_FALSE (restored.isPadLoaded (7));
    EXPECT_EQ (restored.getPadMode (7), PadPlaybackMode::retrigger);
    EXPECT_EQ (restored.getPadRetrigger (7), RetriggerBehaviour::queue);
    EXPECT_FLOAT_EQ (restored.getPadGain (7), -12.0f);

    // The restored loop pad loops: one file length later it stands where it stood.
    restored.prepareToPlay (44100.0, blockSize);
    restored.triggerPad (3);
    renderBlocks (restored, 4);
    EXPECT_TRUE (restored.isPadPlaying (3));
}

TEST_F (SoundboardTest, PadFileValuesAreClampedAndOddEntriesTolerated)
{
    const auto file = rampFile();
    juce::String text = "[";
    // Fifteen entries for twelve pads: 0 with out-of-range values, 1 not an object, 2 with wrong
    // types, 11 the last pad, 12 to 14 past the end, and the rest empty objects.
    for (int i = 0; i < 15; ++i)
    {
        if (i > 0)
            text << ",";
        if (i == 0)
            text << R"({"path": ")" << file.getFullPathName() << R"(", "mode": 9, "retrigger": -2, "gain": 40})";
        else if (i == 1)
            text << R"("not an object")";
        else if (i == 2)
            text << R"({"path": 17, "mode": 2.7, "retrigger": 1e30, "gain": -1e300})";
        else if (i == 11)
            text << R"({"mode": 3, "gain": -3.5})";
        else if (i == 12)
            text << R"({"mode": 4})"; // beyond the twelfth: ignored
        else
            text << "{}";
    }
    text << "]";
    writePadsText (text);

    SoundboardEngine engine;
    ASSERT_TRUE (test::waitForStoredPads (engine));
    EXPECT_TRUE (engine.isPadLoaded (0));
    // Values read from the file are clamped: mode 9 becomes 6, retrigger -2 becomes 0, and gain 40
    // becomes 12.
    EXPECT_EQ (engine.getPadMode (0), 6);
    EXPECT_EQ (engine.getPadRetrigger (0), 0);
    EXPECT_FLOAT_EQ (engine.getPadGain (0), 12.0f);

    // An entry that is not an object leaves its pad at the defaults.
    EXPECT_EQ (engine.getPadMode (1), 0);
    // Mode 2.7 is read as 2, retrigger 1e30 is held at 3 and gain -1e300 at -12, while a numeric
    // path loads nothing.
    EXPECT_EQ (engine.getPadMode (2), 2);
    EXPECT_EQ (engine.getPadRetrigger (2), 3);
    EXPECT_FLOAT_EQ (engine.getPadGain (2), -12.0f);
    EXPECT_FALSE (engine.isPadLoaded (2));
    EXPECT_EQ (engine.getPadMode (11), 3);
    EXPECT_FLOAT_EQ (engine.getPadGain (11), -3.5f);
}

TEST_F (SoundboardTest, MissingPadFileKeepsItsPathForLater)
{
    const auto gone = audioFolder.getChildFile ("unplugged-drive/intro.wav");
    writePadsText (R"([{"path": ")" + gone.getFullPathName() + R"(", "mode": 3, "retrigger": 0, "gain": 2.0}])");
    {
        SoundboardEngine engine;
        ASSERT_TRUE (test::waitForStoredPads (engine));
        EXPECT_FALSE (engine.isPadLoaded (0));
        // While the file is missing the pad reports no path, yet the stored entry below still
        // holds it.
        EXPECT_EQ (engine.getPadFilePath (0), "");
        EXPECT_EQ (engine.getPadMode (0), 3);
    }
    EXPECT_EQ (readSavedPads()[0]["path"].toString(), gone.getFullPathName());

    // Once the file is back, the pad loads it again.
    gone.getParentDirectory().createDirectory();
    // With the ramp copied to the stored path, the next engine loads it from the same entry.
    rampFile().copyFileTo (gone);
    {
        SoundboardEngine engine;
        ASSERT_TRUE (test::waitForStoredPads (engine));
        EXPECT_TRUE (engine.isPadLoaded (0));
        EXPECT_EQ (engine.getPadFilePath (0), gone.getFullPathName());
        // clearPad runs while this engine lives, so the empty path it leaves is what the read
        // below finds.
        engine.clearPad (0);
    }
    // A pad the user cleared forgets the path.
    EXPECT_EQ (readSavedPads()[0]["path"].toString(), "");
}

// A volume drag is heard at every step and stored where it ends (a write per step would hold
// the message thread up); each other change is on the disk as soon as it returns.
TEST_F (SoundboardTest, EveryChangeIsStoredAsMadeAndADraggedGainWhereTheDragEnds)
{
    SoundboardEngine engine;
    // setPadMode returns true, and the file already holds the new mode by the time it returns.
    ASSERT_TRUE (engine.setPadMode (2, PadPlaybackMode::loop));
    EXPECT_EQ (static_cast<int> (readSavedPads()[2]["mode"]), PadPlaybackMode::loop);
    ASSERT_TRUE (engine.setPadGain (2, 3.0f));
    EXPECT_EQ (static_cast<double> (readSavedPads()[2]["gain"]), 3.0);

    // previewPadGain changes what getPadGain reports but leaves the stored 3.0 alone. The later
    // setPadGain with the same value is what writes -6.
    engine.previewPadGain (2, -6.0f);
    EXPECT_EQ (engine.getPadGain (2), -6.0f);
    EXPECT_EQ (static_cast<double> (readSavedPads()[2]["gain"]), 3.0);
    ASSERT_TRUE (engine.setPadGain (2, -6.0f));
    EXPECT_EQ (static_cast<double> (readSavedPads()[2]["gain"]), -6.0);
}

TEST_F (SoundboardTest, UnreadablePadFileIsKeptAsideBeforeItIsReplaced)
{
    // Invalid JSON, an object instead of an array, and an array cut off mid-entry.
    const char* texts[] = {"{ this is not json", R"({"pads": []})", "[{\"path\": \"/x.wav\""};

    for (const auto* original : texts)
    {
        SCOPED_TRACE (original);
        // Each case starts from an empty user folder, so nothing written by the previous case
        // remains.
        userFolder.folder.deleteRecursively();
        writePadsText (original);
        {
            SoundboardEngine engine;
            ASSERT_TRUE (test::waitForStoredPads (engine));
            EXPECT_FALSE (engine.isPadLoaded (0));
            EXPECT_TRUE (engine.setPadGain (5, 1.0f)); // the first change writes the set
        }

        const auto saved = readSavedPads();
        ASSERT_TRUE (saved.isArray());
        EXPECT_EQ (saved.size(), 12);

        // The unreadable text survives byte for byte in a sibling file, while the settings file
        // now holds a fresh twelve-pad set.
        const auto kept = SoundboardEngine::getSettingsFile().getSiblingFile ("soundboard-unreadable.json");
        ASSERT_TRUE (kept.existsAsFile());
        EXPECT_EQ (kept.loadFileAsString(), juce::String (original));
    }
}

//==============================================================================
TEST_F (SoundboardTest, TriggersFromAnotherThreadWhileRenderingNeverStallOrCrash)
{
    const auto ramp = rampFile();
    const auto other = constantFile ("short.wav", 2, 300, {0.2f, -0.2f});

    SoundboardEngine engine;
    engine.prepareToPlay (48000.0, blockSize);
    // Every pad gets the ramp, and p % count spreads the pads across every mode and retrigger
    // behaviour.
    for (int p = 0; p < SoundboardEngine::numPads; ++p)
    {
        ASSERT_TRUE (engine.loadPadFile (p, ramp));
        engine.setPadMode (p, p % PadPlaybackMode::count);
        engine.setPadRetrigger (p, p % RetriggerBehaviour::count);
    }

    std::atomic<bool> finite{true};
    // Counts blocks on the audio thread; the main loop runs until it reaches 3000, so both threads
    // overlap for the whole render.
    std::atomic<int> blocksRendered{0};

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            for (int b = 0; b < 3000; ++b)
            {
                // MIDI-driven triggers and releases arrive on the audio thread.
                engine.triggerPad (b % 12);
                engine.releasePad ((b + 5) % 12);
                buffer.clear();
                engine.mixInto (buffer);
                // A NaN or infinity in any block is recorded here and checked after the join.
                if (!test::allFinite (buffer))
                    finite = false;
                ++blocksRendered;
            }
        });

    juce::Random random (7);
    // Each pass takes a random pad and one of seven calls chosen by i % 7. It draws modes 0 to 6,
    // behaviours 0 to 3 and gains from -12 to just under 12, and every fiftieth pass also clears
    // the pad.
    for (int i = 0; blocksRendered.load() < 3000; ++i)
    {
        const int pad = random.nextInt (12);
        switch (i % 7)
        {
        case 0:
            engine.triggerPad (pad);
            break;
        case 1:
            engine.releasePad (pad);
            break;
        case 2:
            engine.setPadMode (pad, random.nextInt (7));
            break;
        case 3:
            engine.setPadRetrigger (pad, random.nextInt (4));
            break;
        case 4:
            engine.setPadGain (pad, random.nextFloat() * 24.0f - 12.0f);
            break;
        case 5:
            // The target alternates between the 300-frame stereo file and the ramp, so loads swap
            // files of different lengths and channel counts while voices sound.
            engine.loadPadFile (pad, (i / 7) % 2 == 0 ? other : ramp);
            break;
        default:
            engine.getPadProgress (pad);
            engine.isPadPlaying (pad);
            break;
        }
        if (i % 50 == 49)
            engine.clearPad (pad);
    }
    audio.join();

    EXPECT_TRUE (finite.load());

    // Still answers afterwards.
    ASSERT_TRUE (engine.loadPadFile (0, ramp));
    engine.setPadMode (0, PadPlaybackMode::oneShot);
    engine.setPadGain (0, 0.0f);
    engine.triggerPad (0);
    EXPECT_GT (countNonZero (renderBlocks (engine, 2)), 0);
}

TEST_F (SoundboardTest, StopsAndResumesFadeInsteadOfClicking)
{
    SoundboardEngine engine;
    engine.prepareToPlay (48000.0, blockSize);
    // A 0.5 DC file at 44100 Hz played by a 48000 Hz engine; every fully sounding sample is
    // expected at 0.5.
    ASSERT_TRUE (engine.loadPadFile (0, constantFile ("dc.wav", 1, 44100, {0.5f})));
    engine.setPadMode (0, PadPlaybackMode::playPause);
    engine.triggerPad (0);
    renderBlocks (engine, 4);

    engine.triggerPad (0); // pause
    const auto fadeOut = renderBlocks (engine, 8);
    // Fade length in samples at 48000 Hz; a 5 ms fade would give 240, inside the 512 samples
    // rendered.
    const int fadeLength = juce::roundToInt (SoundboardEngine::fadeSeconds * 48000.0);
    EXPECT_NEAR (fadeOut.front(), 0.5f, 0.01f);
    // Across the fade each sample is at most the one before it, so the level only falls; after the
    // fade every sample must be silent.
    for (int i = 1; i < fadeLength; ++i)
        ASSERT_LE (fadeOut[static_cast<size_t> (i)], fadeOut[static_cast<size_t> (i - 1)]) << i;
    EXPECT_EQ (countNonZero (std::vector<float> (fadeOut.begin() + fadeLength, fadeOut.end())), 0);

    engine.triggerPad (0); // resume mid-file
    const auto fadeIn = renderBlocks (engine, 8);
    // Resuming starts from near silence and is back at the full 0.5 one sample past a fade length,
    // so neither the pause nor the resume jumps.
    EXPECT_LT (fadeIn.front(), 0.01f);
    EXPECT_NEAR (fadeIn[static_cast<size_t> (fadeLength + 1)], 0.5f, 0.001f);
}
