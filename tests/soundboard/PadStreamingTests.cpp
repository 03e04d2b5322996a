#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "soundboard/HostilePadFiles.h"
#include "soundboard/PadTestRig.h"
#include "soundboard/SoundboardEngine.h"
#include "support/TestSupport.h"

namespace
{
// Two tones per channel, so a wrong frame, a step at a buffer's edge or a resampling error shows.
float fileSignal (int channel, double seconds)
{
    const double twoPi = juce::MathConstants<double>::twoPi;
    return channel == 0 ? static_cast<float> (0.5 * std::sin (twoPi * 441.0 * seconds) +
                                              0.2 * std::sin (twoPi * 1500.0 * seconds))
                        : static_cast<float> (0.4 * std::sin (twoPi * 700.0 * seconds + 1.0) -
                                              0.3 * std::sin (twoPi * 2000.0 * seconds));
}

// A stereo float WAV holding fileSignal for the whole length.
juce::File writeToneFile (const juce::File& file, double rate, double seconds)
{
    const auto frames = static_cast<int> (seconds * rate);
    juce::AudioBuffer<float> data (2, frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            data.setSample (c, i, fileSignal (c, i / rate));

    test::writeWav (file, data, rate, 32);
    return file;
}

// A 16-bit stereo WAV of the given length that takes no room on disk: a real header, then a
// hole the file system reads as silence.
juce::File writeSparseWav (const juce::File& file, double rate, double seconds)
{
    const auto frames = static_cast<juce::int64> (seconds * rate);
    const auto dataBytes = frames * 4;
    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    header.writeInt (static_cast<int> (36 + dataBytes));
    header.write ("WAVEfmt ", 8);
    header.writeInt (16);
    header.writeShort (1); // integer PCM
    header.writeShort (2);
    header.writeInt (static_cast<int> (rate));
    header.writeInt (static_cast<int> (rate) * 4);
    header.writeShort (4);
    header.writeShort (16);
    header.write ("data", 4);
    header.writeInt (static_cast<int> (dataBytes));
    file.replaceWithData (header.getData(), header.getDataSize());
    std::filesystem::resize_file (file.getFullPathName().toStdString(),
                                  static_cast<std::uintmax_t> (header.getDataSize()) +
                                      static_cast<std::uintmax_t> (dataBytes));
    return file;
}

// Renders blocks into a silent stereo output; returns both channels.
std::array<std::vector<float>, 2> render (SoundboardEngine& engine, int samples, int blockSize,
                                          const std::function<void()>& betweenBlocks = {})
{
    std::array<std::vector<float>, 2> out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int done = 0; done < samples; done += blockSize)
    {
        if (betweenBlocks)
            betweenBlocks();
        buffer.clear();
        engine.mixInto (buffer);
        for (int c = 0; c < 2; ++c)
            out[static_cast<size_t> (c)].insert (out[static_cast<size_t> (c)].end(), buffer.getReadPointer (c),
                                                 buffer.getReadPointer (c) + blockSize);
    }
    return out;
}

class PadStreamingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                     .getNonexistentChildFile ("mivora-streams", "", false);
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }

    void TearDown() override { folder.deleteRecursively(); }

    test::CleanUserFolder userFolder;
    juce::File folder;
};
} // namespace

