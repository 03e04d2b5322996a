/*
 * Checks the general settings page against a real processor. It covers the row layout in
 * standalone and plug-in builds, and that routing, studio mode and launch preset choices reach the
 * processor and the user settings files and come back when the page is reopened. It also covers
 * the wording of the import status line, how chosen files fill the soundboard pads, and the theme
 * colours the page paints. PageFixture lays out every page at a fixed 360 x 464. ImportFolder
 * provides a temporary folder of real WAV files and non-audio files and deletes it when it goes.
 */
#include "ui/UiTestSupport.h"

#include "core/UserSettings.h"
#include "presets/FactoryPresets.h"
#include "presets/MasterPresetFiles.h"
#include "processor/MivoraAudioProcessor.h"
#include "support/TestSupport.h"
#include "ui/views/GeneralSettingsPage.h"

namespace
{
// Every expected rectangle below assumes this size; for example a control at x 224 that is 120
// wide ends at 344, which leaves a 16-pixel right margin in a 360-wide page.
constexpr int pageWidth = 360, pageHeight = 464;

struct PageFixture : ::testing::Test
{
    // Builds a fresh page on the given processor and gives it its bounds, so its rows are laid out
    // before any test reads them; the caller owns the page.
    std::unique_ptr<GeneralSettingsPage> open (MivoraAudioProcessor& p)
    {
        auto page = std::make_unique<GeneralSettingsPage> (p);
        page->setBounds (0, 0, pageWidth, pageHeight);
        return page;
    }

    // A fixture member, so it lives exactly as long as each TEST_F using PageFixture and is built
    // before any page.
    test::CleanUserFolder clean;
};

juce::String fileText (const juce::File& file)
{
    return file.loadFileAsString();
}

// A short sine as a real WAV file.
void writeWav (const juce::File& file)
{
    // 4410 mono samples at the 44100 Hz written below make a tenth of a second, at an amplitude of
    // 0.25.
    juce::AudioBuffer<float> data (1, 4410);
    for (int i = 0; i < data.getNumSamples(); ++i)
        data.setSample (0, i, 0.25f * std::sin (0.05f * (float)i));
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    // ASSERT_NE in a void helper only returns from writeWav, not from the calling test, so a
    // failure here shows up later as an unloaded pad.
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    // Once created, the writer owns the stream and deletes it. The unique_ptr releases it only
    // after the writer is known to exist, so the stream is still freed if creation failed. The
    // writer's destructor at the end of the function finishes the file.
    stream.release();
    writer->writeFromAudioSampleBuffer (data, 0, data.getNumSamples());
}

struct ImportFolder
{
    ImportFolder()
    {
        // getNonexistentChildFile picks an unused name starting with "pads", so each ImportFolder
        // gets a folder of its own.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("pads", "");
        folder.createDirectory();
    }
    // Removes every file that wav and garbage wrote, whatever the test did with them.
    ~ImportFolder() { folder.deleteRecursively(); }

    // Writes pad<n>.wav, for example wav (99) gives pad99.wav, and returns it ready to import.
    juce::File wav (int n)
    {
        auto f = folder.getChildFile ("pad" + juce::String (n) + ".wav");
        writeWav (f);
        return f;
    }
    // Plain text under whatever name is given, so the import must reject it even when the
    // extension looks like audio.
    juce::File garbage (const juce::String& name)
    {
        auto f = folder.getChildFile (name);
        f.replaceWithText ("this is not audio at all");
        return f;
    }
    juce::File folder;
};
} // namespace

