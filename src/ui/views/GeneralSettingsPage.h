#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ui/toolkit/DesktopWindows.h"

class EditorContext;

// The "General" tab: the standalone application's input routing and launch preset, the
// batch import of twelve pad files, and Studio Mode. Every change goes straight to the
// processor, the soundboard or a settings file; the page keeps no state of its own.
class GeneralSettingsPage final : public juce::Component
{
public:
    static constexpr int maxImportedPads = 12;

    explicit GeneralSettingsPage (EditorContext& context);
    ~GeneralSettingsPage() override;

    // Restyles the page for the current theme.
    void applyThemeColours();
    void paint (juce::Graphics&) override;
    void resized() override;

    // Opens the multi-file chooser; its answer goes to importPadFiles.
    void importPadsBatch();
    // Loads the first twelve files into pads 1 to 12 in order and reports on the status line;
    // an empty list (a cancelled chooser) changes nothing.
    void importPadFiles (const juce::Array<juce::File>& files);
    // "10 pads loaded, 2 skipped (unsupported format) -- only the first 12 of 14 selected files were used"
    static juce::String describeImport (int loaded, int skipped, int numSelected);

    juce::FileChooser* getPadChooser() const noexcept { return padChooser.get(); }

    juce::Label autoReconnectLabel;
    juce::ToggleButton autoReconnectToggle;
    juce::Label micInputLabel;
    juce::ComboBox micInputBox;
    juce::Label instrumentInputLabel;
    juce::ComboBox instrumentInputBox;
    juce::Label soundboardLabel;
    juce::TextButton importPadsButton{"Import 12 Pads..."};
    juce::Label importStatusLabel;
    juce::Label processingModeLabel;
    juce::ToggleButton studioModeToggle{"Studio Mode (adds latency)"};
    juce::Label launchPresetLabel;
    juce::ComboBox launchPresetBox;

private:
    void fillLaunchPresetBox();
    // A setting whose file could not be written did not change: the controls show the value
    // in effect again and the user is told.
    void settingNotStored (const juce::File& file);
    void showSettings();

    EditorContext& context;
    std::unique_ptr<juce::FileChooser> padChooser;
    DesktopWindowCloser messages;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneralSettingsPage)
};
