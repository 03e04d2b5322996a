/*
 * Feeds a SoundboardEngine's pad loader malformed audio files and checks that every load returns
 * within a time limit and that the host's calls never wait on a file being opened. The WAV and
 * AIFF files come from the test helpers' header builders. The FLAC and Ogg files are real encodes
 * from encodedTone, changed byte by byte with patched, joined and randomBytes. The MP3 files are
 * helper-made frames with an altered tag or header. A fixture gives each test a fresh folder under
 * the home directory, which TearDown deletes. The tests cover three paths: a pad loaded from the
 * message thread, a stored pad set read from the settings file at start-up, and opens held open by
 * test::HeldOpens.
 */
#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

#include "soundboard/HostilePadFiles.h"
#include "soundboard/PadTestRig.h"
#include "soundboard/SoundboardEngine.h"
#include "support/TestSupport.h"

namespace
{
// Long enough for any file a pad takes to be opened on a slow machine under a sanitizer.
constexpr int timeoutMs = 10000;

class HostilePadFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentChildFile picks a name that is not in use, so a folder left behind by an
        // earlier run is never reused.
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                     .getNonexistentChildFile ("mivora-hostile", "", false);
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // A second of a 441 Hz tone, mono, written by the framework's writer for the format.
    juce::MemoryBlock encodedTone (juce::AudioFormat& format, int bits, int quality = 0)
    {
        // JUCE's file output stream appends to an existing file, so any earlier tone file is
        // deleted first to leave only this encode.
        const auto file = folder.getChildFile ("tone" + format.getFileExtensions()[0]);
        file.deleteFile();
        // 44,100 samples at 44,100 Hz make one second, which holds exactly 441 cycles at amplitude
        // 0.5.
        juce::AudioBuffer<float> data (1, 44100);
        for (int i = 0; i < data.getNumSamples(); ++i)
            data.setSample (0, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 441.0f * i / 44100.0f));
        {
            auto stream = file.createOutputStream();
            // When createWriterFor succeeds, the writer takes ownership of the stream; on failure
            // the unique_ptr still owns it and frees it on return. So it is released only after
            // success.
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format.createWriterFor (stream.get(), 44100.0, 1, bits, {}, quality));
            // EXPECT rather than ASSERT, because the function returns a value. The empty block it
            // returns makes the callers' size checks fail.
            EXPECT_NE (writer, nullptr);
            if (writer == nullptr)
                return {};
            stream.release();
            writer->writeFromAudioSampleBuffer (data, 0, data.getNumSamples());
        }
        // The file is read only after the writer's scope has ended, so the writer has finished and
        // closed the file.
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        file.deleteFile();
        return bytes;
    }

    juce::File folder;
};

struct HostileCase
{
    juce::String name;
    juce::String extension;
    juce::MemoryBlock bytes;
    // Damaged audio may decode to silence: such a file need only be done with in time.
    bool mustBeRefused = true;
};

// Taking the bytes by value gives each case its own copy, so the same encode can be patched again
// for the next case.
juce::MemoryBlock patched (juce::MemoryBlock bytes, const std::function<void (juce::uint8*)>& change)
{
    // The change writes at fixed indexes without bounds checks; the callers check the encode's
    // size before patching.
    change (static_cast<juce::uint8*> (bytes.getData()));
    return bytes;
}

// A seeded generator makes the same bytes on every run.
juce::MemoryBlock randomBytes (int count, int seed)
{
    juce::MemoryBlock bytes (static_cast<size_t> (count));
    juce::Random random (seed);
    random.fillBitsRandomly (bytes.getData(), bytes.getSize());
    return bytes;
}

juce::MemoryBlock joined (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    auto bytes = a;
    bytes.append (b.getData(), b.getSize());
    return bytes;
}
} // namespace

