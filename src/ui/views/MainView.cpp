#include "ui/views/MainView.h"
#include "ui/views/SettingsWindow.h"

#include "core/ParamIDs.h"
#include "core/UpdateChecker.h"
#include "presets/FactoryPresets.h"
#include "presets/MasterPresetFiles.h"
#include "presets/MasterPresetLibrary.h"
#include "ui/toolkit/Theme.h"

#include <algorithm>

namespace
{
juce::StringArray presetNames (PresetModule module)
{
    juce::StringArray names;
    for (const auto& preset : getModulePresets (module))
        names.add (preset.name);
    return names;
}

// Frame order: Control, Character, Atmosphere, Texture, Motion, Pitcher (no gain knob).
std::array<juce::String, 5> gainIds()
{
    return {ParamIDs::controlGainDb, ParamIDs::characterGainDb, ParamIDs::atmosphereGainDb, ParamIDs::powerGainDb,
            ParamIDs::motionGainDb};
}
std::array<juce::String, 6> activeIds()
{
    return {ParamIDs::controlActive, ParamIDs::characterActive, ParamIDs::atmosphereActive,
            ParamIDs::powerActive,   ParamIDs::motionActive,    ParamIDs::pitcherActive};
}

// The module colours of the theme "Poppo", Control to Motion.
constexpr int poppoThemeIndex = 9;
const std::array<juce::uint32, 5> poppoColours{0xFFA7E00B, 0xFF25B0E9, 0xFFEE1489, 0xFFCC823D, 0xFF9B5DE5};
} // namespace

MainView::MainView (EditorContext& c, LevelGetter inputLevel, LevelGetter outputLevel)
    : context (c), apvts (c.getValueTreeState()), masterPresets (c.getMasterPresetLibrary()),
      topBar (c.getValueTreeState(), [&c] { return c.getUpdateChecker().isUpdateAvailable(); }),
      bottomBar (topBar, apvts, std::move (inputLevel), std::move (outputLevel), c.getMidiLearn(), c.getHotkeys()),
      controlPanel (topBar, apvts),
      controlFrame ("Control", "Compressor", presetNames (PresetModule::control), controlPanel, topBar, true, true,
                    true),
      characterPanel (topBar, apvts),
      characterFrame ("Character", "EQ", presetNames (PresetModule::character), characterPanel, topBar, true, true,
                      true),
      // The send meters' feeds, in the panel's order.
      atmospherePanel (
          topBar, apvts, [&c] { return c.getReverbSendInDb(); }, [&c] { return c.getReverbDuckingDb(); },
          [&c] { return c.getReverbSendOutDb(); }, [&c] { return c.getDelaySendInDb(); },
          [&c] { return c.getDelayDuckingDb(); }, [&c] { return c.getDelaySendOutDb(); }),
      atmosphereFrame ("Atmosphere", "Space", presetNames (PresetModule::atmosphere), atmospherePanel, topBar, true,
                       true, true),
      texturePanel (topBar, apvts),
      textureFrame ("Texture", "FX", presetNames (PresetModule::texture), texturePanel, topBar, true, true, true),
      motionPanel (topBar, apvts),
      motionFrame ("Motion", "FX", presetNames (PresetModule::motion), motionPanel, topBar, true, true, true),
      pitcherPanel (topBar, apvts, c.getMidiLearn()),
      pitcherFrame ("Pitcher", "Pitch Correction", {}, pitcherPanel, topBar, true, false, false),
      stageView (c.getValueTreeState(), topBar, c.getSoundboard(), c.getMidiLearn(), c.getHotkeys()),
      instrumentEqView (c.getValueTreeState()), instrumentPreampView (c.getValueTreeState()),
      presetSelection (c.getValueTreeState())
{
    addAndMakeVisible (topBar);
    addAndMakeVisible (bottomBar);
    for (auto* frame : getFrames())
        addAndMakeVisible (frame);

    texturePanel.setCompact (true);
    motionPanel.setCompact (true);

    for (juce::Component* page :
         {(juce::Component*)&stageView, (juce::Component*)&instrumentEqView, (juce::Component*)&instrumentPreampView})
    {
        addChildComponent (page);
        page->setVisible (false);
    }

    bindFrames();

    // The stage's EQ and PREAMP buttons open their pages on the right button.
    stageView.instrumentContent.eqButton.onRightClick = [this] { showInstrumentEqView(); };
    stageView.instrumentContent.preampButton.onRightClick = [this] { showInstrumentPreampView(); };

    topBar.stageButton.setClickingTogglesState (true);
    topBar.stageButton.onClick = [this] { stageButtonClicked(); };

    connectPresetSelectors();
    applyFirstRunModulePresets();
    presetSelection.syncToParameters();
    startMasterPresets();
    connectMasterPresetButtons();

    getThemeChangeBroadcaster().addChangeListener (this);
    changeListenerCallback (nullptr);

    // The gear opens the settings window, or brings the one already open to the front.
    topBar.onSettingsClicked = [this] { SettingsWindow::openOrBringToFront (context, settingsWindow); };
}