// Every figure relative to the page: the standalone shows routing and the launch preset, the plug-in leaves their rows
// out.
TEST_F (PageFixture, RowsOfTheStandaloneAndThePlugIn)
{
    using R = juce::Rectangle<int>;
    struct Row
    {
        juce::Component* label;
        juce::Component* control;
        R labelBounds, controlBounds;
    };

    {
        auto p = test::createProcessor (true);
        auto page = open (*p);
        // In the standalone, every label starts at x 16 and every control ends at x 344. The first
        // three rows sit 32 apart (16, 48, 80), and a 16-pixel gap follows the auto-reconnect row
        // (104 to 120).
        const Row rows[] = {
            {&page->micInputLabel, &page->micInputBox, R (16, 16, 200, 24), R (224, 16, 120, 24)},
            {&page->instrumentInputLabel, &page->instrumentInputBox, R (16, 48, 200, 24), R (224, 48, 120, 24)},
            {&page->autoReconnectLabel, &page->autoReconnectToggle, R (16, 80, 280, 24), R (304, 80, 40, 24)},
            {&page->soundboardLabel, &page->importPadsButton, R (16, 120, 180, 24), R (204, 120, 140, 24)},
            {&page->processingModeLabel, &page->studioModeToggle, R (16, 180, 120, 24), R (144, 180, 200, 24)},
            {&page->launchPresetLabel, &page->launchPresetBox, R (16, 220, 160, 24), R (184, 220, 160, 24)},
        };
        for (const auto& row : rows)
        {
            EXPECT_TRUE (row.label->isVisible() && row.control->isVisible()) << row.control->getName();
            EXPECT_EQ (row.label->getBounds(), row.labelBounds) << row.control->getName();
            EXPECT_EQ (row.control->getBounds(), row.controlBounds) << row.control->getName();
        }
        // The status line spans both margins (16 + 328 = 344) and starts 8 pixels below the import
        // row, which ends at 144.
        EXPECT_EQ (page->importStatusLabel.getBounds(), R (16, 152, 328, 20));
    }
    {
        auto p = test::createProcessor (false);
        auto page = open (*p);
        for (auto* standaloneOnly : std::initializer_list<juce::Component*>{
                 &page->micInputLabel, &page->micInputBox, &page->instrumentInputLabel, &page->instrumentInputBox,
                 &page->launchPresetLabel, &page->launchPresetBox})
            EXPECT_FALSE (standaloneOnly->isVisible());
        // The plug-in stacks the same gaps from the top: auto-reconnect at 16, import at 16 + 24 +
        // 16 = 56, status at 56 + 24 + 8 = 88, studio mode at 88 + 20 + 8 = 116.
        EXPECT_EQ (page->autoReconnectToggle.getBounds(), R (304, 16, 40, 24));
        EXPECT_EQ (page->importPadsButton.getBounds(), R (204, 56, 140, 24));
        EXPECT_EQ (page->importStatusLabel.getBounds(), R (16, 88, 328, 20));
        EXPECT_EQ (page->studioModeToggle.getBounds(), R (144, 116, 200, 24));
        // Auto-reconnect starts on, and the status line stays empty until an import runs.
        EXPECT_TRUE (page->autoReconnectToggle.getToggleState());
        EXPECT_TRUE (page->importStatusLabel.getText().isEmpty());
    }
}

TEST_F (PageFixture, RoutingChoicesAreStoredAndShownOnReopening)
{
    auto p = test::createProcessor (true);
    {
        auto page = open (*p);
        EXPECT_EQ (page->micInputBox.getText(), "Channel 1");
        EXPECT_EQ (page->micInputBox.getNumItems(), 4);
        // Item ids are one above the stored source: id 3 is stored as 2 and id 4 as 3.
        page->micInputBox.setSelectedId (3);        // "1+2"
        page->instrumentInputBox.setSelectedId (4); // "None"
        // setSelectedId notifies asynchronously by default, so the processor only changes once the
        // message loop has run.
        uitest::runMessageLoopUntil ([&] { return p->getInputSource() == 2 && p->getInstrumentSource() == 3; });
    }
    EXPECT_EQ (p->getInputSource(), 2);
    EXPECT_EQ (p->getInstrumentSource(), 3);
    // Each choice is written as the bare number in its own settings file.
    EXPECT_EQ (fileText (UserSettings::getInputSourceFile()), "2");
    EXPECT_EQ (fileText (UserSettings::getInstrumentSourceFile()), "3");

    // A new processor reads the files; the page shows what it holds.
    p.reset();
    // Built only after the first processor is gone, so the values shown come from the settings
    // files.
    auto next = test::createProcessor (true);
    auto page = open (*next);
    EXPECT_EQ (page->micInputBox.getText(), "1+2");
    EXPECT_EQ (page->instrumentInputBox.getText(), "None");
}

