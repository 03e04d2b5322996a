/*
 * Checks the benchmark's rendering and comparison support. Every scenario must render
 * bit-identical samples on repeated runs. compareWithFile must report the largest sample
 * difference in dB of full scale and must fail any reference that is missing, damaged or of
 * another shape. A LADSPA load failure must be reported, not fatal. The peer plug-in chain must
 * carry the voice and ring on after it. A scenario hosted through the built VST3 must match a
 * direct render. The fixture gives each test a temporary folder that is created when first used
 * and deleted afterwards.
 */
#include <gtest/gtest.h>

#include "HostedPlugin.h"
#include "LadspaPlugin.h"
#include "PeerChain.h"
#include "RenderCompare.h"
#include "support/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
using namespace bench;

struct BenchRenderTest : ::testing::Test
{
    test::CleanUserFolder clean;
    juce::TemporaryFile tempFolder;

    // Safe to call repeatedly: createDirectory succeeds when the folder already exists.
    juce::File folder()
    {
        tempFolder.getFile().createDirectory();
        return tempFolder.getFile();
    }

    ~BenchRenderTest() override { tempFolder.getFile().deleteRecursively(); }

    // Largest absolute sample across all channels; used to reject renders that come out silent.
    static float peak (const juce::AudioBuffer<float>& audio) { return audio.getMagnitude (0, audio.getNumSamples()); }
};

// One fixed setting, 48 kHz in 512-sample blocks, for tests that need neither a scenario's own
// settings nor a sweep.
const Setting shortSetting{48000.0, 512};
} // namespace

// Other engineers prove their changes leave the sound alone by comparing renders, so every
// scenario must render the same samples every time (fixed seeds, no clock, no leftover state).
TEST_F (BenchRenderTest, EveryScenarioRendersTheSameSamplesTwice)
{
    for (const auto& s : scenarios())
    {
        // Only each scenario's first setting is checked, which keeps the loop short.
        const auto& setting = s.settings.front();
        const auto first = render (s, setting, 0.25);
        const auto second = render (s, setting, 0.25);
        // Length is seconds times rate, rounded: 0.25 × 48000 = 12000 samples.
        EXPECT_EQ (first.getNumSamples(), (int)std::lround (0.25 * setting.rate)) << s.name;
        EXPECT_TRUE (test::allFinite (first)) << s.name;
        EXPECT_GT (peak (first), 0.01f) << s.name << " renders silence";
        // Identical renders must give exactly silenceDb, the value meaning no difference at all.
        EXPECT_EQ (largestDifferenceDb (first, second), silenceDb) << s.name;
    }
}

TEST_F (BenchRenderTest, CompareReportsTheLargestDifferenceInDecibelsOfFullScale)
{
    const auto* s = findScenario ("full-voice");
    ASSERT_NE (s, nullptr);
    const auto audio = render (*s, shortSetting, 0.5);
    const auto file = folder().getChildFile (renderFileName (*s, shortSetting));
    ASSERT_TRUE (writeRender (file, audio, shortSetting.rate));

    const auto same = compareWithFile (audio, shortSetting.rate, file);
    EXPECT_TRUE (same.readable && same.sameShape) << same.problem;
    EXPECT_EQ (same.largestDifferenceDb, silenceDb) << "float WAV keeps every sample exactly";

    struct Case
    {
        float change, expectedDb;
        bool withinLimit;
    };
    // Expected dB is 20·log10 of the change against a full scale of 1.0: 1e-3 gives -60, 1e-6
    // gives -120 and 0.5 gives -6.02. Only -120 lies below the -100 limit, so only that case is
    // within.
    for (const auto& c : {Case{1.0e-3f, -60.0f, false}, Case{1.0e-6f, -120.0f, true}, Case{0.5f, -6.02f, false}})
    {
        auto moved = audio;
        // A single changed sample on channel 1 must be enough to set the largest difference.
        moved.setSample (1, 1234, moved.getSample (1, 1234) + c.change);
        const auto result = compareWithFile (moved, shortSetting.rate, file);
        EXPECT_NEAR (result.largestDifferenceDb, c.expectedDb, 0.2f) << c.change;
        EXPECT_EQ (result.within (-100.0f), c.withinLimit) << c.change;
    }

    auto withNaN = audio;
    withNaN.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    // A NaN sample must fail the limit instead of slipping through comparisons that are false for
    // NaN.
    EXPECT_FALSE (compareWithFile (withNaN, shortSetting.rate, file).within (-100.0f));
}

