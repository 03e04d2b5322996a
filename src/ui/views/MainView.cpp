#include "ui/views/MainView.h"

#include "core/ParamIDs.h"
#include "presets/MasterPresetLibrary.h"
#include "ui/toolkit/Theme.h"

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
    : context (c), apvts (c.getValueTreeState()),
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

    getThemeChangeBroadcaster().addChangeListener (this);
    changeListenerCallback (nullptr);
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
    auto& library = context.getMasterPresetLibrary();
    if (context.isStandalone())
    {
        auto name = context.getLaunchMasterPreset();
        if (name.isEmpty() || library.findMasterPreset (name) == nullptr)
            name = library.getDefaultPreset().name;
        library.selectMasterPreset (name, presetSelection);
        return;
    }
    library.selectFirstMatchingPreset();
}

void MainView::setFocusReturnTarget (juce::Component* component)
{
    for (auto& reset : bypassResets)
        reset->setFocusReturnTarget (component);
    bottomBar.setFocusReturnTarget (component);
    stageView.setFocusReturnTarget (component);
}

void MainView::closePopups()
{
    for (auto& reset : bypassResets)
        reset->closePopup();
    bottomBar.closePopups();
    stageView.closePopups();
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
    for (auto* overlay : {&instrumentEqView, &instrumentPreampView})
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