// Headers that claim frames too wide for the framework's readers, samples of no bytes, absurd
// rates, lengths and chunk sizes, and damaged compressed streams, in every format a pad takes:
// each is refused (or, damaged audio, played as what it decodes to) through the real loader,
// without a reader looping, and the pad keeps what it had.
TEST_F (HostilePadFileTest, HostileHeadersAreRefusedInTimeAndThePadKeepsItsFile)
{
    std::vector<HostileCase> cases;
    // Each case is built by test::wavBytes or test::aiffBytes from the fields listed, in the order
    // that helper takes them, and is named by what its header claims.
    const auto wav = [&] (const char* name, test::WavFields f) {
        cases.push_back ({name, ".wav", test::wavBytes (f)});
    };
    const auto aiff = [&] (const char* name, test::AiffFields f) {
        cases.push_back ({name, ".aiff", test::aiffBytes (f)});
    };

    // The file of the report: 3,000 channels of 16 bits, 6,000 bytes a frame, 12 KB in all.
    wav ("wav, 3000 channels", {1, 3000, 44100, 16, -1, -1, 16, 0xffffffff, 12000});
    wav ("wav, 6190 channels", {1, 6190, 44100, 16, -1, -1, 16, 0xffffffff, 12380});
    wav ("wav, 65535 channels", {1, -1, 44100, 16, -1, -1, 16, 0xffffffff, 4096});
    wav ("wav, 1441 channels of 32 bits", {1, 1441, 44100, 32, -1, -1, 16, 0xffffffff, 11528});
    wav ("wav, 65 channels", {1, 65, 44100, 8, -1, -1, 16, 0xffffffff, 4160});
    // Bits above 64 are taken from the bytes a second: here frames of 1 byte for 16 channels, 0 bits each.
    wav ("wav, 0 bits a sample", {1, 16, 44100, 100, 1, 44100, 16, 0xffffffff, 4096});
    wav ("wav, 4 bits a sample", {1, 1, 44100, 4, -1, -1, 16, 0xffffffff, 4096});
    wav ("wav, 64-bit floats", {3, 1, 44100, 64, -1, -1, 16, 0xffffffff, 4096});
    wav ("wav, rate 0", {1, 1, 0, 16, 2, 0, 16, 0xffffffff, 4096});
    wav ("wav, rate 1", {1, 1, 1, 16});
    wav ("wav, rate 999", {1, 2, 999, 16});
    wav ("wav, rate 2^31-1", {1, 1, 0x7fffffff, 16, 2, 0, 16});
    wav ("wav, negative rate", {1, 1, -44100, 16});
    wav ("wav, 4 GB of data declared", {1, 1, 44100, 16, -1, -1, 16, 0xfffffff0, 4096});
    wav ("wav, 21 minutes declared", {1, 1, 8000, 8, -1, -1, 16, 21 * 60 * 8000, 4096});
    wav ("wav, data before 3000 channels", {1, 3000, 44100, 16, -1, -1, 16, 0xffffffff, 12000, true});
    {
        // A chunk that claims 4 GB ahead of the format.
        auto bytes = test::wavBytes ({1, 3000, 44100, 16, -1, -1, 16, 0xffffffff, 12000});
        // The first 12 bytes of the built WAV are copied as they are, then a chunk named "junk" is
        // inserted before the rest. writeInt writes little-endian, so -16 reads back as the
        // unsigned size 0xfffffff0, close to 4 GB.
        juce::MemoryOutputStream out;
        out.write (bytes.getData(), 12);
        out.write ("junk", 4);
        out.writeInt (-16);
        out.write (static_cast<const char*> (bytes.getData()) + 12, bytes.getSize() - 12);
        cases.push_back ({"wav, chunk of 4 GB", ".wav", out.getMemoryBlock()});
    }

    aiff ("aiff, 3000 channels", {3000, 2, 16, 44100, 12000});
    aiff ("aiff, 65535 channels", {-1, 2, 16, 44100, 4096});
    aiff ("aiff, 65535 bits a sample", {1, 2, -1, 44100, 4096});
    aiff ("aiff, 20000 bits a sample", {1, 2, 20000, 44100, 5000});
    aiff ("aiff, 4 bits a sample, sound first", {1, 2048, 4, 44100, 4096, true});
    aiff ("aiff, 0 bits a sample, sound first", {1, 2048, 0, 44100, 4096, true});
    aiff ("aiff, 3000 channels, sound first", {3000, 2, 16, 44100, 12000, true});
    aiff ("aiff, rate 0", {1, 2048, 16, 0, 4096});
    aiff ("aiff, rate 1", {1, 2048, 16, 1, 4096});
    aiff ("aiff, rate 2^29", {1, 2048, 16, 1 << 29, 4096});
    aiff ("aiff, 2^31 frames declared, sound first", {1, 0x7fffffff, 16, 44100, 4096, true});

    // FLAC: the stream information block lies at bytes 8 to 41; rate, channels, bits and length at 18 to 25.
    juce::FlacAudioFormat flacFormat;
    // A 16-bit FLAC encode of the tone; the size check keeps every patched index, and the 42 bytes
    // kept below, inside the block.
    const auto flac = encodedTone (flacFormat, 16);
    ASSERT_GT (flac.getSize(), 42u);
    cases.push_back ({"flac, rate 0", ".flac",
                      patched (flac,
                               [] (juce::uint8* b)
                               {
                                   // Clears the bytes that the case name takes as the rate,
                                   // keeping the low four bits of byte 20 as they were.
                                   b[18] = 0;
                                   b[19] = 0;
                                   b[20] &= 0x0f;
                               })});
    cases.push_back ({"flac, rate 1", ".flac",
                      patched (flac,
                               [] (juce::uint8* b)
                               {
                                   b[18] = 0;
                                   b[19] = 0;
                                   b[20] = static_cast<juce::uint8> (0x10 | (b[20] & 0x0f));
                               })});
    cases.push_back ({"flac, 4 bits a sample", ".flac",
                      patched (flac,
                               [] (juce::uint8* b)
                               {
                                   b[20] &= 0xfe;
                                   b[21] = static_cast<juce::uint8> (0x30 | (b[21] & 0x0f));
                               })});
    cases.push_back ({"flac, 2^36 frames declared", ".flac",
                      patched (flac,
                               [] (juce::uint8* b)
                               {
                                   b[21] |= 0x0f;
                                   b[22] = b[23] = b[24] = b[25] = 0xff;
                               })});
    cases.push_back ({"flac, 2^32-1 frames declared", ".flac",
                      patched (flac,
                               [] (juce::uint8* b)
                               {
                                   b[21] &= 0xf0;
                                   b[22] = b[23] = b[24] = b[25] = 0xff;
                               })});
    // The first 42 bytes are kept and 20,000 seeded random bytes follow in place of the audio, so
    // the stream information still parses.
    cases.push_back (
        {"flac, damaged stream", ".flac",
         joined (flac.getSize() > 42 ? juce::MemoryBlock (flac.getData(), 42) : flac, randomBytes (20000, 5)), false});

    // Ogg Vorbis: the identification header is the first page's packet, from byte 28: type,
    // "vorbis", version (4 bytes), channels (1), rate (4).
    juce::OggVorbisAudioFormat oggFormat;
    // Quality index 4 is passed to the Vorbis writer; the size check covers every header index the
    // patches write.
    const auto ogg = encodedTone (oggFormat, 16, 4);
    ASSERT_GT (ogg.getSize(), 58u);
    // Ogg pages carry a checksum over their bytes, so the first page is resealed after each patch;
    // the changed header then reaches the reader instead of failing the checksum.
    const auto oggHeader = [&] (std::function<void (juce::uint8*)> change)
    {
        auto bytes = patched (ogg, change);
        test::resealOggPage (bytes, 0);
        return bytes;
    };
    cases.push_back ({"ogg, 0 channels", ".ogg", oggHeader ([] (juce::uint8* b) { b[39] = 0; })});
    cases.push_back ({"ogg, 255 channels", ".ogg", oggHeader ([] (juce::uint8* b) { b[39] = 255; })});
    cases.push_back ({"ogg, rate 0", ".ogg", oggHeader ([] (juce::uint8* b) { b[40] = b[41] = b[42] = b[43] = 0; })});
    cases.push_back ({"ogg, rate 1", ".ogg",
                      oggHeader (
                          [] (juce::uint8* b)
                          {
                              b[40] = 1;
                              b[41] = b[42] = b[43] = 0;
                          })});
    cases.push_back ({"ogg, rate 2^31-1", ".ogg",
                      oggHeader (
                          [] (juce::uint8* b)
                          {
                              b[40] = b[41] = b[42] = 0xff;
                              b[43] = 0x7f;
                          })});
    {
        // The last page's position (its granule) claims 2^32 - 2^28 frames.
        auto bytes = ogg;
        const auto* data = static_cast<const char*> (bytes.getData());
        // Scans the whole encode for the page marker and keeps the last match; with no match it
        // stays 0, the first page.
        size_t last = 0;
        for (size_t i = 0; i + 4 <= bytes.getSize(); ++i)
            if (std::memcmp (data + i, "OggS", 4) == 0)
                last = i;
        auto* page = static_cast<juce::uint8*> (bytes.getData()) + last;
        // Bytes 6 to 13 of an Ogg page hold its 64-bit granule position, little-endian. Setting
        // only byte 9 to 0xf0 gives 0xf0 × 2^24 = 4,026,531,840, that is 2^32 − 2^28.
        for (int i = 6; i < 14; ++i)
            page[i] = i == 9 ? 0xf0 : 0;
        test::resealOggPage (bytes, last);
        // The decoder finds the real length behind it.
        cases.push_back ({"ogg, 2^32 frames declared", ".ogg", bytes, false});
    }
    {
        auto bytes = ogg;
        auto* b = static_cast<juce::uint8*> (bytes.getData());
        juce::Random random (9);
        // The first third of the encode, headers included, stays intact; from there to the end
        // each byte is replaced with a seeded random value.
        for (auto i = bytes.getSize() / 3; i < bytes.getSize(); ++i)
            b[i] = static_cast<juce::uint8> (random.nextInt (256));
        cases.push_back ({"ogg, damaged stream", ".ogg", bytes, false});
    }

    // MP3: a Xing header (in the first frame, after the side information) that claims 2^31 frames.
    {
        // Only the first frame carries the tag; 20 ordinary frames follow, so real audio sits
        // behind the claim.
        auto first = test::mp3Frames (1);
        auto* b = static_cast<juce::uint8*> (first.getData());
        std::memcpy (b + 36, "Xing", 4);
        const juce::uint8 fields[] = {0, 0, 0, 1, 0x7f, 0xff, 0xff, 0xff};
        std::memcpy (b + 40, fields, sizeof (fields));
        cases.push_back ({"mp3, 2^31 frames declared", ".mp3", joined (first, test::mp3Frames (20))});
    }
    {
        juce::MemoryOutputStream tag;
        // An ID3v2 size is four bytes of 7 bits each, so four 0x7f bytes claim 2^28 − 1 =
        // 268,435,455 bytes, about 256 MB, ahead of 20 frames.
        const juce::uint8 id3[] = {'I', 'D', '3', 3, 0, 0, 0x7f, 0x7f, 0x7f, 0x7f};
        tag.write (id3, sizeof (id3));
        cases.push_back ({"mp3, tag of 256 MB", ".mp3", test::mp3Frames (20, tag.getMemoryBlock())});
    }
    {
        // 64 KB of a single repeated byte.
        juce::MemoryBlock noSync (65536);
        noSync.fillWith (0x55);
        cases.push_back ({"mp3, no frame", ".mp3", noSync});
    }
    cases.push_back ({"mp3, damaged frames", ".mp3", test::mp3Frames (40, {}, 0x5a), false});
    cases.push_back ({"mp3, random", ".mp3", randomBytes (40000, 7), false});

    // A good file in the pad first: whatever is refused leaves it playing.
    const auto good = folder.getChildFile ("good.wav");
    // One second of a constant 0.25, written as 32-bit, that the pad holds before any hostile file
    // is tried.
    juce::AudioBuffer<float> steady (1, 44100);
    juce::FloatVectorOperations::fill (steady.getWritePointer (0), 0.25f, steady.getNumSamples());
    ASSERT_TRUE (test::writeWav (good, steady, 44100.0, 32));

    // Left to the stuck call, should one hang.
    auto owned = std::make_unique<SoundboardEngine>();
    auto& engine = *owned;
    engine.prepareToPlay (48000.0, 256);
    ASSERT_TRUE (engine.loadPadFile (4, good));

    double slowestMs = 0.0;
    juce::String slowest;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.toStdString());
        const auto file = folder.getChildFile ("hostile" + c.extension);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        // Shared and captured by value, so a load that outlives this loop still writes somewhere
        // valid; -1 means it never finished.
        auto loaded = std::make_shared<std::atomic<int>> (-1);
        double tookMs = 0.0;
        const bool returned = test::returnsWithin (
            timeoutMs, [&engine, file, loaded] { loaded->store (engine.loadPadFile (4, file) ? 1 : 0); }, &tookMs);
        if (!returned)
            owned.release();
        ASSERT_TRUE (returned) << "the load did not return";
        // Cases that may decode are held only to the time limit; they are not checked for refusal.
        if (c.mustBeRefused)
        {
            EXPECT_EQ (loaded->load(), 0);
            EXPECT_EQ (engine.getPadFilePath (4), good.getFullPathName());
        }
        // Only refusals count toward the slowest time reported.
        if (loaded->load() == 0 && tookMs > slowestMs)
        {
            slowestMs = tookMs;
            slowest = c.name;
        }
        // An accepted file replaced the good one, so the good file is loaded again and the next
        // case starts from the same pad.
        if (loaded->load() == 1)
        {
            ASSERT_TRUE (engine.loadPadFile (4, good));
        }
    }
    std::cout << "[          ] slowest refusal of " << cases.size() << " hostile files: " << slowest << ", "
              << juce::String (slowestMs, 1) << " ms\n";
}