// A reference that is missing, damaged or of another shape must never pass as "unchanged".
TEST_F (BenchRenderTest, MissingOrDamagedReferenceNeverPasses)
{
    const auto* s = findScenario ("idle");
    ASSERT_NE (s, nullptr);
    const auto audio = render (*s, shortSetting, 0.5);
    const auto good = folder().getChildFile ("good.wav");
    ASSERT_TRUE (writeRender (good, audio, shortSetting.rate));
    juce::MemoryBlock bytes;
    // The raw bytes of a valid file, used below to make a truncated copy.
    ASSERT_TRUE (good.loadFileAsData (bytes));

    const auto write = [this] (const char* name, const void* data, size_t size)
    {
        const auto f = folder().getChildFile (name);
        f.replaceWithData (data, size);
        return f;
    };
    // Same channels and rate but half the length, so only the length differs from the reference.
    juce::AudioBuffer<float> shorter (2, audio.getNumSamples() / 2);
    shorter.copyFrom (0, 0, audio, 0, 0, shorter.getNumSamples());
    shorter.copyFrom (1, 0, audio, 1, 0, shorter.getNumSamples());
    const auto shortFile = folder().getChildFile ("short.wav");
    ASSERT_TRUE (writeRender (shortFile, shorter, shortSetting.rate));
    const auto otherRate = folder().getChildFile ("rate.wav");
    // The same samples stamped with 96 kHz, so only the rate differs.
    ASSERT_TRUE (writeRender (otherRate, audio, 96000.0));

    const std::pair<const char*, juce::File> cases[] = {
        {"missing", folder().getChildFile ("missing.wav")},
        {"not audio", write ("text.wav", "RIFF nonsense", 13)},
        {"cut in half", write ("cut.wav", bytes.getData(), bytes.getSize() / 2)},
        {"shorter render", shortFile},
        {"other rate", otherRate},
    };
    for (const auto& [what, file] : cases)
    {
        const auto result = compareWithFile (audio, shortSetting.rate, file);
        EXPECT_FALSE (result.within (-100.0f)) << what;
    }
    // The intact file passes, so each failure above comes from the damage and not from this audio.
    EXPECT_TRUE (compareWithFile (audio, shortSetting.rate, good).within (-100.0f));
}

TEST (LadspaPluginTest, MissingLibraryOrPluginIsReportedNotFatal)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/nonexistent/plugin.so", "anything"}, {"libm.so.6", "anything"}, // opens, but has no LADSPA entry point
    };
    for (const auto& [library, label] : cases)
    {
        // Loading happens in the constructor; a failure leaves isLoaded false with a message in
        // error(), and setControl then returns false.
        LadspaPlugin plugin (library, label, 48000.0);
        EXPECT_FALSE (plugin.isLoaded()) << library;
        EXPECT_TRUE (plugin.error().isNotEmpty()) << library;
        EXPECT_FALSE (plugin.setControl ("Gain", 1.0f));
    }
}

// The peer's cost only means something if every plug-in in it really processes the voice:
// the dry voice comes through, and the reverb and echo ring on after it stops.
TEST (PeerChainTest, CarriesTheVoiceToTheEndAndRingsOnWhenInstalled)
{
    // Skipped, not failed, when the peer plug-ins are absent; error() says which are missing.
    PeerChain peer (48000.0, 512);
    if (!peer.isReady())
        GTEST_SKIP() << "peer plug-ins not installed: " << peer.error();

    // One second of voice at 48 kHz; blocks 0 to 89 use 90 × 512 = 46080 samples of it, and later
    // blocks are silence.
    const auto voice = makeVoice (48000.0, 48000);
    juce::AudioBuffer<float> block (2, 512);
    float voicePeak = 0.0f, tailPeak = 0.0f;
    bool finite = true;
    for (int b = 0; b < 200; ++b)
    {
        if (b < 90)
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, voice, ch, b * 512, 512);
        else
            block.clear();
        peer.process (block);
        finite = finite && test::allFinite (block);
        // Peak over both channels of this 512-sample block.
        const float level = block.getMagnitude (0, 512);
        // Blocks 40 to 89 measure the voice once the chain has settled. Blocks 100 to 129 cover
        // samples 51200 to 66560, roughly 0.11 to 0.43 s after the voice stops at 46080.
        if (b >= 40 && b < 90)
            voicePeak = std::max (voicePeak, level);
        if (b >= 100 && b < 130)
            tailPeak = std::max (tailPeak, level);
    }
    EXPECT_TRUE (finite);
    EXPECT_GT (voicePeak, 0.1f);
    EXPECT_GT (tailPeak, 0.003f) << "no reverb or echo tail after the voice stopped";
    EXPECT_LT (tailPeak, voicePeak);
}

// The bench measures the plug-in through the built VST3 as well: there it must run the scenario's
// settings, so the two renders are the same samples.
TEST_F (BenchRenderTest, ScenariosThroughTheVst3SoundAsCalledDirectly)
{
    for (const char* name : {"idle", "full-voice", "motion-shimmer"})
    {
        SCOPED_TRACE (name);
        const auto* s = findScenario (name);
        ASSERT_NE (s, nullptr);
        const auto direct = render (*s, shortSetting, 0.25);

        juce::String error;
        // On failure the plug-in comes back null and error explains why.
        auto plugin = makeHostedPlugin (*s, shortSetting, error);
        ASSERT_NE (plugin, nullptr) << error;
        // A fresh voice of the same length as the direct render, processed in place.
        auto hosted = makeVoice (shortSetting.rate, direct.getNumSamples());
        juce::MidiBuffer midi;
        for (int start = 0; start < hosted.getNumSamples(); start += shortSetting.block)
        {
            // A view onto hosted's own memory, so processing writes straight into it. The last
            // block is shorter: 12000 samples are 23 blocks of 512 plus one of 224.
            juce::AudioBuffer<float> block (hosted.getArrayOfWritePointers(), 2, start,
                                            juce::jmin (shortSetting.block, hosted.getNumSamples() - start));
            // Cleared before each block so no MIDI carries over between calls.
            midi.clear();
            plugin->processBlock (block, midi);
        }
        EXPECT_LT (largestDifferenceDb (direct, hosted), -100.0f);
    }

    juce::String error;
    // The "chain" scenario cannot be hosted through the VST3; the call must return null and say
    // why instead of rendering something else.
    EXPECT_EQ (makeHostedPlugin (*findScenario ("chain"), shortSetting, error), nullptr);
    EXPECT_TRUE (error.isNotEmpty());
}