TEST_F (PageFixture, StudioModeChangesTheReportedLatencyAtOnce)
{
    UI_NEEDS_DISPLAY();
    auto p = test::createProcessor (false);
    // Preparing at a fixed rate and block size gives a baseline latency to compare the studio mode
    // against.
    p->prepareToPlay (48000.0, 256);
    const int before = p->getLatencySamples();

    auto page = open (*p);
    uitest::TestWindow window (*page, pageWidth, pageHeight);
    EXPECT_FALSE (page->studioModeToggle.getToggleState());
    window.click (page->studioModeToggle.getBounds().getCentre().toFloat());

    EXPECT_EQ (p->getQualityMode(), 1);
    // Studio mode adds exactly 511 samples to the reported latency at once, with no new
    // prepareToPlay call.
    EXPECT_EQ (p->getLatencySamples(), before + 511);
    EXPECT_EQ (fileText (UserSettings::getQualityModeFile()), "1");

    // A second page on the same processor shows the stored mode, so the toggle is read from the
    // processor rather than kept by one page.
    auto reopened = open (*p);
    EXPECT_TRUE (reopened->studioModeToggle.getToggleState());

    // Clicks the first page again, since the window still shows it; latency returns to the
    // baseline.
    window.click (page->studioModeToggle.getBounds().getCentre().toFloat());
    EXPECT_EQ (p->getQualityMode(), 0);
    EXPECT_EQ (p->getLatencySamples(), before);
}

TEST_F (PageFixture, LaunchPresetListAndItsFile)
{
    MasterPreset mine;
    mine.name = "My Voice";
    mine.isUser = true;
    ASSERT_TRUE (saveUserPresets ({mine}));

    auto p = test::createProcessor (true);
    auto page = open (*p);
    auto& box = page->launchPresetBox;
    const auto& factory = getFactoryPresets();
    // Items are "Default", then each factory preset in order, then each user preset; with N
    // factory presets that gives N + 2 items, with the user preset at index N + 1.
    ASSERT_EQ (box.getNumItems(), 1 + (int)factory.size() + 1);
    EXPECT_EQ (box.getItemText (0), "Default");
    EXPECT_EQ (box.getItemText (1), factory.front().name);
    EXPECT_EQ (box.getItemText ((int)factory.size()), factory.back().name);
    EXPECT_EQ (box.getItemText ((int)factory.size() + 1), "My Voice");
    // With no launch preset stored, the selected id is 1, which is "Default".
    EXPECT_EQ (box.getSelectedId(), 1);

    box.setSelectedItemIndex (box.getNumItems() - 1);
    uitest::runMessageLoopUntil ([&] { return fileText (UserSettings::getLaunchMasterPresetFile()) == "My Voice"; });
    EXPECT_EQ (fileText (UserSettings::getLaunchMasterPresetFile()), "My Voice");
    EXPECT_EQ (open (*p)->launchPresetBox.getText(), "My Voice");

    // Choosing "Default" leaves an empty file rather than deleting it, so the wait checks both
    // that the file exists and that it is empty.
    box.setSelectedId (1);
    uitest::runMessageLoopUntil ([&] {
        return UserSettings::getLaunchMasterPresetFile().existsAsFile() &&
               fileText (UserSettings::getLaunchMasterPresetFile()).isEmpty();
    });
    ASSERT_TRUE (UserSettings::getLaunchMasterPresetFile().existsAsFile());
    EXPECT_EQ (fileText (UserSettings::getLaunchMasterPresetFile()), "");

    // A stored name no preset has shows "Default" and stays stored.
    UserSettings::writeUserFile (UserSettings::getLaunchMasterPresetFile(), "Gone Preset");
    EXPECT_EQ (open (*p)->launchPresetBox.getText(), "Default");
    EXPECT_EQ (fileText (UserSettings::getLaunchMasterPresetFile()), "Gone Preset");
}

