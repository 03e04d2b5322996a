/*
 * Builds the editor's root view and switches between the module page, the stage page and the two
 * instrument overlays. The constructor wires the six module frames to their panels, binds their
 * gain knobs and power toggles in frameControls, and links each preset selector with
 * presetSelection in both directions. The theme broadcaster recolours the frames whenever it
 * fires, and once during construction. Showing the stage moves the Atmosphere, Motion and Pitcher
 * frames into stageView, and resized then takes their bounds from the stage's slots.
 */
#include "ui/views/MainView.h"
#include "ui/views/SettingsWindow.h"

#include "core/ParamIDs.h"
#include "core/UpdateChecker.h"
#include "ui/toolkit/EditorLayout.h"
#include "ui/toolkit/Theme.h"

namespace
{
juce::StringArray presetNames (PresetModule module)
{
    // Names are listed in the order getModulePresets returns them, so item index i of a frame's
    // selector is the index passed to showEntry for preset i.
    juce::StringArray names;
    for (const auto& preset : getModulePresets (module))
        names.add (preset.name);
    return names;
}

// Frame order: Control, Character, Atmosphere, Texture, Motion, Pitcher (no gain knob).
std::array<juce::String, 5> gainIds()
{
    // Texture's gain is the power parameter, because its panel is PowerContent. There are only
    // five IDs, so bindFrames gives Pitcher, the sixth frame, no gain knob.
    return {ParamIDs::controlGainDb, ParamIDs::characterGainDb, ParamIDs::atmosphereGainDb, ParamIDs::powerGainDb,
            ParamIDs::motionGainDb};
}
std::array<juce::String, 6> activeIds()
{
    // One ID per frame, in the same order as getFrames, so bindFrames can index this array with
    // the frame index.
    return {ParamIDs::controlActive, ParamIDs::characterActive, ParamIDs::atmosphereActive,
            ParamIDs::powerActive,   ParamIDs::motionActive,    ParamIDs::pitcherActive};
}
} // namespace

// Members are built in their declaration order in the header, so topBar and apvts already exist
// when the panels and frames that take them are constructed. Pitcher gets no preset names and only
// a power button.
MainView::MainView (EditorContext& c, LevelGetter inputLevel, LevelGetter outputLevel)
    : context (c), apvts (c.getValueTreeState()),
      topBar (c.getValueTreeState(), [&c] { return c.getUpdateChecker().isUpdateAvailable(); }),
      bottomBar (topBar, apvts, std::move (inputLevel), std::move (outputLevel), c.getMidiLearn(), c.getHotkeys()),
      controlPanel (topBar, apvts), controlFrame ("Control", "Compressor", presetNames (PresetModule::control),
                                                  controlPanel, topBar, ModuleFrame::allParts),
      characterPanel (topBar, apvts), characterFrame ("Character", "EQ", presetNames (PresetModule::character),
                                                      characterPanel, topBar, ModuleFrame::allParts),
      // The send meters' feeds, in the panel's order.
      atmospherePanel (
          topBar, apvts, [&c] { return c.getReverbSendInDb(); }, [&c] { return c.getReverbDuckingDb(); },
          [&c] { return c.getReverbSendOutDb(); }, [&c] { return c.getDelaySendInDb(); },
          [&c] { return c.getDelayDuckingDb(); }, [&c] { return c.getDelaySendOutDb(); }),
      atmosphereFrame ("Atmosphere", "Space", presetNames (PresetModule::atmosphere), atmospherePanel, topBar,
                       ModuleFrame::allParts),
      texturePanel (topBar, apvts),
      textureFrame ("Texture", "FX", presetNames (PresetModule::texture), texturePanel, topBar, ModuleFrame::allParts),
      motionPanel (topBar, apvts),
      motionFrame ("Motion", "FX", presetNames (PresetModule::motion), motionPanel, topBar, ModuleFrame::allParts),
      pitcherPanel (topBar, apvts, c.getMidiLearn()),
      pitcherFrame ("Pitcher", "Pitch Correction", {}, pitcherPanel, topBar, ModuleFrame::powerButtonOnly),
      stageView (c.getValueTreeState(), topBar, c.getSoundboard(), c.getMidiLearn(), c.getHotkeys()),
      instrumentEqView (c.getValueTreeState()), instrumentPreampView (c.getValueTreeState()),
      frameControls (c.getValueTreeState(), nullptr, &c.getMidiLearn(), &c.getHotkeys()),
      presetSelection (c.getValueTreeState()), presetBrowser (c, topBar, presetSelection)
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
        // The pages start hidden; the stage button and the stage's right-click buttons make them
        // visible later.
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
    // The shown-entry callback is set before syncToParameters runs, so any entry change reported
    // during that call already reaches the frames' selectors.
    presetSelection.syncToParameters();
    addChildComponent (presetBrowser);
    presetBrowser.start();

    getThemeChangeBroadcaster().addChangeListener (this);
    // A null broadcaster applies the current theme's accent colours once, before the first theme
    // change arrives.
    changeListenerCallback (nullptr);

    // The gear opens the settings window, or brings the one already open to the front.
    topBar.onSettingsClicked = [this] { SettingsWindow::openOrBringToFront (context, settingsWindow); };
}