MainView::~MainView()
{
    getThemeChangeBroadcaster().removeChangeListener (this);
    presetSelection.onShownEntryChanged = nullptr;
}

std::array<ModuleFrame*, 6> MainView::getFrames() noexcept
{
    return {&controlFrame, &characterFrame, &atmosphereFrame, &textureFrame, &motionFrame, &pitcherFrame};
}

ModuleFrame& MainView::getPresetFrame (PresetModule module) noexcept
{
    return *getFrames()[(size_t)module];
}

void MainView::bindFrames()
{
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    const auto frames = getFrames();
    const auto gain = gainIds();
    const auto active = activeIds();
    for (size_t i = 0; i < frames.size(); ++i)
    {
        auto& frame = *frames[i];
        if (i < gain.size())
        {
            frame.gainKnob.slider.setRange (-24.0, 24.0, 0.0);
            gainAttachments[i] = std::make_unique<SliderAttachment> (apvts, gain[i], frame.gainKnob.slider);
            // The attachment turned the slider's double-click return back on.
            RightClickReset::keepSliderClicksForMenu (frame.gainKnob.slider);
        }

        bypassAttachments[i] = std::make_unique<ButtonAttachment> (apvts, active[i], frame.bypassButton);
        // RESET turns the module on; the button's click message reaches the attachment at once.
        bypassResets.push_back (std::make_unique<RightClickReset> (
            frame.bypassButton, [&frame] { frame.bypassButton.setToggleState (true, juce::sendNotificationSync); },
            &context.getMidiLearn(), &context.getHotkeys(), active[i]));
    }
}

void MainView::connectPresetSelectors()
{
    presetSelection.onShownEntryChanged = [this] (PresetModule module, int index)
    { getPresetFrame (module).presetSelector.setSelectedItemIndex (index, juce::dontSendNotification); };

    for (int m = 0; m < numPresetModules; ++m)
    {
        const auto module = static_cast<PresetModule> (m);
        auto& selector = getPresetFrame (module).presetSelector;
        selector.onChange = [this, module, &selector]
        {
            const int index = selector.getSelectedItemIndex();
            if (index >= 0)
                presetSelection.showEntry (module, index);
        };
    }
}

void MainView::applyFirstRunModulePresets()
{
    // Only the first editor of a processor whose state was never restored.
    if (context.isStateInitialised())
        return;
    applyInitialModulePresets (apvts);
    context.markStateInitialised();
    // A Linux VST3 host builds the editor before attaching it, while the plug-in's messages still
    // run on a thread of their own: changes made then reach the host only with audio blocks.
    firstRunAnnouncePending = !juce::MessageManager::getInstance()->isThisTheMessageThread();
}