//==============================================================================
// Five seconds: past the head in memory, through many fills of the read-ahead, and around a loop.
TEST_F (PadStreamingTest, LongFilePlaysItsSamplesThroughTheStreamAndResampledWhenRatesDiffer)
{
    constexpr double fileRate = 44100.0;
    constexpr double fileSeconds = 5.0;
    const auto file = writeToneFile (folder.getChildFile ("long.wav"), fileRate, fileSeconds);
    const auto fileFrames = static_cast<int> (fileRate * fileSeconds);

    struct Case
    {
        double deviceRate;
        int blockSize;
        float tolerance; // largest difference from the file's own signal at the device's sample times
    };
    const Case cases[] = {{44100.0, 512, 0.0f},
                          {44100.0, 37, 0.0f},
                          {48000.0, 480, 2.0e-5f},
                          {96000.0, 64, 2.0e-5f},
                          {32000.0, 256, 2.0e-5f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.deviceRate);
        SCOPED_TRACE (c.blockSize);
        SoundboardEngine engine;
        engine.setNonRealtime (true); // as an offline render: each block may wait for the disk
        engine.prepareToPlay (c.deviceRate, c.blockSize);
        ASSERT_TRUE (engine.loadPadFile (0, file));
        engine.setPadMode (0, PadPlaybackMode::loop);
        engine.triggerPad (0);

        // One and a half passes: the second starts from memory again and streams again.
        const double ratio = fileRate / c.deviceRate;
        const auto passSamples = static_cast<int> (std::ceil (fileFrames / ratio));
        const auto out = render (engine, passSamples + passSamples / 2, c.blockSize);

        float worst = 0.0f;
        int worstAt = -1;
        for (int k = 0; k < static_cast<int> (out[0].size()); ++k)
        {
            const int inPass = k % passSamples;
            const double fileFrame = inPass * ratio;
            // The file starts and stops abruptly: the band-limited filter rings over its reach there.
            if (c.tolerance > 0.0f && (fileFrame < 400.0 || fileFrame > fileFrames - 400.0))
                continue;
            for (int ch = 0; ch < 2; ++ch)
            {
                // At the file's own rate, the very same float samples as written.
                const float expected =
                    c.tolerance > 0.0f ? fileSignal (ch, fileFrame / fileRate)
                                       : static_cast<float> (fileSignal (ch, static_cast<int> (fileFrame) / fileRate));
                const float error = std::abs (out[static_cast<size_t> (ch)][static_cast<size_t> (k)] - expected);
                if (error > worst)
                {
                    worst = error;
                    worstAt = k;
                }
            }
        }
        EXPECT_LE (worst, c.tolerance) << "at output sample " << worstAt;
        EXPECT_EQ (engine.getStarvedSamples(), 0);
        EXPECT_TRUE (engine.isPadPlaying (0));
    }
}

// A pause keeps the stream where the voice stopped (its fade-out is read without using the frames
// up), so the resume carries on from the very next frame; a restart fades out what the stream held
// while the new sound starts from memory.
TEST_F (PadStreamingTest, PauseResumeAndRestartInTheStreamedPart)
{
    constexpr double rate = 44100.0;
    constexpr int frames = 3 * 44100;
    const auto file = folder.getChildFile ("ramp.wav");
    std::vector<float> ramp (static_cast<size_t> (frames));
    {
        juce::AudioBuffer<float> data (1, frames);
        for (int i = 0; i < frames; ++i)
            ramp[static_cast<size_t> (i)] = data.getWritePointer (0)[i] = static_cast<float> (i + 1) / frames;
        ASSERT_TRUE (test::writeWav (file, data, rate, 32));
    }

    constexpr int block = 441;
    constexpr int pausedAt = 150 * block; // 1.5 s: well inside the streamed part
    const int fade = juce::roundToInt (SoundboardEngine::fadeSeconds * rate);

    for (const bool pause : {true, false})
    {
        SCOPED_TRACE (pause ? "play/pause" : "retrigger restart");
        SoundboardEngine engine;
        engine.setNonRealtime (true);
        engine.prepareToPlay (rate, block);
        ASSERT_TRUE (engine.loadPadFile (0, file));
        engine.setPadMode (0, pause ? PadPlaybackMode::playPause : PadPlaybackMode::retrigger);
        engine.setPadRetrigger (0, RetriggerBehaviour::restart);
        engine.triggerPad (0);
        render (engine, pausedAt, block);

        engine.triggerPad (0);
        const auto after = render (engine, 20 * block, block)[0];
        for (int j = 0; j < fade; ++j)
        {
            const float tail = ramp[static_cast<size_t> (pausedAt + j)] * static_cast<float> (fade - j) / fade;
            ASSERT_NEAR (after[static_cast<size_t> (j)], tail + (pause ? 0.0f : ramp[static_cast<size_t> (j)]), 1.0e-5f)
                << j;
        }
        if (!pause)
        {
            for (int j = fade; j < 20 * block; ++j)
                ASSERT_EQ (after[static_cast<size_t> (j)], ramp[static_cast<size_t> (j)]) << j;
            continue;
        }

        EXPECT_EQ (std::count (after.begin() + fade, after.end(), 0.0f), 20 * block - fade);
        engine.triggerPad (0); // resume
        const auto resumed = render (engine, 20 * block, block)[0];
        for (int j = fade + 1; j < 20 * block; ++j)
            ASSERT_EQ (resumed[static_cast<size_t> (j)], ramp[static_cast<size_t> (pausedAt + j)]) << j;
    }
}

