/*
 * Builds the General settings tab. Each control is filled from EditorContext when the page is
 * built, and its handler writes straight back through it. When a write reports failure,
 * settingNotStored re-reads every setting into the controls and shows a message over the page. The
 * pad import runs an asynchronous multi-file chooser whose results reach importPadFiles, which
 * loads the files into soundboard pads in order and summarises the outcome on the status line.
 * Routing and launch-preset rows are hidden outside the standalone app, and resized skips hidden
 * rows so they leave no gap.
 */
#include "ui/views/GeneralSettingsPage.h"

#include "presets/FactoryPresets.h"
#include "presets/MasterPresetFiles.h"
#include "processor/EditorContext.h"
#include "core/UserSettings.h"
#include "soundboard/SoundboardEngine.h"
#include "ui/toolkit/Dialogs.h"
#include "ui/toolkit/EditorLayout.h"
#include "ui/toolkit/Theme.h"

namespace
{
// The first launch-preset item: choosing it stores an empty name, and an empty stored name selects
// it again.
constexpr const char* defaultPresetName = "Default";

// Four items with ids 1 to 4 stand for routing values 0 to 3; routing 2 selects id 3, "1+2". A
// routing outside 0 to 3 gives an id that matches no item.
void fillRoutingBox (juce::ComboBox& box, int routing)
{
    // Item id = routing value + 1.
    box.addItem ("Channel 1", 1);
    box.addItem ("Channel 2", 2);
    box.addItem ("1+2", 3);
    box.addItem ("None", 4);
    // No notification, so showing the stored value never counts as a user choice.
    box.setSelectedId (routing + 1, juce::dontSendNotification);
}
} // namespace

GeneralSettingsPage::GeneralSettingsPage (EditorContext& c) : context (c)
{
    autoReconnectLabel.setText ("Auto-reconnect to last-used audio device", juce::dontSendNotification);
    micInputLabel.setText ("Mic Input", juce::dontSendNotification);
    instrumentInputLabel.setText ("Instrument Input", juce::dontSendNotification);
    soundboardLabel.setText ("Soundboard", juce::dontSendNotification);
    processingModeLabel.setText ("Processing Mode", juce::dontSendNotification);
    launchPresetLabel.setText ("Master Preset at Launch", juce::dontSendNotification);

    for (auto* label : {&autoReconnectLabel, &micInputLabel, &instrumentInputLabel, &soundboardLabel,
                        &processingModeLabel, &launchPresetLabel})
        label->setFont (juce::Font (EditorLayout::Fonts::settingsCaption, juce::Font::plain));

    // Kept for the device settings to come: nothing reads or stores it.
    autoReconnectToggle.setToggleState (true, juce::dontSendNotification);

    fillRoutingBox (micInputBox, context.getInputSource());
    micInputBox.onChange = [this]
    {
        // The id minus one is the routing value again. A false return means the setting was not
        // stored.
        if (!context.setInputSource (micInputBox.getSelectedId() - 1))
            settingNotStored (UserSettings::getInputSourceFile());
    };
    fillRoutingBox (instrumentInputBox, context.getInstrumentSource());
    instrumentInputBox.onChange = [this]
    {
        if (!context.setInstrumentSource (instrumentInputBox.getSelectedId() - 1))
            settingNotStored (UserSettings::getInstrumentSourceFile());
    };

    importPadsButton.setTooltip ("Select up to 12 audio files -- assigned to pads 1-12 in the order you pick them");
    importPadsButton.onClick = [this] { importPadsBatch(); };

    importStatusLabel.setFont (juce::Font (EditorLayout::Fonts::importStatus, juce::Font::plain));
    applyThemeColours();
    importStatusLabel.setJustificationType (juce::Justification::centredLeft);

    // Quality mode 1 is Studio; any other value shows the toggle off.
    studioModeToggle.setToggleState (context.getQualityMode() == 1, juce::dontSendNotification);
    studioModeToggle.setTooltip (
        "Studio Mode: 2x-oversampled Gate/Compressor (reduced aliasing) plus a linear-phase Character EQ (same "
        "curve, more transparent) -- genuinely adds latency (reported to your DAW/interface), so it's recommended "
        "for recording/streaming setups with headroom to spare, not necessarily live monitoring on modest hardware.");
    studioModeToggle.onClick = [this]
    {
        if (!context.setQualityMode (studioModeToggle.getToggleState() ? 1 : 0))
            settingNotStored (UserSettings::getQualityModeFile());
    };

    fillLaunchPresetBox();
    launchPresetBox.onChange = [this]
    {
        const auto name = launchPresetBox.getText();
        // "Default" is stored as an empty string, which is how fillLaunchPresetBox recognises it
        // on the way back.
        if (!context.setLaunchMasterPreset (name == defaultPresetName ? juce::String() : name))
            settingNotStored (UserSettings::getLaunchMasterPresetFile());
    };

    for (auto* child : std::initializer_list<juce::Component*>{
             &autoReconnectLabel, &autoReconnectToggle, &micInputLabel, &micInputBox, &instrumentInputLabel,
             &instrumentInputBox, &soundboardLabel, &importPadsButton, &importStatusLabel, &processingModeLabel,
             &studioModeToggle, &launchPresetLabel, &launchPresetBox})
        addAndMakeVisible (child);

    // Routing and the launch preset belong to the standalone application only.
    const bool standalone = context.isStandalone();
    // Hidden before the first layout; resized checks isVisible, so these rows take no space in a
    // plugin host.
    for (auto* child :
         std::initializer_list<juce::Component*>{&micInputLabel, &micInputBox, &instrumentInputLabel,
                                                 &instrumentInputBox, &launchPresetLabel, &launchPresetBox})
        child->setVisible (standalone);
}

