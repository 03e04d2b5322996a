/*
 * Checks the shared write procedure and the owners' save functions against a file-size limit, two
 * processes writing one file at once, and characters beyond the Basic Multilingual Plane. Under a
 * FileSizeLimit each long write must fail, leave the old bytes and leave nothing beside the file,
 * then succeed once the limit is gone. The two-writer test runs this test binary twice more as
 * children; the environment variables set by spawnWriter() tell a child to take the writer role.
 * The parent keeps reading the file until both children have been reaped. The JSON tests parse
 * escaped surrogate pairs and round-trip such names through files and a pad's path.
 */
#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "core/JsonReader.h"
#include "core/UserSettings.h"
#include "presets/InstrumentEqPresets.h"
#include "presets/MasterPresetFiles.h"
#include "soundboard/PadTestRig.h"
#include "soundboard/SoundboardEngine.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>


// The write procedure against what really happens to writes: a disk that fills up half-way
// through a file, two processes writing one file at once, and names beyond the Basic
// Multilingual Plane on their way through JSON.
namespace
{
using test::FileSizeLimit;

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock m;
    file.loadFileAsData (m);
    return m;
}

// Everything in the folder but the file itself: temporary or kept files left behind. The
// shared lists' lock files stay by design.
juce::StringArray othersBeside (const juce::File& file)
{
    juce::StringArray names;
    for (const auto& entry :
         juce::RangedDirectoryIterator (file.getParentDirectory(), false, "*", juce::File::findFilesAndDirectories))
        if (entry.getFile() != file && !entry.getFile().getFileName().endsWith (".lock"))
            names.add (entry.getFile().getFileName());
    return names;
}

// The bytes are read as UTF-8, so the string holds the character itself.
juce::String emoji (const char* utf8)
{
    return juce::String (juce::CharPointer_UTF8 (utf8));
}

// "🎸 riff" and "𝄞": a guitar and a treble clef, both beyond the Basic Multilingual Plane.
const char* const guitarRiff = "\xf0\x9f\x8e\xb8 riff";
const char* const trebleClef = "\xf0\x9d\x84\x9e";

// Value i is "parameter_i" with i * 0.25, so 3 values are 0, 0.25 and 0.5. 200 values make the
// "Lost" file larger than the 4096-byte room.
MasterPreset presetWithValues (const juce::String& name, int numValues)
{
    MasterPreset preset;
    preset.name = name;
    for (int i = 0; i < numValues; ++i)
        preset.values.push_back ({"parameter_" + juce::String (i), static_cast<float> (i) * 0.25f});
    return preset;
}

// A mono WAV file holding a steady 0.1 for a second.
void writeSteadyWav (const juce::File& file)
{
    juce::AudioBuffer<float> data (1, 44100);
    juce::FloatVectorOperations::fill (data.getWritePointer (0), 0.1f, data.getNumSamples());
    ASSERT_TRUE (test::writeWav (file, data, 44100.0, 32));
}

// A writer process of the two-writer test: the test binary itself, running only that test,
// with the file and its tag in the environment.
pid_t spawnWriter (const juce::File& file, const juce::String& tag, int count)
{
    return test::spawnThisTest ("FileWrites.TwoWriterProcessesAndAReaderNeverSeeTheFileMissingOrPartial",
                                {{"MIVORA_TEST_WRITER_FILE", file.getFullPathName().toStdString()},
                                 {"MIVORA_TEST_WRITER_TAG", tag.toStdString()},
                                 {"MIVORA_TEST_WRITER_COUNT", std::to_string (count)}});
}