void MainView::announceFirstRunToHost()
{
    if (!firstRunAnnouncePending || !juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;
    firstRunAnnouncePending = false;
    for (int m = 0; m < numPresetModules; ++m)
        for (const auto& value : getModulePresets (static_cast<PresetModule> (m)).front().values)
            if (auto* parameter = apvts.getParameter (value.id))
                parameter->setValueNotifyingHost (parameter->getValue());
}

void MainView::startMasterPresets()
{
    // Another instance may have changed the files since this processor's last editor.
    masterPresets.reload();
    if (context.isStandalone())
    {
        auto name = context.getLaunchMasterPreset();
        if (name.isEmpty() || masterPresets.findMasterPreset (name) == nullptr)
            name = masterPresets.getDefaultPreset().name;
        selectMasterPreset (name);
        return;
    }
    // A plug-in keeps the host's parameters: it only names the first preset they match. The
    // "DELETE" button stays hidden even for a user preset until one is chosen.
    if (masterPresets.selectFirstMatchingPreset())
        topBar.presetBrowserButton.setButtonText (masterPresets.getSelectedPresetName());
}

void MainView::setFocusReturnTarget (juce::Component* component)
{
    for (auto& reset : bypassResets)
        reset->setFocusReturnTarget (component);
    bottomBar.setFocusReturnTarget (component);
    stageView.setFocusReturnTarget (component);
    presetFocusTarget = component;
}

void MainView::closePopups()
{
    // The settings window refers to the processor: it never outlives the editor.
    SettingsWindow::closeIfOpen (settingsWindow);
    topBar.closePopups();
    if (browserReset != nullptr)
        browserReset->closePopup();
    presetWindows.closeAll();
    for (auto& reset : bypassResets)
        reset->closePopup();
    bottomBar.closePopups();
    stageView.closePopups();
    instrumentEqView.closePopups();
    instrumentPreampView.closePopups();
    for (auto* frame : getFrames())
        frame->closePopups();
    controlPanel.closePopups();
    characterPanel.closePopups();
    atmospherePanel.closePopups();
    texturePanel.closePopups();
    motionPanel.closePopups();
    pitcherPanel.closePopups();
}

void MainView::resized()
{
    const int W = getWidth(), H = getHeight();
    const int w = juce::jmax (W - 24, 0);
    const int h = juce::jmax (H - 24, 0);

    const int t = juce::jmin (h, 32);
    topBar.setBounds (12, 12, w, t);
    const int g1 = juce::jmin (h - t, 10);

    const int b = juce::jmin (h - t - g1, 56);
    const int m0 = h - t - g1 - b;
    bottomBar.setBounds (12, 12 + t + g1 + m0, w, b);
    const int g2 = juce::jmin (m0, 10);
    const int m = m0 - g2;

    const juce::Rectangle<int> middle (12, 12 + t + g1, w, m);
    stageView.setBounds (middle);
    instrumentEqView.setBounds (middle);
    instrumentPreampView.setBounds (middle);

    const int c = w / 5;
    const int y0 = 12 + t + g1 + 4;
    const int fh = juce::jmax (m - 8, 0);
    const int cw = juce::jmax (c - 8, 0);
    const auto onStage = [this] (juce::Component& frame) { return frame.getParentComponent() == &stageView; };

    controlFrame.setBounds (16, y0, cw, fh);
    characterFrame.setBounds (c + 16, y0, cw, fh);
    atmosphereFrame.setBounds (onStage (atmosphereFrame) ? stageView.atmosphereSlot
                                                         : juce::Rectangle<int> (2 * c + 16, y0, cw, fh));

    // The last column group takes the remainder of the five columns.
    const int x0 = 3 * c + 16;
    const int r = w - 3 * c;
    const int p = juce::jmin (m, (int)((float)m * 0.34f));
    const int u = m - p;
    const int hw = r / 2;
    const int upperHeight = juce::jmax (u - juce::jmin (u, 8) - 8, 0);

    textureFrame.setBounds (x0, y0, juce::jmax (hw - 8, 0), upperHeight);
    motionFrame.setBounds (onStage (motionFrame)
                               ? stageView.motionSlot
                               : juce::Rectangle<int> (x0 + hw, y0, juce::jmax (r - hw - 8, 0), upperHeight));
    pitcherFrame.setBounds (onStage (pitcherFrame)
                                ? stageView.pitcherSlot
                                : juce::Rectangle<int> (x0, y0 + u, juce::jmax (r - 8, 0), juce::jmax (p - 8, 0)));
}

void MainView::setStageShown (bool shown)
{
    stageView.setVisible (shown);
    for (auto* frame : {&controlFrame, &characterFrame, &textureFrame})
        frame->setVisible (!shown);

    // The same frames move; a component has one parent, so adding it removes it from the other.
    for (auto* frame : {&atmosphereFrame, &motionFrame, &pitcherFrame})
    {
        frame->setVisible (true);
        if (shown)
            stageView.addChildComponent (frame);
        else
            addChildComponent (frame);
    }

    atmospherePanel.setCompact (shown);
    atmosphereFrame.setGainVisible (!shown);
    motionFrame.setGainVisible (!shown);
    resized();
}

void MainView::stageButtonClicked()
{
    auto& button = topBar.stageButton;
    for (juce::Component* overlay : {(juce::Component*)&instrumentEqView, (juce::Component*)&instrumentPreampView})
    {
        if (overlay->isVisible())
        {
            button.setToggleState (true, juce::dontSendNotification);
            button.setButtonText ("Exit stage");
            overlay->setVisible (false);
            stageView.setVisible (true);
            return;
        }
    }

    const bool shown = button.getToggleState();
    button.setButtonText (shown ? "Exit stage" : "Stage");
    setStageShown (shown);
}

void MainView::showInstrumentOverlay (juce::Component& overlay, const juce::String& buttonText)
{
    topBar.stageButton.setButtonText (buttonText);
    overlay.setVisible (true);
    stageView.setVisible (false);
}

void MainView::showInstrumentEqView()
{
    showInstrumentOverlay (instrumentEqView, "Exit EQ");
}

void MainView::showInstrumentPreampView()
{
    showInstrumentOverlay (instrumentPreampView, "Exit Preamp");
}

void MainView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const bool poppo = getCurrentThemeIndex() == poppoThemeIndex;
    const auto frames = getFrames();

    // The Motion knob keeps the theme's accent; its frame still gets the Motion colour.
    for (size_t i = 0; i < 4; ++i)
        frames[i]->gainKnob.setAccentColour (juce::Colour (poppo ? poppoColours[i] : 0u));
    for (size_t i = 0; i < poppoColours.size(); ++i)
        frames[i]->setAccentColour (juce::Colour (poppo ? poppoColours[i] : 0u));
    repaint();
}