MainView::~MainView()
{
    getThemeChangeBroadcaster().removeChangeListener (this);
    // Cleared during teardown so that a shown-entry report can no longer reach the frames'
    // selectors.
    presetSelection.onShownEntryChanged = nullptr;
}

std::array<ModuleFrame*, 6> MainView::getFrames() noexcept
{
    return {&controlFrame, &characterFrame, &atmosphereFrame, &textureFrame, &motionFrame, &pitcherFrame};
}

ModuleFrame& MainView::getPresetFrame (PresetModule module) noexcept
{
    // A PresetModule value is used directly as a frame index, so the preset modules must keep the
    // order of the first frames in getFrames.
    return *getFrames()[(size_t)module];
}

void MainView::bindFrames()
{
    // A gain knob's RESET is the frame's own menu; RESET switches a module on.
    using Kind = ControlTable::Kind;
    const auto frames = getFrames();
    const auto gain = gainIds();
    const auto active = activeIds();
    for (size_t i = 0; i < frames.size(); ++i)
    {
        auto& frame = *frames[i];
        if (i < gain.size())
            frameControls.add ({Kind::knob, frame.gainKnob, gain[i], {}, std::nullopt, ValueUnit::decibels});
        frameControls.add ({Kind::toggle, frame.bypassButton, active[i], {}, 1.0, ValueUnit::percent,
                            ControlTable::Learn::midiAndHotkeys});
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
        // Holding the selector by reference is possible because the frames are members of this
        // view and outlive their callbacks.
        selector.onChange = [this, module, &selector]
        {
            const int index = selector.getSelectedItemIndex();
            // An index of -1, meaning no item is selected, is ignored.
            if (index >= 0)
                presetSelection.showEntry (module, index);
        };
    }
}

void MainView::setFocusReturnTarget (juce::Component* component)
{
    frameControls.setFocusReturnTarget (component);
    bottomBar.setFocusReturnTarget (component);
    stageView.setFocusReturnTarget (component);
    presetBrowser.setFocusReturnTarget (component);
}

