#include <gtest/gtest.h>

#include "core/ParamIDs.h"
#include "presets/FactoryPresets.h"
#include "presets/MasterPresetLibrary.h"
#include "presets/PresetOperations.h"
#include "ui/EditorTestSupport.h"

using juce::Rectangle;

namespace
{
// Counts host notifications per parameter index.
struct HostNotifications final : juce::AudioProcessorListener
{
    explicit HostNotifications (MivoraAudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostNotifications() override { processor.removeListener (this); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++counts[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    int of (const juce::String& id) const
    {
        const auto* parameter = processor.getValueTreeState().getParameter (id);
        const auto it = counts.find (parameter->getParameterIndex());
        return it == counts.end() ? 0 : it->second;
    }
    MivoraAudioProcessor& processor;
    std::map<int, int> counts;
};

void set (MivoraAudioProcessor& p, const juce::String& id, float value)
{
    test::setParam (p, id, value);
}

struct MainViewTest : ::testing::Test
{
    test::CleanUserFolder clean;
    MivoraAudioProcessor processor;
};
} // namespace

// Every bounds figure of the main view, its bars, its frames and the frames' insides at 1200 x 660,
// on the module page and with the borrowed frames in the stage's slots. The views' own layout tests
// read the names of the layout header; this table holds what they come to in pixels, so a changed
// size shows here.
TEST_F (MainViewTest, LayoutAtTheEditorSize)
{
    uitest::OpenEditor open (processor);
    auto& v = open.view();
    auto& bottom = v.bottomBar;
    ASSERT_EQ (v.getBounds(), Rectangle<int> (0, 0, 1200, 660));

    struct Row
    {
        const char* name;
        juce::Component* component;
        Rectangle<int> expected;
    };
    const Row modulePage[] = {
        {"topBar", &v.topBar, {12, 12, 1176, 32}},
        {"stageButton", &v.topBar.stageButton, {1086, 0, 90, 32}},
        {"help line", &v.topBar.hoverLabel, {566, 0, 402, 32}},
        {"settingsButton", &v.topBar.settingsButton, {0, 0, 32, 32}},
        {"themesButton", &v.topBar.themesButton, {40, 0, 76, 32}},
        {"previousPresetButton", &v.topBar.previousPresetButton, {124, 0, 24, 32}},
        {"presetBrowserButton", &v.topBar.presetBrowserButton, {152, 0, 160, 32}},
        {"nextPresetButton", &v.topBar.nextPresetButton, {316, 0, 24, 32}},
        {"savePresetButton", &v.topBar.savePresetButton, {348, 0, 36, 32}},
        {"deletePresetButton", &v.topBar.deletePresetButton, {392, 0, 76, 32}},
        {"favoriteButton", &v.topBar.favoriteButton, {476, 0, 80, 32}},
        {"bpmBox", &v.topBar.bpmBox, {978, 0, 56, 32}},
        {"tapButton", &v.topBar.tapButton, {1038, 0, 40, 32}},
        {"bottomBar", &bottom, {12, 592, 1176, 56}},
        {"stageView", &v.stageView, {12, 54, 1176, 528}},
        {"instrumentEqView", &v.instrumentEqView, {12, 54, 1176, 528}},
        {"instrumentPreampView", &v.instrumentPreampView, {12, 54, 1176, 528}},
        {"controlFrame", &v.controlFrame, {16, 58, 227, 520}},
        {"characterFrame", &v.characterFrame, {251, 58, 227, 520}},
        {"atmosphereFrame", &v.atmosphereFrame, {486, 58, 227, 520}},
        {"textureFrame", &v.textureFrame, {721, 58, 227, 333}},
        {"motionFrame", &v.motionFrame, {956, 58, 228, 333}},
        {"pitcherFrame", &v.pitcherFrame, {721, 407, 463, 171}},
        {"inputKnob", &bottom.inputKnob, {0, 0, 56, 56}},
        {"inputMeter", &bottom.inputMeter, {62, 23, 40, 10}},
        {"muteButton", &bottom.muteButton, {1126, 17, 50, 22}},
        {"outputKnob", &bottom.outputKnob, {1064, 0, 56, 56}},
        {"outputMeter", &bottom.outputMeter, {1018, 23, 40, 10}},
        {"logo", &bottom.logo, {102, 0, 916, 56}},
        // A 227 x 520 frame with every header part.
        {"control bypass", &v.controlFrame.bypassButton, {193, 26, 24, 24}},
        {"control gain", &v.controlFrame.gainKnob, {143, 10, 46, 56}},
        {"control title", &v.controlFrame.titleLabel, {10, 10, 133, 18}},
        {"control kind", &v.controlFrame.kindLabel, {10, 28, 133, 14}},
        {"control <", &v.controlFrame.prevButton, {10, 72, 22, 22}},
        {"control selector", &v.controlFrame.presetSelector, {36, 72, 155, 22}},
        {"control >", &v.controlFrame.nextButton, {195, 72, 22, 22}},
        {"control panel", &v.controlFrame.getContent(), {10, 102, 207, 408}},
        // The Motion frame is one pixel wider than Texture's: its parts move with the right edge.
        {"motion gain", &v.motionFrame.gainKnob, {144, 10, 46, 56}},
        {"motion >", &v.motionFrame.nextButton, {196, 72, 22, 22}},
        // Pitcher: bypass only; its panel starts 8 px below the header.
        {"pitcher bypass", &v.pitcherFrame.bypassButton, {429, 26, 24, 24}},
        {"pitcher title", &v.pitcherFrame.titleLabel, {10, 10, 415, 18}},
        {"pitcher panel", &v.pitcherFrame.getContent(), {10, 74, 443, 87}},
        // The panels inside the frames, and a few of their controls.
        {"character panel", &v.characterPanel, {10, 102, 207, 408}},
        {"atmosphere panel", &v.atmospherePanel, {10, 102, 207, 408}},
        {"texture panel", &v.texturePanel, {10, 102, 207, 221}},
        {"motion panel", &v.motionPanel, {10, 102, 208, 221}},
        {"gate slider", &v.controlPanel.gateSlider, {2, 32, 30, 358}},
        {"colour box", &v.controlPanel.colorBox, {73, 174, 100, 24}},
        {"frequency box", &v.controlPanel.freqBox, {73, 378, 100, 24}},
        {"L", &v.controlPanel.listenButton, {177, 378, 30, 24}},
        {"air slider", &v.characterPanel.airSlider, {161, 0, 38, 292}},
        {"character cut", &v.characterPanel.cutRangeSlider, {0, 384, 207, 24}},
        {"reverb meter", &v.atmospherePanel.reverbMeter, {4, 4, 95, 134}},
        {"rate box", &v.atmospherePanel.rateBox, {107, 296, 62, 26}},
        {"St", &v.atmospherePanel.stereoButton, {173, 296, 30, 26}},
        {"Pre atmosphere", &v.texturePanel.firstModeButton, {0, 199, 103, 22}},
        {"Post atmosphere", &v.texturePanel.secondModeButton, {103, 199, 104, 22}},
        {"motion intensity", &v.motionPanel.intensityKnob, {4, 4, 96, 187}},
        {"Bus Mix", &v.motionPanel.secondModeButton, {104, 199, 104, 22}},
        {"retune", &v.pitcherPanel.retuneKnob, {226, 4, 102, 79}},
        {"key", &v.pitcherPanel.keyBox, {46, 10, 166, 30}},
        // The instrument pages, built for "General" (six bands) at the page size.
        {"eq category", &v.instrumentEqView.categoryBox, {16, 16, 200, 28}},
        {"eq presets", &v.instrumentEqView.presetBox, {800, 16, 260, 28}},
        {"eq +", &v.instrumentEqView.saveButton, {1066, 16, 28, 28}},
        {"eq DELETE", &v.instrumentEqView.deleteButton, {1100, 16, 60, 28}},
        {"eq band 1", &v.instrumentEqView.getBandSlider (0), {26, 60, 143, 432}},
        {"eq band 6 label", &v.instrumentEqView.getBandLabel (5), {841, 492, 143, 20}},
        {"eq volume", &v.instrumentEqView.volumeSlider, {1004, 60, 146, 432}},
        {"preamp gain", &v.instrumentPreampView.gainKnob, {32, 32, 196, 464}},
        {"preamp bass", &v.instrumentPreampView.bassKnob, {260, 32, 196, 464}},
        {"preamp mid", &v.instrumentPreampView.midKnob, {488, 32, 196, 464}},
        {"preamp treble", &v.instrumentPreampView.trebleKnob, {716, 32, 196, 464}},
        {"preamp level", &v.instrumentPreampView.levelKnob, {944, 32, 196, 464}},
    };
    for (const auto& row : modulePage)
        EXPECT_EQ (row.component->getBounds(), row.expected) << row.name;
    EXPECT_EQ (bottom.getLogoArea(), Rectangle<int> (102, 0, 916, 56));

    v.setStageShown (true);
    const Row stagePage[] = {
        {"atmosphereFrame", &v.atmosphereFrame, {706, 16, 223, 320}},
        {"motionFrame", &v.motionFrame, {937, 16, 223, 320}},
        {"pitcherFrame", &v.pitcherFrame, {706, 344, 454, 168}},
        // The gain knob is hidden on the stage: the title takes its room.
        {"motion title", &v.motionFrame.titleLabel, {10, 10, 175, 18}},
        {"atmosphere selector", &v.atmosphereFrame.presetSelector, {36, 72, 151, 22}},
        {"pad 1", &v.stageView.getPad (0), {22, 22, 141, 56}},
        {"pad 6", &v.stageView.getPad (5), {320, 86, 141, 56}},
        {"pad 12", &v.stageView.getPad (11), {320, 214, 141, 56}},
        {"instrumentFrame", &v.stageView.instrumentFrame, {18, 284, 448, 226}},
        {"vocalEffectsFrame", &v.stageView.vocalEffectsFrame, {476, 16, 222, 496}},
        // The Atmosphere panel in its compact form: knobs and boxes only.
        {"atmosphere panel", &v.atmospherePanel, {10, 102, 203, 208}},
        {"reverb knob", &v.atmospherePanel.reverbKnob, {4, 4, 93, 170}},
        {"delay knob", &v.atmospherePanel.delayKnob, {105, 4, 94, 170}},
        {"decay box", &v.atmospherePanel.decayBox, {2, 182, 97, 26}},
        {"rate box", &v.atmospherePanel.rateBox, {103, 182, 98, 26}},
        {"pitcher panel", &v.pitcherPanel, {10, 74, 434, 84}},
    };
    for (const auto& row : stagePage)
        EXPECT_EQ (row.component->getBounds(), row.expected) << "stage: " << row.name;
    EXPECT_FALSE (v.atmospherePanel.reverbMeter.isVisible());
    EXPECT_FALSE (v.atmospherePanel.cutRangeSlider.isVisible());
}

// The four page states and the moves between them, driven as the user does: the Stage button
// is clicked, the instrument overlays are opened by the stage's right-click actions.
TEST_F (MainViewTest, PageStatesFollowTheStageButton)
{
    uitest::OpenEditor open (processor);
    auto& v = open.view();
    auto& button = v.topBar.stageButton;

    enum class Page
    {
        modules,
        stage,
        eq,
        preamp
    };
    const auto clickStage = [&] { button.triggerClick(); };
    const struct Step
    {
        const char* action;
        std::function<void()> run;
        Page page;
        const char* text;
    } steps[] = {
        {"built", [] {}, Page::modules, "Stage"},
        {"Stage", clickStage, Page::stage, "Exit stage"},
        {"EQ", [&] { v.showInstrumentEqView(); }, Page::eq, "Exit EQ"},
        {"Exit EQ", clickStage, Page::stage, "Exit stage"},
        {"PREAMP", [&] { v.showInstrumentPreampView(); }, Page::preamp, "Exit Preamp"},
        {"Exit Preamp", clickStage, Page::stage, "Exit stage"},
        {"Exit stage", clickStage, Page::modules, "Stage"},
        {"Stage again", clickStage, Page::stage, "Exit stage"},
        {"Exit stage again", clickStage, Page::modules, "Stage"},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.action);
        step.run();
        uitest::runMessageLoopUntil (
            [&]
            {
                return button.getButtonText() == juce::String (step.text) &&
                       v.stageView.isVisible() == (step.page == Page::stage);
            });
        const bool modules = step.page == Page::modules;
        const bool onStagePages = !modules;

        EXPECT_EQ (v.stageView.isVisible(), step.page == Page::stage);
        EXPECT_EQ (v.instrumentEqView.isVisible(), step.page == Page::eq);
        EXPECT_EQ (v.instrumentPreampView.isVisible(), step.page == Page::preamp);
        EXPECT_EQ (button.getButtonText(), step.text);
        EXPECT_EQ (button.getToggleState(), onStagePages);

        for (auto* frame : {&v.controlFrame, &v.characterFrame, &v.textureFrame})
        {
            EXPECT_EQ (frame->isVisible(), modules) << frame->titleLabel.getText();
            EXPECT_EQ (frame->getParentComponent(), &v);
        }
        // The same three frames move: never copies.
        juce::Component* const expectedParent = modules ? (juce::Component*)&v : &v.stageView;
        for (auto* frame : {&v.atmosphereFrame, &v.motionFrame, &v.pitcherFrame})
        {
            EXPECT_EQ (frame->getParentComponent(), expectedParent) << frame->titleLabel.getText();
            EXPECT_TRUE (frame->isVisible());
        }
        EXPECT_EQ (v.atmosphereFrame.gainKnob.isVisible(), modules);
        EXPECT_EQ (v.motionFrame.gainKnob.isVisible(), modules);
        EXPECT_FALSE (v.pitcherFrame.gainKnob.isVisible());
        EXPECT_EQ (v.atmospherePanel.isCompact(), onStagePages);
        EXPECT_TRUE (v.texturePanel.isCompact());
        EXPECT_TRUE (v.motionPanel.isCompact());
    }
    EXPECT_EQ (v.atmosphereFrame.getBounds(), Rectangle<int> (486, 58, 227, 520)) << "back in its column";
}

// In "Poppo" four gain knobs and five frames take the module colours; the Motion knob keeps the
// theme's accent. Any other theme removes them again.
TEST_F (MainViewTest, PoppoColoursTheFramesAndFourKnobs)
{
    uitest::ScopedTheme restore (getCurrentThemeIndex());
    setCurrentTheme (2);
    uitest::runMessageLoop (20);
    uitest::OpenEditor open (processor);
    auto& v = open.view();
    const auto frames = v.getFrames();
    const juce::uint32 colours[] = {0xFFA7E00B, 0xFF25B0E9, 0xFFEE1489, 0xFFCC823D, 0xFF9B5DE5};
    const auto knobColour = [] (ModuleFrame* f) -> juce::uint32
    {
        const auto& s = f->gainKnob.slider;
        return s.isColourSpecified (juce::Slider::rotarySliderFillColourId)
                   ? s.findColour (juce::Slider::rotarySliderFillColourId).getARGB()
                   : 0u;
    };

    for (int theme : {9, 0, 9})
    {
        setCurrentTheme (theme);
        uitest::runMessageLoop (20);
        const bool poppo = theme == 9;
        for (size_t i = 0; i < 5; ++i)
        {
            SCOPED_TRACE (frames[i]->titleLabel.getText() + " in theme " + juce::String (theme));
            EXPECT_EQ (frames[i]->getAccentColour().getARGB(), poppo ? colours[i] : 0u);
            EXPECT_EQ (knobColour (frames[i]), poppo && i < 4 ? colours[i] : 0u);
        }
        EXPECT_EQ (frames[5]->getAccentColour().getARGB(), 0u) << "Pitcher has no module colour";
    }
}

// RESET in each right-click menu of the frames and the bottom bar, opened by a real right click.
TEST_F (MainViewTest, ResetFromTheRightClickMenus)
{
    UI_NEEDS_DISPLAY();
    uitest::OpenEditor open (processor);
    open.putOnDesktop ({-3000, -3000});

    const struct
    {
        const char* control;
        juce::Point<float> at;
        const char* id;
        float before, after;
        int popupHeight; // 40: RESET only; 152: with MIDI and hotkey learn
    } rows[] = {
        {"Control gain", {182, 88}, "control_gain_db", 7.0f, 0.0f, 40},
        {"Character gain", {417, 88}, "character_gain_db", -9.0f, 0.0f, 40},
        {"Atmosphere gain", {652, 88}, "atmosphere_gain_db", 24.0f, 0.0f, 40},
        {"Texture gain", {887, 88}, "power_gain_db", -5.0f, 0.0f, 40},
        {"Motion gain", {1123, 88}, "motion_gain_db", 3.0f, 0.0f, 40},
        {"Control power", {221, 96}, "control_active", 0.0f, 1.0f, 152},
        {"Character power", {456, 96}, "character_active", 0.0f, 1.0f, 152},
        {"Atmosphere power", {691, 96}, "atmosphere_active", 0.0f, 1.0f, 152},
        {"Texture power", {926, 96}, "power_active", 0.0f, 1.0f, 152},
        {"Motion power", {1162, 96}, "motion_active", 0.0f, 1.0f, 152},
        {"Pitcher power", {1162, 445}, "pitcher_active", 0.0f, 1.0f, 152},
        {"Pitcher power when on", {1162, 445}, "pitcher_active", 1.0f, 1.0f, 152},
        {"MUTE", {1163, 620}, "global_voice_mute", 1.0f, 0.0f, 152},
        {"Input", {40, 612}, "global_input_gain_db", 6.0f, 0.0f, 40},
        {"Output", {1104, 612}, "global_output_gain_db", -4.0f, 0.0f, 40},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.control);
        set (processor, row.id, row.before);
        uitest::runMessageLoop (10);
        open.click (row.at, juce::ModifierKeys::rightButtonModifier);
        auto* popup = uitest::findOpenRightClickPopup();
        ASSERT_NE (popup, nullptr);
        EXPECT_EQ (popup->getHeight(), row.popupHeight);
        EXPECT_FLOAT_EQ (open.value (row.id), row.before) << "a right click changes nothing by itself";
        uitest::GestureHost host (processor);
        popup->resetButton.triggerClick();
        uitest::runMessageLoopUntil (
            [&] { return open.value (row.id) == row.after && uitest::findOpenRightClickPopup() == nullptr; });
        EXPECT_FLOAT_EQ (open.value (row.id), row.after);
        EXPECT_EQ (uitest::findOpenRightClickPopup(), nullptr);
        const auto events = host.of (processor.getValueTreeState(), row.id);
        if (row.after != row.before)
        {
            EXPECT_TRUE (events.isNotEmpty() && uitest::GestureHost::allWrapped (events))
                << "RESET reaches the host inside a gesture: " << events;
        }
    }
}

// The selectors show the first entry matching the parameters (nothing applied), keep their first
// entry without a match, and apply what is chosen or stepped to.
TEST_F (MainViewTest, ModulePresetSelectorsMatchAndApply)
{
    const struct
    {
        float decay, curve;
        int shown;
    } matches[] = {
        {1.8f, 3.0f, 3}, // "Clearwave"
        {2.0f, 3.0f, 0}, // no match: keeps "Close Quarters"
        {1.5f, 4.0f, 4}, // "Stone Chamber", not "Steel Bloom"
        {1.5004f, 2.0f, 2}, {1.502f, 2.0f, 0},
    };
    for (const auto& m : matches)
    {
        set (processor, "atmosphere_reverb_decay", m.decay);
        set (processor, "atmosphere_reverb_curve", m.curve);
        HostNotifications notifications (processor);
        uitest::OpenEditor open (processor);
        EXPECT_EQ (open.view().atmosphereFrame.presetSelector.getSelectedItemIndex(), m.shown) << m.decay;
        EXPECT_FLOAT_EQ (open.value ("atmosphere_reverb_decay"), m.decay) << "matching applies nothing";
        EXPECT_EQ (notifications.of ("atmosphere_reverb_decay"), 0);
    }

    set (processor, "control_compressor_curve", 5.0f);
    uitest::OpenEditor open (processor);
    auto& v = open.view();
    EXPECT_EQ (v.controlFrame.presetSelector.getText(), "Amber Punch");

    // A choice applies its entry, values in the entry's order.
    v.atmosphereFrame.presetSelector.setSelectedItemIndex (8, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (open.value ("atmosphere_reverb_decay"), 10.0f);
    EXPECT_FLOAT_EQ (open.value ("atmosphere_reverb_curve"), 8.0f);
    uitest::runMessageLoopUntil ([&] { return v.atmospherePanel.decayBox.getDisplayText() == "10.0s"; });
    EXPECT_EQ (v.atmospherePanel.decayBox.getDisplayText(), "10.0s") << "the panel follows on its timer";

    // Choosing what is shown again notifies nothing.
    {
        HostNotifications notifications (processor);
        v.atmosphereFrame.presetSelector.setSelectedItemIndex (8, juce::sendNotificationSync);
        EXPECT_EQ (notifications.of ("atmosphere_reverb_curve"), 0);
    }

    // ">" from the last entry wraps to the first and applies it.
    v.textureFrame.presetSelector.setSelectedItemIndex (5, juce::sendNotificationSync);
    v.textureFrame.nextButton.triggerClick();
    uitest::runMessageLoopUntil (
        [&] {
            return v.textureFrame.presetSelector.getSelectedItemIndex() == 0 &&
                   open.value ("power_preset_type") == 0.0f;
        });
    EXPECT_EQ (v.textureFrame.presetSelector.getSelectedItemIndex(), 0);
    EXPECT_FLOAT_EQ (open.value ("power_preset_type"), 0.0f);
}

// A master preset can leave a selector empty; "<" then goes to the last entry and applies it.
TEST_F (MainViewTest, SteppingFromAnEmptySelector)
{
    uitest::OpenEditor open (processor);
    auto& selector = open.view().textureFrame.presetSelector;
    const std::pair<int, int> cases[] = {{-1, 5}, {+1, 0}};
    for (const auto& [delta, expected] : cases)
    {
        selector.setSelectedId (0, juce::dontSendNotification);
        open.view().textureFrame.stepPreset (delta);
        uitest::runMessageLoopUntil (
            [&] {
                return selector.getSelectedItemIndex() == expected &&
                       open.value ("power_preset_type") == (float)expected;
            });
        EXPECT_EQ (selector.getSelectedItemIndex(), expected) << delta;
        EXPECT_FLOAT_EQ (open.value ("power_preset_type"), (float)expected) << delta;
    }
}

// A new plug-in instance holds the first entry of each module list before any editor: its editors
// write nothing, a fresh one and one whose values the host moved alike, and a restored state
// keeps its values.
TEST (FirstRun, PluginEditorsLeaveTheParametersAsTheyAre)
{
    test::CleanUserFolder clean;
    MivoraAudioProcessor fresh;
    {
        HostNotifications notifications (fresh);
        uitest::OpenEditor open (fresh);
        EXPECT_FLOAT_EQ (open.value ("atmosphere_reverb_decay"), 1.2f);
        for (const char* id : {"control_compressor_curve", "character_eq_curve", "atmosphere_reverb_curve",
                               "power_preset_type", "motion_preset_type"})
            EXPECT_FLOAT_EQ (open.value (id), 0.0f) << id;
        EXPECT_TRUE (notifications.counts.empty());
        EXPECT_FALSE (fresh.isStateInitialised()) << "only a restore initialises the state";
        EXPECT_EQ (open.view().atmosphereFrame.presetSelector.getText(), "Close Quarters");
    }
    {
        set (fresh, "atmosphere_reverb_decay", 3.0f);
        HostNotifications notifications (fresh);
        uitest::OpenEditor second (fresh);
        EXPECT_FLOAT_EQ (second.value ("atmosphere_reverb_decay"), 3.0f);
        EXPECT_TRUE (notifications.counts.empty());
    }

    // A host project's state, and one an earlier build saved from an instance whose editor never
    // opened (the decay at its default 1.8): restored, each keeps its values.
    for (const float decay : {2.5f, 1.8f})
    {
        set (fresh, "atmosphere_reverb_decay", decay);
        juce::MemoryBlock state;
        fresh.getStateInformation (state);
        MivoraAudioProcessor restored;
        restored.setStateInformation (state.getData(), (int)state.getSize());
        EXPECT_TRUE (restored.isStateInitialised());
        HostNotifications notifications (restored);
        uitest::OpenEditor open (restored);
        EXPECT_FLOAT_EQ (open.value ("atmosphere_reverb_decay"), decay);
        EXPECT_TRUE (notifications.counts.empty());
    }
}

// The standalone applies its launch preset at every construction of its editor ("Default" when
// none is stored or the name is gone), over the first module presets the processor started with.
TEST (FirstRun, StandaloneAppliesTheLaunchPresetEveryTime)
{
    test::CleanUserFolder clean;
    auto standalone = test::createProcessor (true);
    auto& p = *standalone;
    {
        uitest::OpenEditor open (p);
        // "Default" puts the decay back to its default from the first Atmosphere entry's 1.2.
        EXPECT_FLOAT_EQ (open.value ("atmosphere_reverb_decay"), 1.8f);
        EXPECT_EQ (p.getMasterPresetLibrary().getSelectedPresetName(), "Default");
    }

    const auto& factory = getFactoryPresets().front();
    p.setLaunchMasterPreset (factory.name);
    for (int editor = 0; editor < 2; ++editor)
    {
        set (p, "control_compressor_macro", 77.0f);
        uitest::OpenEditor open (p);
        EXPECT_EQ (p.getMasterPresetLibrary().getSelectedPresetName(), factory.name);
        EXPECT_TRUE (matchesCurrentParameters (p.getValueTreeState(), factory.values)) << "editor " << editor;
    }

    p.setLaunchMasterPreset ("A preset that was deleted");
    set (p, "control_compressor_macro", 77.0f);
    uitest::OpenEditor open (p);
    EXPECT_EQ (p.getMasterPresetLibrary().getSelectedPresetName(), "Default");
    EXPECT_FLOAT_EQ (open.value ("control_compressor_macro"), 0.0f);
}