TEST (GeneralSettingsPageImport, StatusLineGrammar)
{
    struct Case
    {
        int loaded, skipped, selected;
        const char* text;
    };
    // Cases show the rules: "pad" only for exactly one loaded, a skipped clause only when
    // something was skipped, and the note about the first 12 only when more than 12 were selected.
    const Case cases[] = {
        {1, 0, 1, "1 pad loaded"},
        {0, 1, 1, "0 pads loaded, 1 skipped (unsupported format)"},
        {12, 0, 12, "12 pads loaded"},
        {1, 11, 12, "1 pad loaded, 11 skipped (unsupported format)"},
        {12, 0, 13, "12 pads loaded -- only the first 12 of 13 selected files were used"},
        {10, 2, 14,
         "10 pads loaded, 2 skipped (unsupported format) -- only the first 12 of 14 selected files were used"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (GeneralSettingsPage::describeImport (c.loaded, c.skipped, c.selected), c.text);
}

TEST_F (PageFixture, ImportFillsPadsInOrderAndReports)
{
    ImportFolder files;
    auto p = test::createProcessor (false);
    auto page = open (*p);
    auto& pads = p->getSoundboard();

    // Fourteen files; the fourth does not open and the eighth is an ".m4a" no reader takes.
    juce::Array<juce::File> chosen;
    // Files 3 and 7 are not audio; files 12 and 13 lie past the first twelve and are never read.
    // That gives 10 loaded and 2 skipped.
    for (int i = 0; i < 14; ++i)
        chosen.add (i == 3 ? files.garbage ("broken.mp3") : i == 7 ? files.garbage ("voice.m4a") : files.wav (i));

    page->importPadFiles (chosen);
    EXPECT_EQ (page->importStatusLabel.getText(),
               "10 pads loaded, 2 skipped (unsupported format) -- only the first 12 of 14 selected files were used");
    for (int pad = 0; pad < 12; ++pad)
    {
        // Pads follow file positions, so a skipped file leaves its pad empty instead of moving
        // later files up.
        const bool expected = pad != 3 && pad != 7;
        EXPECT_EQ (pads.isPadLoaded (pad), expected) << pad;
        if (expected)
        {
            EXPECT_EQ (pads.getPadFilePath (pad), chosen[pad].getFullPathName()) << pad;
        }
    }

    // A cancelled chooser leaves the status line alone; one file goes to pad 1.
    page->importPadFiles ({});
    EXPECT_TRUE (page->importStatusLabel.getText().startsWith ("10 pads loaded"));
    // A later one-file import replaces pad 0 only; pad 1 keeps the file from the earlier import.
    const auto single = files.wav (99);
    page->importPadFiles ({single});
    EXPECT_EQ (page->importStatusLabel.getText(), "1 pad loaded");
    EXPECT_EQ (pads.getPadFilePath (0), single.getFullPathName());
    EXPECT_EQ (pads.getPadFilePath (1), chosen[1].getFullPathName());
}

TEST_F (PageFixture, PaintsThePanelColour)
{
    uitest::ScopedTheme theme (3);
    auto p = test::createProcessor (false);
    auto page = open (*p);
    const auto image = uitest::paint (*page);
    // Two far-apart points both carry the theme's panel colour, so the fill covers the whole page.
    EXPECT_EQ (uitest::argb (image, 2, 2), getTheme (3).panel.getARGB());
    EXPECT_EQ (uitest::argb (image, 200, 400), getTheme (3).panel.getARGB());
    EXPECT_EQ (page->importStatusLabel.findColour (juce::Label::textColourId), getTheme (3).textDim);
    EXPECT_EQ (page->micInputLabel.findColour (juce::Label::textColourId), getTheme (3).textSecondary);
}