void MainView::closePopups()
{
    // The settings window refers to the processor: it never outlives the editor.
    SettingsWindow::closeIfOpen (settingsWindow);
    topBar.closePopups();
    presetBrowser.closePopups();
    frameControls.closePopups();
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
    using namespace EditorLayout::Main;
    const int width = juce::jmax (getWidth() - 2 * margin, 0);
    const int height = juce::jmax (getHeight() - 2 * margin, 0);

    const int topHeight = juce::jmin (height, topBarHeight);
    topBar.setBounds (margin, margin, width, topHeight);
    const int topGap = juce::jmin (height - topHeight, barGap);

    const int bottomHeight = juce::jmin (height - topHeight - topGap, bottomBarHeight);
    const int middleAndGap = height - topHeight - topGap - bottomHeight;
    // The bars are fitted from the top, each one clamped to the height left. For example, a height
    // of 600 with bars of 40 and 60 and a gap of 8 gives a middle of 484 and puts the bottom bar
    // at offset 540. A height of 50 gives a top bar of 40, a gap of 8, a bottom bar of 2 and an
    // empty middle.
    bottomBar.setBounds (margin, margin + topHeight + topGap + middleAndGap, width, bottomHeight);
    const int middleHeight = middleAndGap - juce::jmin (middleAndGap, barGap);

    const juce::Rectangle<int> middle (margin, margin + topHeight + topGap, width, middleHeight);
    stageView.setBounds (middle);
    instrumentEqView.setBounds (middle);
    instrumentPreampView.setBounds (middle);

    const int column = width / moduleColumns;
    const int frameX = margin + frameInset;
    const int frameY = middle.getY() + frameInset;
    const int frameHeight = juce::jmax (middleHeight - 2 * frameInset, 0);
    const int frameWidth = juce::jmax (column - frameGap, 0);
    // A frame that has been moved into stageView takes the slot the stage page reserves for it;
    // otherwise it takes its column on the module page.
    const auto onStage = [this] (juce::Component& frame) { return frame.getParentComponent() == &stageView; };

    controlFrame.setBounds (frameX, frameY, frameWidth, frameHeight);
    characterFrame.setBounds (frameX + column, frameY, frameWidth, frameHeight);
    atmosphereFrame.setBounds (onStage (atmosphereFrame)
                                   ? stageView.atmosphereSlot
                                   : juce::Rectangle<int> (frameX + 2 * column, frameY, frameWidth, frameHeight));

    // The last column group takes the remainder of the five columns.
    const int groupX = frameX + 3 * column;
    // The group takes whatever width the integer division left over. For example, a width of 1003
    // in 5 columns gives columns of 200 and a group width of 403.
    const int groupWidth = width - 3 * column;
    // The jmin keeps Pitcher's height within the middle even if its share were above 1.
    const int pitcherHeight = juce::jmin (middleHeight, (int)((float)middleHeight * pitcherHeightShare));
    const int upperHeight = middleHeight - pitcherHeight;
    const int halfWidth = groupWidth / 2;
    const int upperFrameHeight = juce::jmax (upperHeight - juce::jmin (upperHeight, frameGap) - frameGap, 0);

    textureFrame.setBounds (groupX, frameY, juce::jmax (halfWidth - frameGap, 0), upperFrameHeight);
    motionFrame.setBounds (onStage (motionFrame)
                               ? stageView.motionSlot
                               : juce::Rectangle<int> (groupX + halfWidth, frameY,
                                                       juce::jmax (groupWidth - halfWidth - frameGap, 0),
                                                       upperFrameHeight));
    pitcherFrame.setBounds (onStage (pitcherFrame) ? stageView.pitcherSlot
                                                   : juce::Rectangle<int> (groupX, frameY + upperHeight,
                                                                           juce::jmax (groupWidth - frameGap, 0),
                                                                           juce::jmax (pitcherHeight - frameGap, 0)));
}

void MainView::setStageShown (bool shown)
{
    stageView.setVisible (shown);
    // On the stage page only the Atmosphere, Motion and Pitcher frames stay; the other three are
    // hidden rather than moved.
    for (auto* frame : {&controlFrame, &characterFrame, &textureFrame})
        frame->setVisible (!shown);

    // The same frames move; a component has one parent, so adding it removes it from the other.
    for (auto* frame : {&atmosphereFrame, &motionFrame, &pitcherFrame})
    {
        // addChildComponent leaves a component's visibility unchanged, so each moved frame is made
        // visible first.
        frame->setVisible (true);
        if (shown)
            stageView.addChildComponent (frame);
        else
            addChildComponent (frame);
    }

    atmospherePanel.setCompact (shown);
    atmosphereFrame.setGainVisible (!shown);
    motionFrame.setGainVisible (!shown);
    // resized must run after the reparenting, so that the moved frames get the stage slots or
    // their module columns back.
    resized();
}

void MainView::stageButtonClicked()
{
    auto& button = topBar.stageButton;
    for (juce::Component* overlay : {(juce::Component*)&instrumentEqView, (juce::Component*)&instrumentPreampView})
    {
        if (overlay->isVisible())
        {
            // The overlays open only from the stage page, and this click has already flipped the
            // toggle off. Setting it back on and showing the stage returns the user to the stage
            // instead of leaving it.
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
    // The toggle stays on, so the next click of the stage button reaches the overlay branch of
    // stageButtonClicked.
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
    const auto frames = getFrames();

    // The Motion knob keeps the theme's accent; its frame still gets the Motion colour.
    for (size_t i = 0; i < (size_t)numThemedModules; ++i)
    {
        const auto colour = moduleAccentColour (static_cast<ThemedModule> (i));
        if (static_cast<ThemedModule> (i) != ThemedModule::motion)
            frames[i]->gainKnob.setAccentColour (colour);
        frames[i]->setAccentColour (colour);
    }
    repaint();
}