GeneralSettingsPage::~GeneralSettingsPage()
{
    // Any message window still open over the page is closed before the page goes away.
    messages.closeAll();
}

void GeneralSettingsPage::settingNotStored (const juce::File& file)
{
    // Re-reading first makes the controls show the values actually in effect before the message
    // appears.
    showSettings();
    showWriteFailureOver (*this, messages, file);
}

void GeneralSettingsPage::showSettings()
{
    // Set without notification, so refreshing the controls does not re-enter their onChange
    // handlers and retry the failed write.
    micInputBox.setSelectedId (context.getInputSource() + 1, juce::dontSendNotification);
    instrumentInputBox.setSelectedId (context.getInstrumentSource() + 1, juce::dontSendNotification);
    studioModeToggle.setToggleState (context.getQualityMode() == 1, juce::dontSendNotification);
    // Cleared first because fillLaunchPresetBox only appends, and it numbers ids from 1 again.
    launchPresetBox.clear (juce::dontSendNotification);
    fillLaunchPresetBox();
}

void GeneralSettingsPage::fillLaunchPresetBox()
{
    // Ids run on from 1 across Default, the factory presets and the user presets, so each item has
    // its own id even when names repeat.
    int nextId = 1;
    launchPresetBox.addItem (defaultPresetName, nextId++);
    for (const auto& preset : getFactoryPresets())
        launchPresetBox.addItem (preset.name, nextId++);

    // Read afresh: another instance may have saved presets since this editor was built.
    for (const auto& preset : loadUserPresets())
        if (preset.name.isNotEmpty()) // a nameless entry in a hand-edited file cannot be listed
            launchPresetBox.addItem (preset.name, nextId++);

    // Matched by text, and the first item with the stored name wins. So a user preset that shares
    // a factory preset's name selects the factory entry. A stored name that no item has, such as a
    // deleted preset, falls back to Default, id 1.
    const auto stored = context.getLaunchMasterPreset();
    int selectedId = 1;
    if (stored.isNotEmpty())
        for (int i = 0; i < launchPresetBox.getNumItems(); ++i)
            if (launchPresetBox.getItemText (i) == stored)
            {
                selectedId = launchPresetBox.getItemId (i);
                break;
            }
    launchPresetBox.setSelectedId (selectedId, juce::dontSendNotification);
}

void GeneralSettingsPage::importPadsBatch()
{
    // Held in a member so the chooser outlives this call while the asynchronous dialog is open; a
    // new import replaces the chooser kept from the one before.
    padChooser = std::make_unique<juce::FileChooser> ("Choose up to 12 audio files -- assigned to pads 1-12 in order",
                                                      juce::File(), SoundboardEngine::getPadFileWildcard());

    // The chooser dies with the page, but its answer arrives later: only a living page takes it.
    padChooser->launchAsync (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
            juce::FileBrowserComponent::canSelectMultipleItems,
        [safeThis = juce::Component::SafePointer<GeneralSettingsPage> (this)] (const juce::FileChooser& chooser)
        {
            if (safeThis != nullptr)
                safeThis->importPadFiles (chooser.getResults());
        });
}