// The compressed readers are read on past the head from where it ended, a piece at a time.
TEST_F (PadStreamingTest, CompressedFilesStreamPastTheirHead)
{
    struct Case
    {
        const char* name;
        std::function<juce::AudioFormat*()> format;
        int bits;
        int quality;
        float levelToleranceDb;
    };
    const Case cases[] = {{"pad.flac", [] { return new juce::FlacAudioFormat(); }, 24, 0, 0.1f},
                          {"pad.ogg", [] { return new juce::OggVorbisAudioFormat(); }, 16, 8, 1.0f}};

    constexpr double rate = 44100.0;
    const auto tone = test::sine (441.0, rate, static_cast<int> (4.0 * rate), 0.5f);
    juce::AudioBuffer<float> data (1, static_cast<int> (tone.size()));
    data.copyFrom (0, 0, tone.data(), data.getNumSamples());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        std::unique_ptr<juce::AudioFormat> format (c.format());
        {
            auto stream = file.createOutputStream();
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format->createWriterFor (stream.get(), rate, 1, c.bits, {}, c.quality));
            ASSERT_NE (writer, nullptr);
            stream.release();
            writer->writeFromAudioSampleBuffer (data, 0, data.getNumSamples());
        }

        SoundboardEngine engine;
        engine.setNonRealtime (true);
        engine.prepareToPlay (rate, 512);
        ASSERT_TRUE (engine.loadPadFile (0, file));
        engine.triggerPad (0);
        const auto out = render (engine, static_cast<int> (3.5 * rate), 512)[0];

        // Two seconds from well past the head: the same tone at the same level.
        const int from = static_cast<int> (1.2 * rate), span = static_cast<int> (2.0 * rate);
        EXPECT_NEAR (test::fundamentalHz (out, rate, 100.0, 2000.0, from, span), 441.0, 441.0 * 0.005);
        EXPECT_NEAR (test::levelAtDb (out, 441.0, rate, from, span), -6.02f, c.levelToleranceDb);
        // Where the head ends: no gap, no step (the tone moves at most 0.031 from one sample to the next).
        const int headEnd = static_cast<int> (rate);
        EXPECT_NEAR (test::rmsDb (out, headEnd - 2205, 4410), -9.03f, 0.5f);
        float largestStep = 0.0f;
        for (int i = headEnd - 2205; i < headEnd + 2205; ++i)
            largestStep =
                std::max (largestStep, std::abs (out[static_cast<size_t> (i)] - out[static_cast<size_t> (i - 1)]));
        EXPECT_LT (largestStep, 0.04f);
        EXPECT_EQ (engine.getStarvedSamples(), 0);
    }
}

TEST_F (PadStreamingTest, PadMemoryStaysTheSameWhateverTheFileLength)
{
    const auto shortFile = writeSparseWav (folder.getChildFile ("ten-seconds.wav"), 44100.0, 10.0);
    const auto longFile = writeSparseWav (folder.getChildFile ("five-minutes.wav"), 44100.0, 300.0);

    SoundboardEngine engine;
    engine.prepareToPlay (48000.0, 512);
    const auto empty = engine.getMemoryBytes();

    ASSERT_TRUE (engine.loadPadFile (0, shortFile));
    const auto onePad = engine.getMemoryBytes() - empty;
    ASSERT_TRUE (engine.loadPadFile (0, longFile));
    EXPECT_EQ (engine.getMemoryBytes() - empty, onePad);

    for (int pad = 1; pad < SoundboardEngine::numPads; ++pad)
        ASSERT_TRUE (engine.loadPadFile (pad, longFile));
    // Decoded whole as floats, twelve five-minute stereo files would take 1.2 GB.
    EXPECT_EQ (engine.getMemoryBytes() - empty, SoundboardEngine::numPads * onePad);
    EXPECT_LT (onePad, 4u << 20);

    // A long pad still starts at once and plays on.
    engine.setNonRealtime (true);
    engine.triggerPad (11);
    render (engine, 48000 * 3, 512);
    EXPECT_TRUE (engine.isPadPlaying (11));
    EXPECT_NEAR (engine.getPadProgress (11), 3.0f / 300.0f, 0.001f);
    EXPECT_EQ (engine.getStarvedSamples(), 0);
}