// ---- master presets -----------------------------------------------------------------------

void MainView::connectMasterPresetButtons()
{
    topBar.presetBrowserButton.onClick = [this] { showMasterPresetMenu(); };
    topBar.previousPresetButton.onClick = [this] { stepMasterPreset (-1); };
    topBar.nextPresetButton.onClick = [this] { stepMasterPreset (+1); };
    topBar.favoriteButton.onClick = [this] { toggleFavorite(); };
    topBar.savePresetButton.onClick = [this] { saveCurrentStateAsNewMasterPreset(); };
    topBar.deletePresetButton.onClick = [this] { deleteSelectedPreset(); };
    updateFavoriteButton();

    // RESET puts the selected preset's values back; with nothing selected it does nothing.
    browserReset = std::make_unique<RightClickReset> (topBar.presetBrowserButton,
                                                      [this]
                                                      {
                                                          if (getSelectedPresetName().isNotEmpty())
                                                              selectMasterPreset (getSelectedPresetName());
                                                      });
}

const MasterPreset* MainView::findMasterPreset (const juce::String& name) const
{
    return masterPresets.findMasterPreset (name);
}

juce::StringArray MainView::getAllMasterPresetNames() const
{
    return masterPresets.getAllMasterPresetNames();
}

const juce::String& MainView::getSelectedPresetName() const noexcept
{
    return masterPresets.getSelectedPresetName();
}