void GeneralSettingsPage::importPadFiles (const juce::Array<juce::File>& files)
{
    // Counts every chosen file, including those past twelve, so the report can say how many went
    // unused.
    const int numSelected = files.size();
    if (numSelected == 0)
        return;

    auto& soundboard = context.getSoundboard();
    int loaded = 0, skipped = 0;
    // File i goes to pad index i. With 14 files, files 0 to 11 are tried and 12 and 13 are
    // ignored.
    for (int i = 0; i < juce::jmin (numSelected, maxImportedPads); ++i)
    {
        // A failed load with no store failure counts as skipped, the case the status text calls an
        // unsupported format.
        if (soundboard.loadPadFile (i, files.getReference (i)))
            ++loaded;
        else if (soundboard.didLastStoreFail())
            break; // the rest would fail alike: the pads loaded so far are stored, the others untouched
        else
            ++skipped;
    }

    // After a break, loaded plus skipped is less than the files tried; the text reports only the
    // counted ones.
    importStatusLabel.setText (describeImport (loaded, skipped, numSelected), juce::dontSendNotification);
    // Reflects the last load attempted, so it is true when the loop broke off, and also when the
    // final file's store failed.
    if (soundboard.didLastStoreFail())
        showWriteFailureOver (*this, messages, SoundboardEngine::getSettingsFile());
}

juce::String GeneralSettingsPage::describeImport (int loaded, int skipped, int numSelected)
{
    // Example: describeImport (1, 0, 1) gives "1 pad loaded"; describeImport (10, 2, 14) gives the
    // longer text shown in the header.
    auto text = juce::String (loaded) + " pad" + (loaded == 1 ? "" : "s") + " loaded";
    if (skipped > 0)
        text << ", " << skipped << " skipped (unsupported format)";
    // Depends only on how many files were selected, not on how many loaded.
    if (numSelected > maxImportedPads)
        text << " -- only the first " << maxImportedPads << " of " << numSelected << " selected files were used";
    return text;
}

void GeneralSettingsPage::applyThemeColours()
{
    // Caption colours are picked to stay readable over the theme's panel colour; the status line
    // uses the dimmer text colour.
    const auto& theme = getTheme (getCurrentThemeIndex());
    const auto panel = plainSurface (theme.panel);
    for (auto* label : {&autoReconnectLabel, &micInputLabel, &instrumentInputLabel, &soundboardLabel,
                        &processingModeLabel, &launchPresetLabel})
        label->setColour (juce::Label::textColourId, readableTextColour (theme.textSecondary, panel));
    importStatusLabel.setColour (juce::Label::textColourId, readableTextColour (theme.textDim, panel));
    repaint();
}

void GeneralSettingsPage::paint (juce::Graphics& g)
{
    g.fillAll (themePanelColour());
}

void GeneralSettingsPage::resized()
{
    using namespace EditorLayout::SettingsPage;
    // Rows are cut from the top of this area in order, so the order of the calls below is the
    // order on screen.
    auto area = getLocalBounds().reduced (margin);

    // Each row takes rowHeight off the top. The control gets its fixed width at the right, a gap
    // follows, the label takes what is left, and a gap goes below the row.
    const auto row = [&area] (juce::Component& label, juce::Component& control, int controlWidth)
    {
        auto bounds = area.removeFromTop (rowHeight);
        control.setBounds (bounds.removeFromRight (controlWidth));
        bounds.removeFromRight (gap);
        label.setBounds (bounds);
        area.removeFromTop (gap);
    };

    // A hidden row is skipped entirely, so the rows after it move up.
    if (micInputBox.isVisible())
        row (micInputLabel, micInputBox, routingWidth);
    if (instrumentInputBox.isVisible())
        row (instrumentInputLabel, instrumentInputBox, routingWidth);
    row (autoReconnectLabel, autoReconnectToggle, toggleWidth);
    // An extra gap between groups, on top of the one each row leaves below itself.
    area.removeFromTop (gap);

    row (soundboardLabel, importPadsButton, importWidth);
    // The status line spans the full width under the import row, with no label.
    importStatusLabel.setBounds (area.removeFromTop (importStatusHeight));
    area.removeFromTop (gap);

    row (processingModeLabel, studioModeToggle, studioWidth);

    // The gap before the launch row sits inside the check, so a hidden row leaves no stray space
    // at the bottom.
    if (launchPresetBox.isVisible())
    {
        area.removeFromTop (gap);
        row (launchPresetLabel, launchPresetBox, launchWidth);
    }
}