// The text one writer writes, a few pages long so that a write takes several system calls.
juce::String writerText (const juce::String& tag, int round)
{
    // The array holds the tag, the round number and 200 tagged entries. Each round's text
    // therefore differs, and the parent can recompute the last round's text to compare.
    juce::Array<juce::var> array;
    array.add (tag);
    array.add (round);
    for (int i = 0; i < 200; ++i)
        array.add (tag + " entry " + juce::String (i));
    return juce::JSON::toString (juce::var (array));
}
// The writer processes' part: the file, its tag and the number of writes come in the environment.
void writeAsWriterProcess()
{
    const auto* path = std::getenv ("MIVORA_TEST_WRITER_FILE");
    const auto* tag = std::getenv ("MIVORA_TEST_WRITER_TAG");
    const auto* count = std::getenv ("MIVORA_TEST_WRITER_COUNT");
    // This ASSERT returns from this function only; the child's test then fails.
    ASSERT_TRUE (path != nullptr && tag != nullptr && count != nullptr);

    const juce::File file{juce::String (juce::CharPointer_UTF8 (path))};
    const int rounds = std::atoi (count);
    int failed = 0;
    for (int round = 0; round < rounds; ++round)
        if (!UserSettings::writeUserFile (file, writerText (tag, round)))
            ++failed;
    // A failed expectation makes the child test fail and exit non-zero, which the parent checks
    // with WEXITSTATUS.
    EXPECT_EQ (failed, 0);
}
} // namespace

TEST (FileWrites, AWriteThatRunsOutOfSpaceLeavesTheOldFileAndReportsFailure)
{
    test::CleanUserFolder clean;
    constexpr rlim_t room = 4096;

    const struct
    {
        const char* what;
        juce::File file;
        std::function<bool()> writeGood;
        std::function<bool()> writeLong; // more than `room` bytes
    } writers[] = {
        {"writeUserFile", UserSettings::getLaunchMasterPresetFile(),
         [] { return UserSettings::writeUserFile (UserSettings::getLaunchMasterPresetFile(), "Warm Radio"); },
         []
         {
             // 5007 characters, more than the 4096-byte room.
             return UserSettings::writeUserFile (UserSettings::getLaunchMasterPresetFile(),
                                                 juce::String::repeatedString ("x", 5007));
         }},
        {"masterPresets.json", getMasterPresetsFile(), [] { return saveUserPresets ({presetWithValues ("Kept", 3)}); },
         [] { return saveUserPresets ({presetWithValues ("Lost", 200)}); }},
        {"export", clean.folder.getChildFile ("Export.mvpreset"),
         [&clean]
         { return writePresetFile (presetWithValues ("Kept", 3), clean.folder.getChildFile ("Export.mvpreset")); },
         [&clean]
         { return writePresetFile (presetWithValues ("Lost", 200), clean.folder.getChildFile ("Export.mvpreset")); }},
        {"instrumentEqPresets.json", getInstrumentEqPresetsFile(),
         [] {
             return saveInstrumentEqPresets ({{"Kept", "Bass", {1, 2, 3, 4, 5, 6, 7}}});
         },
         []
         {
             // The new preset is added to the list only when it is stored; the check shows a
             // failed store leaves the list as it was.
             auto presets = loadInstrumentEqPresets();
             const auto held = presets.size();
             const bool stored =
                 storeNewInstrumentEqPreset ({juce::String::repeatedString ("Lost ", 1000), "Bass", {}}, presets);
             EXPECT_EQ (presets.size(), stored ? held + 1 : held) << "the list holds only what was kept";
             return stored;
         }},
        {"instrumentEqLastUsed.json", getInstrumentEqLastUsedFile(),
         [] {
             return saveInstrumentEqLastUsed ("Bass", {1, 2, 3, 4, 5, 6, 7});
         },
         [] { return saveInstrumentEqLastUsed (juce::String::repeatedString ("Lost ", 1000), {}); }},
    };

    for (const auto& w : writers)
    {
        SCOPED_TRACE (w.what);
        ASSERT_TRUE (w.writeGood());
        const auto good = bytesOf (w.file);
        {
            // The limit lives in its own block, so it ends before the retry at the end of the
            // loop.
            const FileSizeLimit full (room);
            EXPECT_FALSE (w.writeLong()) << "the failure reaches the caller";
        }
        EXPECT_TRUE (bytesOf (w.file) == good) << "the old file stays as it was";
        EXPECT_TRUE (othersBeside (w.file).isEmpty()) << othersBeside (w.file).joinIntoString (", ");
        // With room again, the same write goes through.
        EXPECT_TRUE (w.writeLong());
        // A file larger than room shows the retry wrote the whole long content.
        EXPECT_GT (w.file.getSize(), static_cast<juce::int64> (room));
        w.file.deleteFile();
    }
}