void MainView::showSelectedPreset()
{
    const auto& name = getSelectedPresetName();
    const auto* preset = findMasterPreset (name);
    topBar.presetBrowserButton.setButtonText (name);
    topBar.deletePresetButton.setVisible (preset != nullptr && preset->isUser);
    updateFavoriteButton();
}

void MainView::selectMasterPreset (const juce::String& name)
{
    if (masterPresets.selectMasterPreset (name, presetSelection))
        showSelectedPreset();
}

void MainView::stepMasterPreset (int delta)
{
    masterPresets.stepMasterPreset (delta, presetSelection);
    showSelectedPreset();
}

juce::PopupMenu MainView::buildMasterPresetMenu (juce::StringArray& names) const
{
    const auto addPreset = [&names] (juce::PopupMenu& menu, const juce::String& name)
    {
        names.add (name);
        menu.addItem (names.size(), name);
    };
    const auto noneYet = [] (juce::PopupMenu& menu)
    {
        if (menu.getNumItems() == 0)
            menu.addItem (1, "(none yet)", false);
    };

    juce::PopupMenu menu;
    addPreset (menu, masterPresets.getDefaultPreset().name);
    menu.addSeparator();

    const auto& factory = getFactoryPresets();
    const auto& favourites = masterPresets.getFavoritePresets();
    juce::PopupMenu favouritesMenu;
    for (const auto& preset : masterPresets.getUserPresets())
        if (favourites.contains (preset.name))
            addPreset (favouritesMenu, preset.name);
    for (const auto& preset : factory)
        if (favourites.contains (preset.name))
            addPreset (favouritesMenu, preset.name);
    noneYet (favouritesMenu);
    menu.addSubMenu ("Favorites", favouritesMenu);

    juce::PopupMenu userMenu;
    for (const auto& preset : masterPresets.getUserPresets())
        addPreset (userMenu, preset.name);
    noneYet (userMenu);
    menu.addSubMenu ("User Presets", userMenu);

    juce::StringArray categories;
    for (const auto& preset : factory)
        categories.addIfNotAlreadyThere (preset.category);
    for (const auto& category : categories)
    {
        juce::PopupMenu categoryMenu;
        for (const auto& preset : factory)
            if (preset.category == category)
                addPreset (categoryMenu, preset.name);
        menu.addSubMenu (category, categoryMenu);
    }

    menu.addSeparator();
    menu.addItem (-2, "Export Selected Preset...", masterPresets.getSelectedUserPreset() != nullptr);
    menu.addItem (-1, "Import Preset...");
    return menu;
}

void MainView::showMasterPresetMenu()
{
    auto names = std::make_shared<juce::StringArray>();
    auto menu = buildMasterPresetMenu (*names);
    juce::Component::SafePointer<MainView> safe (this);
    auto* modalBefore = juce::Component::getCurrentlyModalComponent();
    showMenuFor (menu, topBar.presetBrowserButton,
                 [safe, names] (int result)
                 {
                     if (safe != nullptr)
                         safe->masterPresetMenuClosed (result, *names);
                 });
    // The menu's window is in our look: it closes with the view.
    if (auto* window = juce::Component::getCurrentlyModalComponent(); window != nullptr && window != modalBefore)
        presetWindows.add (*window, false);
}

void MainView::masterPresetMenuClosed (int result, const juce::StringArray& names)
{
    if (result == -1)
        importPresetFromDisk();
    else if (result == -2)
        exportSelectedPresetToDisk();
    else if ((unsigned int)(result - 1) < (unsigned int)names.size())
        selectMasterPreset (names[result - 1]);
}