TEST_F (PadStreamingTest, StarvedStreamPlaysSilenceCountsItAndCatchesUp)
{
    // Steady 0.5 for three seconds: any sample of it that sounds is easy to tell from silence.
    const auto file = folder.getChildFile ("steady.wav");
    {
        juce::AudioBuffer<float> data (1, 3 * 44100);
        juce::FloatVectorOperations::fill (data.getWritePointer (0), 0.5f, data.getNumSamples());
        ASSERT_TRUE (test::writeWav (file, data, 44100.0, 32));
    }

    // A reader thread that has not started yet: nothing past the head arrives.
    juce::TimeSliceThread reader ("stalled pad reader");
    SoundboardEngine engine (&reader);
    engine.prepareToPlay (44100.0, 441);
    ASSERT_TRUE (engine.loadPadFile (0, file));
    engine.triggerPad (0);

    const auto head = render (engine, 44100, 441)[0];
    EXPECT_EQ (std::count (head.begin(), head.end(), 0.5f), 44100); // the head is in memory
    EXPECT_EQ (engine.getStarvedSamples(), 0);

    const auto starved = render (engine, 22050, 441)[0];
    EXPECT_EQ (std::count (starved.begin(), starved.end(), 0.0f), 22050);
    EXPECT_EQ (engine.getStarvedSamples(), 22050);
    EXPECT_TRUE (engine.isPadPlaying (0)); // time went on
    EXPECT_NEAR (engine.getPadProgress (0), 0.5f, 0.001f);

    // Once the reader runs, the voice is served from where it stands by then.
    reader.startThread();
    bool heard = false;
    for (int block = 0; block < 200 && !heard; ++block)
    {
        juce::Thread::sleep (2);
        const auto out = render (engine, 441, 441)[0];
        heard = out.back() == 0.5f;
    }
    EXPECT_TRUE (heard);
    EXPECT_TRUE (engine.isPadPlaying (0));
    reader.stopThread (1000);
}

TEST_F (PadStreamingTest, StoredPadsOpenAfterConstructionAndALoadInTheMeantimeWins)
{
    const auto stored = writeToneFile (folder.getChildFile ("held-stored.wav"), 44100.0, 2.0);
    const auto chosen = writeToneFile (folder.getChildFile ("chosen.wav"), 48000.0, 2.0);
    {
        SoundboardEngine engine;
        ASSERT_TRUE (engine.loadPadFile (0, stored));
        ASSERT_TRUE (engine.loadPadFile (1, stored));
        engine.setPadMode (1, PadPlaybackMode::loop);
    }

    // The stored files' opens are held until let go.
    auto held = std::make_shared<test::HeldOpens>();
    {
        SoundboardEngine engine (nullptr, test::formatsHolding (held));
        // Built without opening a file: the settings are there, the audio is not yet.
        EXPECT_TRUE (engine.isLoadingPadSet());
        EXPECT_FALSE (engine.isPadLoaded (0));
        EXPECT_EQ (engine.getPadMode (1), PadPlaybackMode::loop);
        // Answers while loading, without waiting for the file being opened.
        ASSERT_TRUE (test::waitFor ([&] { return held->waiting.load() == 1; }));
        engine.getMemoryBytes();

        ASSERT_TRUE (engine.loadPadFile (1, chosen));
        held->letGo.signal();
        EXPECT_TRUE (test::waitForStoredPads (engine));
        EXPECT_TRUE (engine.isPadLoaded (0));
        EXPECT_EQ (engine.getPadFilePath (0), stored.getFullPathName());
        EXPECT_EQ (engine.getPadFilePath (1), chosen.getFullPathName());
    }

    // Both written back as they ended.
    const auto saved = juce::JSON::parse (SoundboardEngine::getSettingsFile().loadFileAsString());
    EXPECT_EQ (saved[0]["path"].toString(), stored.getFullPathName());
    EXPECT_EQ (saved[1]["path"].toString(), chosen.getFullPathName());
}