TEST (FileWrites, AFullDiskAtTheSoundboardsWriteKeepsEveryPad)
{
    test::CleanUserFolder clean;
    // Long paths make the file larger than the room left, as twelve pads in deep folders do.
    auto folder = clean.folder.getChildFile ("pads");
    for (int depth = 0; depth < 3; ++depth)
        folder = folder.getChildFile (juce::String::repeatedString ("long ", 20).trim());
    ASSERT_TRUE (folder.createDirectory().wasOk());
    {
        SoundboardEngine engine;
        for (int pad = 0; pad < SoundboardEngine::numPads; ++pad)
        {
            const auto file = folder.getChildFile ("pad " + juce::String (pad) + ".wav");
            writeSteadyWav (file);
            ASSERT_TRUE (engine.loadPadFile (pad, file));
        }
    }
    const auto file = SoundboardEngine::getSettingsFile();
    const auto good = bytesOf (file);
    // The stored settings must exceed the 4096-byte limit set below, so the write under that limit
    // cannot fit.
    ASSERT_GT (good.getSize(), 4096u);

    {
        SoundboardEngine engine;
        const FileSizeLimit full (4096);
        // The failed store is reported by the return value and by didLastStoreFail(), and the gain
        // keeps its old value.
        EXPECT_FALSE (engine.setPadGain (0, 6.0f)) << "the failure reaches the caller";
        EXPECT_TRUE (engine.didLastStoreFail());
        EXPECT_EQ (engine.getPadGain (0), 0.0f) << "a change that was not stored is not made";
    }
    // After the engine is gone, the file still holds the bytes from before the failed change.
    EXPECT_TRUE (bytesOf (file) == good);

    SoundboardEngine next;
    ASSERT_TRUE (test::waitForStoredPads (next));
    for (int pad = 0; pad < SoundboardEngine::numPads; ++pad)
        EXPECT_TRUE (next.isPadLoaded (pad)) << pad;
    // No copy was kept aside, so the file was never judged unusable.
    EXPECT_FALSE (file.getSiblingFile ("soundboard-unreadable.json").exists());
}

// The parent counts every reading state while both children write 400 rounds each. The loop ends
// only when both have been reaped.
TEST (FileWrites, TwoWriterProcessesAndAReaderNeverSeeTheFileMissingOrPartial)
{
    // In the writer processes this test is the writer.
    if (std::getenv ("MIVORA_TEST_WRITER_FILE") != nullptr)
    {
        writeAsWriterProcess();
        return;
    }

    test::CleanUserFolder clean;
    const auto file = getMasterPresetsFile();
    ASSERT_TRUE (UserSettings::writeUserFile (file, writerText ("start", 0)));

    constexpr int rounds = 400;
    const pid_t writers[] = {spawnWriter (file, "one", rounds), spawnWriter (file, "two", rounds)};
    ASSERT_GT (writers[0], 0);
    ASSERT_GT (writers[1], 0);

    int reads = 0, missing = 0, blank = 0, unusable = 0;
    // -1 marks a child not yet reaped.
    int statuses[2] = {-1, -1};
    int running = 2;
    while (running > 0)
    {
        juce::var content;
        switch (JsonReader::readFile (file, content))
        {
        case JsonReader::FileState::missing:
            ++missing;
            break;
        case JsonReader::FileState::blank:
            ++blank;
            break;
        case JsonReader::FileState::unusable:
            ++unusable;
            break;
        case JsonReader::FileState::parsed:
            break;
        }
        ++reads;

        running = 0;
        for (int i = 0; i < 2; ++i)
        {
            if (statuses[i] != -1)
                continue;
            int status = 0;
            // WNOHANG keeps the reading loop going instead of blocking on a child.
            const pid_t ended = ::waitpid (writers[i], &status, WNOHANG);
            if (ended == writers[i])
                statuses[i] = status;
            else if (ended < 0 && errno != EINTR)
                statuses[i] = 0x7f00; // lost: counts as a failed writer
            else
                ++running;
        }
    }

    for (const int status : statuses)
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "every write of both writers succeeded";
    EXPECT_GT (reads, 10);
    EXPECT_EQ (missing, 0);
    EXPECT_EQ (blank, 0);
    EXPECT_EQ (unusable, 0);

    // The last write of one of them, whole; nothing left beside it.
    const auto last = file.loadFileAsString();
    // The expected text goes through toCrlfUtf8 because that is the form the write procedure puts
    // on disk.
    EXPECT_TRUE (last == UserSettings::toCrlfUtf8 (writerText ("one", rounds - 1)).toString() ||
                 last == UserSettings::toCrlfUtf8 (writerText ("two", rounds - 1)).toString());
    EXPECT_TRUE (othersBeside (file).isEmpty()) << othersBeside (file).joinIntoString (", ");
}