void MainView::updateFavoriteButton()
{
    auto& button = topBar.favoriteButton;
    const auto& name = getSelectedPresetName();
    button.setEnabled (name.isNotEmpty());
    button.setButtonText (name.isNotEmpty() && masterPresets.isFavorite (name) ? "Unfavorite" : "Favorite");
}

void MainView::toggleFavorite()
{
    masterPresets.toggleFavorite();
    updateFavoriteButton();
}

void MainView::showPresetMessage (const juce::String& title, const juce::String& text)
{
    // Built as the framework's message box is, but in our look and closed with the view.
    std::unique_ptr<juce::AlertWindow> box (getLookAndFeel().createAlertWindow (
        title, text, "OK", {}, {}, juce::MessageBoxIconType::WarningIcon, 1, nullptr));
    box->setLookAndFeel (&getLookAndFeel());
    presetWindows.add (*box, false);
    juce::Component::SafePointer<MainView> safe (this);
    box.release()->enterModalState (true,
                                    juce::ModalCallbackFunction::create (
                                        [safe] (int)
                                        {
                                            if (safe != nullptr)
                                                safe->returnKeyboardFocus();
                                        }),
                                    true);
}

void MainView::returnKeyboardFocus()
{
    // The editor's keys (hotkeys among them) work again once a dialog or chooser has closed.
    if (presetFocusTarget != nullptr && presetFocusTarget->isShowing())
        presetFocusTarget->grabKeyboardFocus();
}

void MainView::saveCurrentStateAsNewMasterPreset()
{
    if (!masterPresets.canAddUserPreset())
    {
        showPresetMessage ("Preset Limit Reached", "You've reached the " +
                                                       juce::String (MasterPresetLibrary::maxUserPresets) +
                                                       "-preset limit. Delete a saved preset before adding a new one.");
        return;
    }

    saveDialog.reset();
    saveDialog = std::make_unique<juce::AlertWindow> ("Save Master Preset",
                                                      "Name this preset:", juce::MessageBoxIconType::NoIcon, nullptr);
    saveDialog->setLookAndFeel (&getLookAndFeel());
    saveDialog->addTextEditor ("name", "My Preset", {}, false);
    saveDialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    saveDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    const int serial = ++saveDialogsOpened;
    juce::Component::SafePointer<MainView> safe (this);
    saveDialog->enterModalState (true,
                                 juce::ModalCallbackFunction::create (
                                     [safe, serial] (int result)
                                     {
                                         if (safe != nullptr && safe->saveDialogsOpened == serial)
                                             safe->saveDialogClosed (result);
                                     }),
                                 false);
}

void MainView::saveDialogClosed (int result)
{
    if (result == 1 && saveDialog != nullptr)
    {
        const auto name = saveDialog->getTextEditorContents ("name");
        if (masterPresets.saveCurrentStateAsNewMasterPreset (name, presetSelection) ==
            MasterPresetLibrary::AddResult::added)
        {
            // Nothing is applied: the parameters already hold what was captured.
            topBar.presetBrowserButton.setButtonText (getSelectedPresetName());
            topBar.deletePresetButton.setVisible (true);
            updateFavoriteButton();
        }
    }
    saveDialog.reset();
    returnKeyboardFocus();
}

void MainView::deleteSelectedPreset()
{
    if (!masterPresets.deleteSelectedPreset())
        return;
    topBar.presetBrowserButton.setButtonText ("Master Preset");
    topBar.deletePresetButton.setVisible (false);
    updateFavoriteButton();
}