// The same files kept in the stored pad set: opened at start-up without hanging the loading
// thread or anything the host calls, left unloaded with their paths kept.
TEST_F (HostilePadFileTest, HostileStoredPadsLeaveStartUpAndTheHostRunning)
{
    // The two widest headers and the 4-bit AIFF with its sound first, written to disk as a stored
    // set.
    const juce::File files[] = {folder.getChildFile ("wide.wav"), folder.getChildFile ("wide.aiff"),
                                folder.getChildFile ("deep.aiff")};
    const auto wide = test::wavBytes ({1, 3000, 44100, 16, -1, -1, 16, 0xffffffff, 12000});
    const auto wideAiff = test::aiffBytes ({3000, 2, 16, 44100, 12000});
    const auto deep = test::aiffBytes ({1, 2048, 4, 44100, 4096, true});
    ASSERT_TRUE (files[0].replaceWithData (wide.getData(), wide.getSize()));
    ASSERT_TRUE (files[1].replaceWithData (wideAiff.getData(), wideAiff.getSize()));
    ASSERT_TRUE (files[2].replaceWithData (deep.getData(), deep.getSize()));

    // A JSON array with one object per pad, in pad order; JSON::toString quotes and escapes each
    // path. The checks at the end read it back by the same index.
    juce::String text = "[";
    for (int i = 0; i < 3; ++i)
        text << (i > 0 ? "," : "") << "{\"path\": " << juce::JSON::toString (files[i].getFullPathName()) << "}";
    text << "]";
    SoundboardEngine::getSettingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (SoundboardEngine::getSettingsFile().replaceWithText (text));

    std::atomic<bool> setOpened{false};
    // The whole engine, from construction to release, runs inside the timed call. The limit is
    // twice as long because three files are opened, and 100 render calls run while the stored set
    // loads.
    EXPECT_TRUE (test::returnsWithin (2 * timeoutMs,
                                      [&setOpened]
                                      {
                                          SoundboardEngine engine;
                                          engine.prepareToPlay (48000.0, 480);
                                          juce::AudioBuffer<float> block (2, 480);
                                          for (int i = 0; i < 100; ++i)
                                              engine.mixInto (block);
                                          // The result is kept to be checked after the timed call
                                          // has returned.
                                          setOpened = test::waitForStoredPads (engine);
                                          for (int pad = 0; pad < 3; ++pad)
                                              EXPECT_FALSE (engine.isPadLoaded (pad));
                                          engine.releaseResources();
                                      }));
    EXPECT_TRUE (setOpened);
    // Once the engine is gone, the settings file still lists all three paths at their pads, though
    // none loaded.
    const auto saved = juce::JSON::parse (SoundboardEngine::getSettingsFile().loadFileAsString());
    for (int pad = 0; pad < 3; ++pad)
        EXPECT_EQ (saved[pad]["path"].toString(), files[pad].getFullPathName());
}