TEST (FileWrites, SurrogatePairsInJsonReadAsTheirCharacter)
{
    constexpr char32_t guitar = 0x1f3b8;
    const struct
    {
        const char* json;
        std::u32string expected;
    } cases[] = {
        {R"(["\ud83c\udfb8 riff"])", {guitar, ' ', 'r', 'i', 'f', 'f'}},
        {R"(["\uD83C\uDFB8"])", {guitar}},
        {R"(['\ud83c\udfb8'])", {guitar}},
        {R"(["a\u00e9\ud834\udd1e"])", {'a', 0xe9, 0x1d11e}},
        // Not a pair: each stays as it was written.
        {R"(["\ud83c"])", {0xd83c}},
        {R"(["\udfb8\ud83c"])", {0xdfb8, 0xd83c}},
        {R"(["\ud83cA"])", {0xd83c, 'A'}},
        {R"(["\ud83c\u0041"])", {0xd83c, 'A'}},
        // An escaped backslash: the text "\ud83c" itself, then a lone surrogate.
        {R"(["\\ud83c\udfb8"])", {'\\', 'u', 'd', '8', '3', 'c', 0xdfb8}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        // The first array element is read back one code point at a time, so a pair joined into one
        // character and a lone surrogate can be told apart.
        const auto parsed = JsonReader::parse (juce::String (c.json));
        ASSERT_TRUE (parsed.isArray());
        std::u32string read;
        for (auto p = parsed[0].toString().getCharPointer(); !p.isEmpty();)
            read.push_back (static_cast<char32_t> (p.getAndAdvance()));
        EXPECT_TRUE (read == c.expected);
    }

    // A surrogate pair in an object key must match an Identifier made from the UTF-8 character.
    const auto key = JsonReader::parse (R"({"\ud83c\udfb8": 1})");
    EXPECT_TRUE (JsonReader::hasKey (key, juce::Identifier (emoji ("\xf0\x9f\x8e\xb8"))));
}

// The names go through the favorites file and through a preset export whose file name also holds
// the guitar character.
TEST (FileWrites, NamesBeyondTheBasicPlaneSurviveWriteAndRead)
{
    test::CleanUserFolder clean;
    const juce::StringArray names{emoji (guitarRiff), emoji (trebleClef), "plain"};
    ASSERT_TRUE (saveFavoritePresets (names));
    EXPECT_EQ (loadFavoritePresets(), names);

    const auto exported = clean.folder.getChildFile (emoji (guitarRiff) + ".mvpreset");
    ASSERT_TRUE (writePresetFile (presetWithValues (emoji (trebleClef), 1), exported));
    MasterPreset imported;
    ASSERT_TRUE (readPresetFile (exported, imported));
    EXPECT_EQ (imported.name, emoji (trebleClef));
}

// The pad's path is stored, then restored by a new engine, and the file must play after the
// restart.
TEST (FileWrites, APadWhoseFileNameHoldsAnEmojiLoadsAndPlaysAfterARestart)
{
    test::CleanUserFolder clean;
    const auto folder = clean.folder.getChildFile ("pads");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto file = folder.getChildFile (emoji (guitarRiff) + ".wav");
    writeSteadyWav (file);
    {
        SoundboardEngine engine;
        ASSERT_TRUE (engine.loadPadFile (3, file));
    }

    SoundboardEngine engine;
    ASSERT_TRUE (test::waitForStoredPads (engine));
    ASSERT_TRUE (engine.isPadLoaded (3));
    EXPECT_EQ (engine.getPadFilePath (3), file.getFullPathName());
    engine.prepareToPlay (44100.0, 64);
    engine.triggerPad (3);
    juce::AudioBuffer<float> buffer (2, 64);
    // Each block is cleared before mixing, so the sample checked at the end comes from the fourth
    // block alone. By then it should be the steady 0.1 of the file.
    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();
        engine.mixInto (buffer);
    }
    EXPECT_NEAR (buffer.getSample (0, 63), 0.1f, 1.0e-3f);
}