void MainView::importPresetFromDisk()
{
    if (!masterPresets.canAddUserPreset())
    {
        showPresetMessage ("Preset Limit Reached",
                           "You've reached the " + juce::String (MasterPresetLibrary::maxUserPresets) +
                               "-preset limit. Delete a saved preset before importing a new one.");
        return;
    }

    presetFileChooser.reset();
    presetFileChooser =
        std::make_unique<juce::FileChooser> ("Import a MIVORA preset", juce::File(), masterPresetFilePattern, true);
    juce::Component::SafePointer<MainView> safe (this);
    presetFileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                    [safe] (const juce::FileChooser& chooser)
                                    {
                                        if (safe == nullptr)
                                            return;
                                        safe->returnKeyboardFocus();
                                        const auto chosen = chooser.getResults();
                                        if (!chosen.isEmpty())
                                            safe->importPresetFile (chosen.getFirst());
                                    });
}

void MainView::importPresetFile (const juce::File& file)
{
    if (!file.existsAsFile())
        return;

    MasterPreset preset;
    if (!readPresetFile (file, preset))
    {
        showPresetMessage ("Import Failed", "\"" + file.getFileName() + "\" isn't a valid MIVORA preset file.");
        return;
    }
    // Stored under a name of its own, then selected and applied.
    if (masterPresets.addImportedPreset (preset, presetSelection) == MasterPresetLibrary::AddResult::added)
        showSelectedPreset();
}

void MainView::exportSelectedPresetToDisk()
{
    const auto* selected = masterPresets.getSelectedUserPreset();
    if (selected == nullptr)
        return;

    exportDialog.reset();
    exportDialog = std::make_unique<juce::AlertWindow> (
        "Export Preset",
        "Author name (shown to anyone who imports this -- leave blank for none):", juce::MessageBoxIconType::NoIcon,
        nullptr);
    exportDialog->setLookAndFeel (&getLookAndFeel());
    exportDialog->addTextEditor ("author", {}, {}, false);
    exportDialog->addButton ("Export", 1, juce::KeyPress (juce::KeyPress::returnKey));
    exportDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    const int serial = ++exportDialogsOpened;
    juce::Component::SafePointer<MainView> safe (this);
    exportDialog->enterModalState (true,
                                   juce::ModalCallbackFunction::create (
                                       [safe, serial, copy = *selected] (int result)
                                       {
                                           if (safe != nullptr && safe->exportDialogsOpened == serial)
                                               safe->exportDialogClosed (result, copy);
                                       }),
                                   false);
}

juce::File MainView::proposedExportFile (const juce::String& presetName)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (documents.getFullPathName().isEmpty())
        return {};
    // A "/" or ":" in a name would point into a folder that does not exist.
    auto fileName = juce::File::createLegalFileName (presetName).trim();
    if (fileName.isEmpty())
        fileName = "Preset";
    return documents.getChildFile (fileName + masterPresetFileExtension);
}

void MainView::exportDialogClosed (int result, MasterPreset preset)
{
    if (result != 1 || exportDialog == nullptr)
    {
        exportDialog.reset();
        returnKeyboardFocus();
        return;
    }

    // The author goes into the exported file only; the stored preset keeps its own.
    preset.author = exportDialog->getTextEditorContents ("author").trim();
    exportDialog.reset();

    presetFileChooser.reset();
    presetFileChooser = std::make_unique<juce::FileChooser> (
        "Export \"" + preset.name + "\"", proposedExportFile (preset.name), masterPresetFilePattern, true);
    juce::Component::SafePointer<MainView> safe (this);
    presetFileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                        juce::FileBrowserComponent::warnAboutOverwriting,
                                    [safe, preset] (const juce::FileChooser& chooser)
                                    {
                                        if (safe == nullptr)
                                            return;
                                        safe->returnKeyboardFocus();
                                        const auto chosen = chooser.getResults();
                                        if (!chosen.isEmpty())
                                            safe->exportPresetFile (preset, chosen.getFirst());
                                    });
}

void MainView::exportPresetFile (const MasterPreset& preset, const juce::File& file)
{
    if (!writePresetFile (preset, file))
        showPresetMessage ("Export Failed", "Couldn't write to \"" + file.getFullPathName() + "\".");
}