// A file whose disk hangs: the host's prepare, render, release and the engine's destruction
// never wait for it, whether the stored set or the message thread is opening it; once the disk
// answers, the loads finish, and a loading thread the engine left ends by itself.
TEST_F (HostilePadFileTest, HostCallsNeverWaitForAPadFileBeingOpened)
{
    // Two tenths of a second each: 4410 samples at 44,100 Hz.
    const auto stored = folder.getChildFile ("held-stored.wav");
    const auto chosen = folder.getChildFile ("held-chosen.wav");
    juce::AudioBuffer<float> steady (1, 4410);
    juce::FloatVectorOperations::fill (steady.getWritePointer (0), 0.25f, steady.getNumSamples());
    ASSERT_TRUE (test::writeWav (stored, steady, 44100.0, 16));
    ASSERT_TRUE (test::writeWav (chosen, steady, 44100.0, 16));
    {
        SoundboardEngine engine;
        ASSERT_TRUE (engine.loadPadFile (0, stored));
    }

    // `held` counts opens waiting in `waiting` and releases them all when `letGo` is signalled;
    // every engine below gets formats that open through it.
    auto held = std::make_shared<test::HeldOpens>();
    auto formats = test::formatsHolding (held);
    // The host's calls in order: prepare, render one block, release, then prepare again at another
    // rate.
    const auto hostCalls = [] (SoundboardEngine& engine)
    {
        engine.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> block (2, 256);
        engine.mixInto (block);
        engine.releaseResources();
        engine.prepareToPlay (44100.0, 256);
    };

    {
        SoundboardEngine engine (nullptr, formats);
        // The new engine starts opening the stored set on its own; the first held open shows it
        // has reached the file.
        ASSERT_TRUE (test::waitFor ([&] { return held->waiting.load() == 1; }));
        std::atomic<bool> chosenLoaded{false};
        std::thread messageThread ([&] { chosenLoaded = engine.loadPadFile (2, chosen); });
        // A second waiting open shows the message thread's load is blocked too, so both kinds of
        // open are pending during the host's calls.
        ASSERT_TRUE (test::waitFor ([&] { return held->waiting.load() == 2; }));

        const bool returned = test::returnsWithin (timeoutMs, [&] { hostCalls (engine); });
        EXPECT_TRUE (returned);
        EXPECT_TRUE (engine.isLoadingPadSet());
        EXPECT_FALSE (engine.isPadLoaded (0));

        // Once the opens are released, both loads finish: the chosen file into pad 2 and the
        // stored one into pad 0.
        held->letGo.signal();
        messageThread.join();
        EXPECT_TRUE (chosenLoaded);
        EXPECT_TRUE (test::waitForStoredPads (engine));
        EXPECT_TRUE (engine.isPadLoaded (0));
        EXPECT_TRUE (engine.isPadLoaded (2));
        // The second half runs only if the host's calls returned in the first.
        if (!returned)
            return;
    }

    // Destroyed while the stored set's first file is still being opened.
    held->letGo.reset();
    held->waiting = 0;
    // Made with new so that the timed call itself can delete it while the open is still held.
    auto* engine = new SoundboardEngine (nullptr, formats);
    ASSERT_TRUE (test::waitFor ([&] { return held->waiting.load() == 1; }));
    EXPECT_TRUE (test::returnsWithin (timeoutMs,
                                      [engine, &hostCalls]
                                      {
                                          hostCalls (*engine);
                                          delete engine;
                                      }));
    held->letGo.signal();
    // Only the test's copy of the formats is left once every other holder has let go, including a
    // loading thread the engine left behind.
    EXPECT_TRUE (test::waitFor ([&] { return formats.use_count() == 1; }));

    // What was stored stays stored.
    const auto saved = juce::JSON::parse (SoundboardEngine::getSettingsFile().loadFileAsString());
    // Neither the held loads nor the engine destroyed mid-open changed the stored paths of pads 0
    // and 2.
    EXPECT_EQ (saved[0]["path"].toString(), stored.getFullPathName());
    EXPECT_EQ (saved[2]["path"].toString(), chosen.getFullPathName());
}
