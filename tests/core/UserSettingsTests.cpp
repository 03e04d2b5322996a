#include <gtest/gtest.h>

#include <cstring>

#include "processor/MivoraAudioProcessor.h"
#include "core/UserSettings.h"
#include "support/TestSupport.h"

namespace
{
struct UserSettingsTest : ::testing::Test
{
    test::CleanUserFolder clean;
};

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

TEST_F (UserSettingsTest, IntegerReadRule)
{
    struct Case
    {
        const char* content;
        int expected;
    };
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
        file.getParentDirectory().createDirectory();
        file.replaceWithData (c.content, std::strlen (c.content));
        EXPECT_EQ (MivoraAudioProcessor::loadQualityMode(), c.expected) << "'" << c.content << "'";
    }

    file.deleteFile();
    EXPECT_EQ (MivoraAudioProcessor::loadQualityMode(), 0);
    file.createDirectory(); // a folder where the file should be
    EXPECT_EQ (MivoraAudioProcessor::loadQualityMode(), 0);
    file.deleteRecursively();

    UserSettings::writeUserFile (UserSettings::getInputSourceFile(), "3");
    EXPECT_EQ (MivoraAudioProcessor::loadInputSource(), 3);
    UserSettings::writeUserFile (UserSettings::getInputSourceFile(), "7");
    EXPECT_EQ (MivoraAudioProcessor::loadInputSource(), 0);
}

TEST_F (UserSettingsTest, WritesExactBytesWithCrlfLineEnds)
{
    const auto file = UserSettings::getLaunchMasterPresetFile();
    ASSERT_TRUE (UserSettings::writeUserFile (file, "abcdefgh"));
    EXPECT_EQ (bytesOf (file).getSize(), 8u);

    UserSettings::writeUserFile (file, "a\nb\r\nc");
    EXPECT_EQ (bytesOf (file).toString(), "a\r\nb\r\nc");
}

TEST_F (UserSettingsTest, LaunchPresetNameIsTrimmed)
{
    UserSettings::writeUserFile (UserSettings::getLaunchMasterPresetFile(), "   Warm Radio\n");
    EXPECT_EQ (MivoraAudioProcessor::loadLaunchMasterPreset(), "Warm Radio");
    UserSettings::getLaunchMasterPresetFile().deleteFile();
    EXPECT_EQ (MivoraAudioProcessor::loadLaunchMasterPreset(), "");
}

TEST_F (UserSettingsTest, DeletedFolderIsRecreatedOnTheNextWrite)
{
    MivoraAudioProcessor p;
    p.setInputSource (2);
    clean.folder.deleteRecursively();
    p.setInstrumentSource (1);
    EXPECT_TRUE (UserSettings::getInstrumentSourceFile().existsAsFile());
    EXPECT_EQ (clean.folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (UserSettingsTest, WriteLeavesNoTemporaryFilesBehind)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (UserSettings::writeUserFile (UserSettings::getQualityModeFile(), juce::String (i % 2)));
    EXPECT_EQ (clean.folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (clean.folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

TEST_F (UserSettingsTest, NoFolderWhenTheUserFolderIsUnknown)
{
    EXPECT_FALSE (UserSettings::writeUserFile (juce::File(), "1"));
    EXPECT_EQ (UserSettings::readIntSetting (juce::File(), 3), 0);
    EXPECT_EQ (UserSettings::readTextSetting (juce::File()), "");
}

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

    MivoraAudioProcessor::saveLaunchMasterPreset ("Night Show");
    EXPECT_EQ (MivoraAudioProcessor::loadLaunchMasterPreset(), "Night Show");
}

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
