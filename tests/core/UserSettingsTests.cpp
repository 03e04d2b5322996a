/*
 * Tests that user settings are stored on disk and read back correctly. They cover where the
 * settings folder sits under the home folder, how a setting file's text becomes an integer, and
 * the exact bytes a write leaves behind. They also check that the processor's setters write these
 * files and that its constructor reads them. Every test runs in a fixture holding a
 * test::CleanUserFolder, and several tests count the files in clean.folder, so they rely on that
 * folder starting empty. The last test shows a file that is not text reading as its default and
 * being copied aside, byte for byte, on the next write.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "processor/MivoraAudioProcessor.h"
#include "core/UserSettings.h"
#include "support/TestSupport.h"
#include "ui/toolkit/Theme.h"

namespace
{
// Fixture shared by every test in this file; the file-count checks inspect clean.folder.
struct UserSettingsTest : ::testing::Test
{
    // Its folder is the one the count checks look at, so it must start with no other files in it.
    test::CleanUserFolder clean;
};

// Reads a file's raw bytes so a write can be compared exactly, with no text decoding in between.
juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock m;
    f.loadFileAsData (m);
    return m;
}
} // namespace

TEST_F (UserSettingsTest, FolderIsUnderTheUserApplicationDataFolder)
{
    const auto folder = UserSettings::getUserSettingsFolder();
    EXPECT_EQ (folder.getFileName(), "MIVORA");
    EXPECT_EQ (folder.getParentDirectory().getFileName(), "Mivora Audio");
    EXPECT_TRUE (folder.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
}

// The quality-mode read only accepts 0 or 1. The input-source check at the end shows another
// setting with a wider range.
TEST_F (UserSettingsTest, IntegerReadRule)
{
    struct Case
    {
        const char* content;
        int expected;
    };
    // Blanks around the number are ignored. A leading integer is taken and the rest dropped, so
    // "1.9" and "1abc" both read as 1. Anything out of range, negative, non-numeric, empty or too
    // big for an int reads as the default 0.
    const Case cases[] = {
        {"1\n", 1},
        {"  1  ", 1},
        {"1.9", 1},
        {"2", 0},
        {"-1", 0},
        {"abc", 0},
        {"", 0},
        {"0", 0},
        {"\xef\xbb\xbf"
         "1",
         1},
        {"99999999999999999999", 0},
        {"-99999999999999999999", 0},
        {"1abc", 1},
    };
    const auto file = UserSettings::getQualityModeFile();
    for (const auto& c : cases)
    {
        // The folder is made again on every pass so that no write can fail for want of it.
        file.getParentDirectory().createDirectory();
        file.replaceWithData (c.content, std::strlen (c.content));
        // The content is printed with a failure so the case that failed can be seen.
        EXPECT_EQ (MivoraAudioProcessor::loadQualityMode(), c.expected) << "'" << c.content << "'";
    }

    // A missing file reads as the default.
    file.deleteFile();
    EXPECT_EQ (MivoraAudioProcessor::loadQualityMode(), 0);
    // A directory standing where the file should be must also read as 0 rather than fail.
    file.createDirectory(); // a folder where the file should be
    EXPECT_EQ (MivoraAudioProcessor::loadQualityMode(), 0);
    // deleteRecursively is needed here because the path is now a folder, not a file.
    file.deleteRecursively();

    // For the input source, 3 is kept but 7 falls back to 0, so its valid range is wider than
    // quality mode's.
    UserSettings::writeUserFile (UserSettings::getInputSourceFile(), "3");
    EXPECT_EQ (MivoraAudioProcessor::loadInputSource(), 3);
    UserSettings::writeUserFile (UserSettings::getInputSourceFile(), "7");
    EXPECT_EQ (MivoraAudioProcessor::loadInputSource(), 0);
}

// writeUserFile writes exactly the given bytes: 8 in gives 8 out, with no mark or newline added.
TEST_F (UserSettingsTest, WritesExactBytesWithCrlfLineEnds)
{
    const auto file = UserSettings::getLaunchMasterPresetFile();
    ASSERT_TRUE (UserSettings::writeUserFile (file, "abcdefgh"));
    EXPECT_EQ (bytesOf (file).getSize(), 8u);

    // Every lone LF becomes CRLF, but an existing CRLF is not doubled: "a\nb\r\nc" becomes
    // "a\r\nb\r\nc".
    UserSettings::writeUserFile (file, "a\nb\r\nc");
    EXPECT_EQ (bytesOf (file).toString(), "a\r\nb\r\nc");
}

TEST_F (UserSettingsTest, LaunchPresetNameIsTrimmed)
{
    // Spaces before the name and the trailing newline are trimmed away on read.
    UserSettings::writeUserFile (UserSettings::getLaunchMasterPresetFile(), "   Warm Radio\n");
    EXPECT_EQ (MivoraAudioProcessor::loadLaunchMasterPreset(), "Warm Radio");
    UserSettings::getLaunchMasterPresetFile().deleteFile();
    // Once the file is gone, the launch preset reads as an empty name.
    EXPECT_EQ (MivoraAudioProcessor::loadLaunchMasterPreset(), "");
}

// Deleting the whole folder between two setter calls must not stop the second write.
TEST_F (UserSettingsTest, DeletedFolderIsRecreatedOnTheNextWrite)
{
    MivoraAudioProcessor p;
    p.setInputSource (2);
    clean.folder.deleteRecursively();
    p.setInstrumentSource (1);
    EXPECT_TRUE (UserSettings::getInstrumentSourceFile().existsAsFile());
    // After the second write, the instrument-source file is the only file in the folder; the
    // input-source file was lost with the old folder.
    EXPECT_EQ (clean.folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

// Three writes to the same file must leave exactly one file, whether or not hidden files are
// counted. Any temporary file used during a write must therefore be gone or renamed into place.
TEST_F (UserSettingsTest, WriteLeavesNoTemporaryFilesBehind)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (UserSettings::writeUserFile (UserSettings::getQualityModeFile(), juce::String (i % 2)));
    EXPECT_EQ (clean.folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (clean.folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

// An empty juce::File stands for an unknown user folder. The write fails, the integer read gives 0
// even with 3 as its second argument, and the text read gives an empty string.
TEST_F (UserSettingsTest, NoFolderWhenTheUserFolderIsUnknown)
{
    EXPECT_FALSE (UserSettings::writeUserFile (juce::File(), "1"));
    EXPECT_EQ (UserSettings::readIntSetting (juce::File(), 3), 0);
    EXPECT_EQ (UserSettings::readTextSetting (juce::File()), "");
}

// setQualityMode writes only when the mode changes. setInputSource writes on every call.
TEST_F (UserSettingsTest, ProcessorSettersWriteTheirFiles)
{
    MivoraAudioProcessor p;
    p.setQualityMode (1);
    EXPECT_EQ (UserSettings::getQualityModeFile().loadFileAsString(), "1");

    // The same mode again writes nothing.
    UserSettings::getQualityModeFile().deleteFile();
    p.setQualityMode (1);
    EXPECT_FALSE (UserSettings::getQualityModeFile().exists());

    // A source is rewritten even when unchanged.
    p.setInputSource (0);
    EXPECT_EQ (UserSettings::getInputSourceFile().loadFileAsString(), "0");

    // The launch preset round-trips through its own save and load.
    MivoraAudioProcessor::saveLaunchMasterPreset ("Night Show");
    EXPECT_EQ (MivoraAudioProcessor::loadLaunchMasterPreset(), "Night Show");
}

// The constructor reads all three settings, so their files must be written before the processor is
// made.
TEST_F (UserSettingsTest, ProcessorReadsItsSettingsAtConstruction)
{
    UserSettings::writeUserFile (UserSettings::getInputSourceFile(), "2");
    UserSettings::writeUserFile (UserSettings::getInstrumentSourceFile(), "3");
    UserSettings::writeUserFile (UserSettings::getQualityModeFile(), "1");
    MivoraAudioProcessor p;
    EXPECT_EQ (p.getInputSource(), 2);
    EXPECT_EQ (p.getInstrumentSource(), 3);
    EXPECT_EQ (p.getQualityMode(), 1);
}

// A setting that is not text (a NUL, UTF-16 without its byte-order mark) is not read as the
// bit of text before its first NUL: the default is used and the file is kept aside, byte for
// byte, when the setting is next written, as the JSON files are.
TEST_F (UserSettingsTest, SettingsThatAreNotTextReadAsDefaultsAndAreKeptAside)
{
    // Builds UTF-16LE bytes from ASCII by following each character with a zero byte, optionally
    // after the two-byte mark. "Launch1" without the mark has a zero right after 'L', and that
    // must not read as the name "L".
    const auto utf16le = [] (const char* ascii, bool withMark)
    {
        std::string bytes = withMark ? std::string ("\xff\xfe", 2) : std::string();
        for (const char* c = ascii; *c != 0; ++c)
            bytes += std::string (1, *c) + std::string (1, '\0');
        return bytes;
    };

    // Each case gives a trace label, the setting's file, a reader that returns the value as text,
    // and the write the program makes next. It also gives the raw bytes put in the file, the value
    // expected on read, and whether a "-unreadable" copy must exist after the write.
    const struct
    {
        const char* setting;
        juce::File file;
        std::function<juce::String()> read;
        std::function<void()> write; // what the program writes next
        std::string content;
        const char* expected;
        bool keptAside;
    } cases[] = {
        {"launch preset", UserSettings::getLaunchMasterPresetFile(), [] { return MivoraAudioProcessor::loadLaunchMasterPreset(); },
         [] { MivoraAudioProcessor::saveLaunchMasterPreset ("Night Show"); }, utf16le ("Launch1", false), "", true},
        {"launch preset with its mark", UserSettings::getLaunchMasterPresetFile(),
         [] { return MivoraAudioProcessor::loadLaunchMasterPreset(); },
         [] { MivoraAudioProcessor::saveLaunchMasterPreset ("Night Show"); }, utf16le ("Launch1", true), "Launch1", false},
        {"quality mode", UserSettings::getQualityModeFile(),
         [] { return juce::String (MivoraAudioProcessor::loadQualityMode()); },
         [] { UserSettings::writeUserFile (UserSettings::getQualityModeFile(), "0"); }, std::string ("1\0", 2), "0", true},
        {"input source", UserSettings::getInputSourceFile(),
         [] { return juce::String (MivoraAudioProcessor::loadInputSource()); },
         [] { UserSettings::writeUserFile (UserSettings::getInputSourceFile(), "0"); }, utf16le ("2", false), "0", true},
        {"instrument source", UserSettings::getInstrumentSourceFile(),
         [] { return juce::String (MivoraAudioProcessor::loadInstrumentSource()); },
         [] { UserSettings::writeUserFile (UserSettings::getInstrumentSourceFile(), "0"); }, std::string ("3\0\0\0", 4),
         "0", true},
        {"theme", getThemeSettingsFile(), [] { return juce::String (UserSettings::readIntSetting (getThemeSettingsFile(), numThemes - 1)); },
         [] { UserSettings::writeUserFile (getThemeSettingsFile(), "0"); }, std::string ("4\0", 2), "0", true},
        {"a plain number stays in place", UserSettings::getInputSourceFile(),
         [] { return juce::String (MivoraAudioProcessor::loadInputSource()); },
         [] { UserSettings::writeUserFile (UserSettings::getInputSourceFile(), "0"); }, "2\r\n", "2", false},
    };

    // The last case is a control: a plain "2" with CRLF reads as 2, and no copy is kept aside.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.setting);
        // Every case starts with no settings folder, so a copy kept aside by an earlier case
        // cannot satisfy this one.
        UserSettings::getUserSettingsFolder().deleteRecursively();
        ASSERT_TRUE (c.file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (c.file.replaceWithData (c.content.data(), c.content.size()));

        // The read comes before the write, so the unreadable file is still in place when it is
        // read.
        EXPECT_EQ (c.read(), c.expected);
        c.write();

        // The copy sits beside the file, named with the file's stem, then "-unreadable", then the
        // original extension.
        const auto kept = c.file.getSiblingFile (c.file.getFileNameWithoutExtension() + "-unreadable" +
                                                 c.file.getFileExtension());
        EXPECT_EQ (kept.existsAsFile(), c.keptAside);
        if (c.keptAside)
        {
            // The copy must hold the original bytes unchanged, zero bytes included.
            EXPECT_TRUE (bytesOf (kept) == juce::MemoryBlock (c.content.data(), c.content.size()));
        }
    }
}