// The soundboard's threads at once: stored pads opening on the loading thread, the reader
// filling the streams, loads and clears on this thread, an audio thread playing between prepares at
// changing rates, and engines going while all of it runs. Nothing may wait on another in a
// circle, and what plays stays finite and within the held range.
TEST_F (PadStreamingTest, ReaderLoadsClearsAndPreparesAtChangingRatesRunSideBySide)
{
    const juce::File files[] = {writeToneFile (folder.getChildFile ("a.wav"), 44100.0, 2.5),
                                writeToneFile (folder.getChildFile ("b.wav"), 96000.0, 2.5)};
    {
        SoundboardEngine engine;
        for (int pad = 0; pad < 6; ++pad)
            ASSERT_TRUE (engine.loadPadFile (pad, files[pad % 2]));
    }

    juce::TimeSliceThread reader ("pad reader");
    reader.startThread();
    const double rates[] = {44100.0, 48000.0, 96000.0, 32000.0};
    float peak = 0.0f;
    bool finite = true;

    for (int round = 0; round < 4; ++round)
    {
        SoundboardEngine engine (&reader);
        for (int phase = 0; phase < 3; ++phase)
        {
            engine.prepareToPlay (rates[(round + phase) % 4], 256);
            std::atomic<bool> stop{false};
            std::thread audio (
                [&]
                {
                    juce::AudioBuffer<float> buffer (2, 256);
                    for (int block = 0; !stop.load(); ++block)
                    {
                        if (block % 8 == 0)
                            for (int pad = 0; pad < 8; ++pad)
                                engine.triggerPad (pad);
                        buffer.clear();
                        engine.mixInto (buffer);
                        for (int c = 0; c < 2; ++c)
                            for (int i = 0; i < 256; ++i)
                            {
                                const float v = buffer.getSample (c, i);
                                finite = finite && std::isfinite (v);
                                peak = std::max (peak, std::abs (v));
                            }
                        std::this_thread::yield();
                    }
                });

            for (int step = 0; step < 6; ++step)
            {
                const int pad = (round + phase + step) % 8;
                if (step % 3 == 2)
                    engine.clearPad (pad);
                else
                    engine.loadPadFile (pad, files[step % 2]);
            }
            stop.store (true);
            audio.join();
        }
        // Goes while the stored set may still be opening and the reader filling streams.
    }
    reader.stopThread (2000);

    EXPECT_TRUE (finite);
    // Eight pads of a signal peaking under 0.9 each.
    EXPECT_LE (peak, 8.0f);
}

// A new device rate while a voice plays in the streamed part: the head is resampled again, the
// stream starts over at the new rate, and the voice carries on at the same place in the file.
TEST_F (PadStreamingTest, RateChangeWhilePlayingCarriesOnAtTheSamePlace)
{
    constexpr double fileRate = 44100.0;
    const auto file = writeToneFile (folder.getChildFile ("long.wav"), fileRate, 5.0);

    SoundboardEngine engine;
    engine.setNonRealtime (true);
    engine.prepareToPlay (48000.0, 480);
    ASSERT_TRUE (engine.loadPadFile (0, file));
    engine.triggerPad (0);
    const auto before = render (engine, 72000, 480); // 1.5 s: past the head

    engine.prepareToPlay (96000.0, 512);
    const auto after = render (engine, 48128, 512);

    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
    {
        for (size_t k = 0; k < after[0].size(); ++k)
            worst = std::max (worst, std::abs (after[static_cast<size_t> (ch)][k] -
                                               fileSignal (ch, 1.5 + static_cast<double> (k) / 96000.0)));
        worst =
            std::max (worst, std::abs (before[static_cast<size_t> (ch)].back() - fileSignal (ch, 71999.0 / 48000.0)));
    }
    EXPECT_LE (worst, 2.0e-5f);
    EXPECT_EQ (engine.getStarvedSamples(), 0);
    EXPECT_TRUE (engine.isPadPlaying (0));
}
