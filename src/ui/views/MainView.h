#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "presets/MasterPreset.h"
#include "presets/ModulePresets.h"
#include "processor/EditorContext.h"
#include "ui/toolkit/DesktopWindows.h"
#include "ui/views/AtmosphereContent.h"
#include "ui/views/BottomBar.h"
#include "ui/views/CharacterContent.h"
#include "ui/views/ControlContent.h"
#include "ui/views/InstrumentEqView.h"
#include "ui/views/InstrumentPreampView.h"
#include "ui/views/ModuleFrame.h"
#include "ui/views/MotionContent.h"
#include "ui/views/PitcherContent.h"
#include "ui/views/PowerContent.h"
#include "ui/views/StageView.h"
#include "ui/views/TopBar.h"

// The root view inside the editor: the bars, the six module frames, the stage page and the
// two instrument pages, with the page switching between them, the frames' bindings and the
// module preset selectors.
class MasterPresetLibrary;

class SettingsWindow;

class MainView final : public juce::Component, private juce::ChangeListener
{
public:
    using LevelGetter = std::function<float()>;

    MainView (EditorContext& context, LevelGetter inputLevel, LevelGetter outputLevel);
    ~MainView() override;

    void resized() override;

    // Module page (false) or stage page (true); the Atmosphere, Motion and Pitcher frames move
    // into the stage page while it shows.
    void setStageShown (bool shown);
    void stageButtonClicked();
    void showInstrumentEqView();
    void showInstrumentPreampView();

    // Where the keyboard focus goes after a hotkey is armed from a right-click menu.
    void setFocusReturnTarget (juce::Component* component);
    // Closes every right-click menu the view's controls opened.
    void closePopups();
    // Once on screen: tells the host again of first-run values it could not hear of when set.
    void announceFirstRunToHost();

    // Control, Character, Atmosphere, Texture, Motion, Pitcher.
    std::array<ModuleFrame*, 6> getFrames() noexcept;
    // The frames that carry a preset selector, in module order.
    ModuleFrame& getPresetFrame (PresetModule module) noexcept;
    const ModulePresetSelection& getPresetSelection() const noexcept { return presetSelection; }

    // Master presets: browsing, favourites, save, delete, import and export. Every dialog and
    // chooser returns at once; its result arrives later and does nothing once the view is gone.
    const MasterPreset* findMasterPreset (const juce::String& name) const;
    juce::StringArray getAllMasterPresetNames() const;
    const juce::String& getSelectedPresetName() const noexcept;
    void selectMasterPreset (const juce::String& name);
    void stepMasterPreset (int delta);
    void showMasterPresetMenu();
    // The preset menu; each item that selects a preset appends its name to `names`, its id being
    // the new length of that list. Export is -2, import -1.
    juce::PopupMenu buildMasterPresetMenu (juce::StringArray& names) const;
    void masterPresetMenuClosed (int result, const juce::StringArray& names);
    void toggleFavorite();
    void updateFavoriteButton();
    void saveCurrentStateAsNewMasterPreset();
    void deleteSelectedPreset();
    void importPresetFromDisk();
    void exportSelectedPresetToDisk();
    // What the import and export choosers do with the file chosen.
    void importPresetFile (const juce::File& file);
    void exportPresetFile (const MasterPreset& preset, const juce::File& file);
    // Where the export chooser starts: the preset's name made a legal file name, in Documents.
    static juce::File proposedExportFile (const juce::String& presetName);

    juce::AlertWindow* getSaveDialog() const noexcept { return saveDialog.get(); }
    juce::AlertWindow* getExportDialog() const noexcept { return exportDialog.get(); }
    juce::FileChooser* getPresetFileChooser() const noexcept { return presetFileChooser.get(); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void bindFrames();
    void connectPresetSelectors();
    void applyFirstRunModulePresets();
    // The master-preset start-up: the standalone applies its launch preset, a plug-in only selects
    // the first preset that matches the host's parameters. The top bar shows the result once it has
    // its preset browser.
    void startMasterPresets();
    void showInstrumentOverlay (juce::Component& overlay, const juce::String& buttonText);
    void connectMasterPresetButtons();
    void showSelectedPreset();
    void showPresetMessage (const juce::String& title, const juce::String& text);
    void returnKeyboardFocus();
    void saveDialogClosed (int result);
    void exportDialogClosed (int result, MasterPreset preset);

    EditorContext& context;
    juce::Component::SafePointer<SettingsWindow> settingsWindow;
    juce::AudioProcessorValueTreeState& apvts;
    MasterPresetLibrary& masterPresets;
    // The open save and export dialogs and the last chooser; each dialog's callback knows its own
    // by number, so a late one of a replaced dialog does nothing.
    std::unique_ptr<juce::AlertWindow> saveDialog, exportDialog;
    int saveDialogsOpened = 0, exportDialogsOpened = 0;
    std::unique_ptr<juce::FileChooser> presetFileChooser;
    DesktopWindowCloser presetWindows;
    juce::Component::SafePointer<juce::Component> presetFocusTarget;

public:
    TopBar topBar;
    BottomBar bottomBar;
    ControlContent controlPanel;
    ModuleFrame controlFrame;
    CharacterContent characterPanel;
    ModuleFrame characterFrame;
    AtmosphereContent atmospherePanel;
    ModuleFrame atmosphereFrame;
    PowerContent texturePanel;
    ModuleFrame textureFrame;
    MotionContent motionPanel;
    ModuleFrame motionFrame;
    PitcherContent pitcherPanel;
    ModuleFrame pitcherFrame;
    StageView stageView;
    InstrumentEqView instrumentEqView;
    InstrumentPreampView instrumentPreampView;

private:
    // Declared after the controls they bind, so they go first.
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 5> gainAttachments;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, 6> bypassAttachments;
    std::vector<std::unique_ptr<RightClickReset>> bypassResets;
    ModulePresetSelection presetSelection;
    std::unique_ptr<RightClickReset> browserReset;
    bool firstRunAnnouncePending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainView)
};
