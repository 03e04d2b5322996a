#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "presets/ModulePresets.h"
#include "processor/EditorContext.h"
#include "ui/toolkit/ControlTable.h"
#include "ui/views/AtmosphereContent.h"
#include "ui/views/BottomBar.h"
#include "ui/views/CharacterContent.h"
#include "ui/views/ControlContent.h"
#include "ui/views/InstrumentEqView.h"
#include "ui/views/InstrumentPreampView.h"
#include "ui/views/MasterPresetBrowser.h"
#include "ui/views/ModuleFrame.h"
#include "ui/views/MotionContent.h"
#include "ui/views/PitcherContent.h"
#include "ui/views/PowerContent.h"
#include "ui/views/StageView.h"
#include "ui/views/TopBar.h"

// The root view inside the editor: the bars, the six module frames, the stage page and the
// two instrument pages, with the page switching between them, the frames' bindings and the
// module preset selectors.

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

    // Control, Character, Atmosphere, Texture, Motion, Pitcher.
    std::array<ModuleFrame*, 6> getFrames() noexcept;
    // The frames that carry a preset selector, in module order.
    ModuleFrame& getPresetFrame (PresetModule module) noexcept;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void bindFrames();
    void connectPresetSelectors();
    void showInstrumentOverlay (juce::Component& overlay, const juce::String& buttonText);

    EditorContext& context;
    juce::Component::SafePointer<SettingsWindow> settingsWindow;
    juce::AudioProcessorValueTreeState& apvts;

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
    // The frames' gain knobs and power switches. Declared after the controls it binds, so it goes first.
    ControlTable frameControls;
    ModulePresetSelection presetSelection;

public:
    // The master presets behind the top bar's preset group.
    MasterPresetBrowser presetBrowser;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainView)
};
