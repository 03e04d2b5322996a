#include <gtest/gtest.h>

#include <functional>

#include "processor/MivoraAudioProcessor.h"
#include "support/TestSupport.h"
#include "ui/EditorTestSupport.h"
#include "ui/views/TopBar.h"

using juce::Rectangle;

namespace
{
// Counts the host's view of atmosphere_bpm: value changes and gesture edges, in order.
struct BpmHost final : juce::AudioProcessorListener
{
    explicit BpmHost (MivoraAudioProcessor& p) : processor (p)
    {
        index = p.getValueTreeState().getParameter ("atmosphere_bpm")->getParameterIndex();
        p.addListener (this);
    }
    ~BpmHost() override { processor.removeListener (this); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override
    {
        if (i == index)
            events += "v";
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override
    {
        if (i == index)
            events += "[";
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override
    {
        if (i == index)
            events += "]";
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    MivoraAudioProcessor& processor;
    int index = -1;
    juce::String events;
};

struct TopBarTest : ::testing::Test
{
    TopBarTest() { bar.setSize (1176, 32); }

    float bpm()
    {
        auto* parameter = processor.getValueTreeState().getParameter ("atmosphere_bpm");
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    test::CleanUserFolder clean;
    MivoraAudioProcessor processor;
    bool updateAvailable = false;
    double now = 10000.0;
    TopBar bar{processor.getValueTreeState(), [this] { return updateAvailable; }, [this] { return now; }};
};
} // namespace

// Every control's place in a 1176 x 32 bar: the preset group from the left, Stage, Tap and BPM from
// the right, the help line between them; "DELETE" keeps its slot while hidden.
TEST_F (TopBarTest, LayoutAtTheMainViewWidth)
{
    const std::pair<const char*, juce::Component*> names[] = {
        {"settings", &bar.settingsButton},
        {"themes", &bar.themesButton},
        {"<", &bar.previousPresetButton},
        {"browser", &bar.presetBrowserButton},
        {">", &bar.nextPresetButton},
        {"+", &bar.savePresetButton},
        {"DELETE", &bar.deletePresetButton},
        {"favourite", &bar.favoriteButton},
        {"Stage", &bar.stageButton},
        {"Tap", &bar.tapButton},
        {"BPM", &bar.bpmBox},
        {"help line", &bar.hoverLabel},
    };
    const Rectangle<int> places[] = {{0, 0, 32, 32},    {40, 0, 76, 32},   {124, 0, 24, 32}, {152, 0, 160, 32},
                                     {316, 0, 24, 32},  {348, 0, 36, 32},  {392, 0, 76, 32}, {476, 0, 80, 32},
                                     {1086, 0, 90, 32}, {1038, 0, 40, 32}, {978, 0, 56, 32}, {566, 0, 402, 32}};
    for (size_t i = 0; i < std::size (names); ++i)
        EXPECT_EQ (names[i].second->getBounds(), places[i]) << names[i].first;
    EXPECT_FALSE (bar.deletePresetButton.isVisible());

    // A taller bar centres the row; the help line takes the full height.
    bar.setSize (1176, 41);
    EXPECT_EQ (bar.tapButton.getBounds(), Rectangle<int> (1038, 4, 40, 32));
    EXPECT_EQ (bar.hoverLabel.getBounds(), Rectangle<int> (566, 0, 402, 41));
}

// Texts, tooltips and the help line fed by the four hover attachments through real mouse moves.
TEST_F (TopBarTest, TextsTooltipsAndHelpLine)
{
    const std::pair<juce::Button*, const char*> texts[] = {
        {&bar.settingsButton, "\xe2\x9a\x99"},
        {&bar.themesButton, "THEMES"},
        {&bar.presetBrowserButton, "Default"},
        {&bar.previousPresetButton, "<"},
        {&bar.nextPresetButton, ">"},
        {&bar.favoriteButton, "Favorite"},
        {&bar.savePresetButton, "+"},
        {&bar.deletePresetButton, "DELETE"},
        {&bar.tapButton, "Tap"},
        {&bar.stageButton, "Stage"},
    };
    for (const auto& [button, text] : texts)
        EXPECT_EQ (button->getButtonText(), juce::String::fromUTF8 (text));
    EXPECT_EQ (bar.settingsButton.getTooltip(), "Settings -- app preferences (General, About)");
    EXPECT_EQ (bar.deletePresetButton.getTooltip(), "Delete this user preset");
    EXPECT_EQ (bar.bpmBox.label, "BPM");

    UI_NEEDS_DISPLAY();
    uitest::TestWindow window (bar, 1176, 32);
    const struct
    {
        juce::Point<float> at;
        const char* text;
    } hovers[] = {
        {{1000, 16}, "BPM -- tempo used to convert Delay's Rate into real time"},
        {{1050, 16}, "Tap in rhythm (a few times) to set the BPM"},
        {{70, 16}, "Choose a visual skin -- cosmetic only, doesn't affect audio or presets"},
        {{16, 16}, "Settings -- app preferences (General, About)"},
    };
    for (const auto& hover : hovers)
    {
        window.move (hover.at);
        EXPECT_TRUE (bar.hoverLabel.isVisible()) << hover.text;
        EXPECT_EQ (bar.hoverLabel.getText(), hover.text);
        window.move ({760, 16}); // the help line itself has no text of its own
        EXPECT_FALSE (bar.hoverLabel.isVisible());
        EXPECT_EQ (bar.hoverLabel.getText(), hover.text) << "hidden, the text stays";
    }
}

// The help line takes the theme's title colour, also after a theme change.
TEST_F (TopBarTest, HelpLineColourFollowsTheTheme)
{
    uitest::ScopedTheme restore (getCurrentThemeIndex());
    for (int theme : {3, 9, 0})
    {
        setCurrentTheme (theme);
        uitest::runMessageLoopUntil (
            [&] { return bar.hoverLabel.findColour (juce::Label::textColourId) == getTheme (theme).titleText; });
        EXPECT_EQ (bar.hoverLabel.findColour (juce::Label::textColourId), getTheme (theme).titleText) << theme;
    }
}

// Dragging the box writes atmosphere_bpm at once, the whole drag one gesture; the host's value
// comes back into the box without being written again.
TEST_F (TopBarTest, TempoBoxWritesWithGesturesAndFollowsTheHost)
{
    UI_NEEDS_DISPLAY();
    uitest::TestWindow window (bar, 1176, 32);
    BpmHost host (processor);

    window.press ({1000, 20});
    window.drag ({1000, 5}); // 15 px of 150 cover a tenth of 200 BPM
    EXPECT_FLOAT_EQ (bpm(), 140.0f);
    window.drag ({1000, -10});
    EXPECT_FLOAT_EQ (bpm(), 160.0f);
    window.release ({1000, -10});
    EXPECT_EQ (host.events, "[vv]");

    host.events.clear();
    window.wheel ({1000, 16}, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ (bpm(), 161.0f);
    EXPECT_EQ (host.events, "[v]") << "a wheel step is a gesture of its own";

    test::setParam (processor, "atmosphere_bpm", 87.0f);
    host.events.clear();
    EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return bar.bpmBox.value == 87.0; }));
    uitest::runMessageLoop (100);
    EXPECT_EQ (bar.bpmBox.getDisplayText(), "87");
    EXPECT_TRUE (host.events.isEmpty()) << "copying back writes nothing";
}

// RESET from the box's right-click menu (RESET alone) sets 120 BPM, inside a host gesture.
TEST_F (TopBarTest, TempoResetFromTheRightClickMenu)
{
    UI_NEEDS_DISPLAY();
    uitest::TestWindow window (bar, 1176, 32);
    test::setParam (processor, "atmosphere_bpm", 200.0f);
    ASSERT_TRUE (uitest::runMessageLoopUntil ([&] { return bar.bpmBox.value == 200.0; }));

    window.click ({1000, 16}, juce::ModifierKeys::rightButtonModifier);
    uitest::runMessageLoopUntil ([&] { return uitest::findOpenRightClickPopup() != nullptr; });
    auto* popup = uitest::findOpenRightClickPopup();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getHeight(), 40) << "RESET only";
    EXPECT_FLOAT_EQ (bpm(), 200.0f);
    BpmHost host (processor);
    popup->resetButton.triggerClick();
    uitest::runMessageLoopUntil (
        [&] { return std::abs (bpm() - 120.0f) < 1.0e-3f && std::abs (bar.bpmBox.value - 120.0) < 1.0e-3; });
    EXPECT_FLOAT_EQ (bpm(), 120.0f);
    EXPECT_DOUBLE_EQ (bar.bpmBox.value, 120.0);
    EXPECT_EQ (host.events, "[v]") << "RESET is a gesture of its own";
}

// Taps set the tempo from the second tap on, clamped to 40..240; a lone tap changes nothing.
TEST_F (TopBarTest, TapsSetTheTempoWithinItsRange)
{
    BpmHost host (processor);
    const struct
    {
        double gapMs;
        float expected;
    } taps[] = {
        {0, 120.0f},                    // first tap: nothing yet
        {500, 120.0f},                  // 120
        {500, 120.0f},  {3000, 120.0f}, // a pause: a new series, nothing changes
        {200, 240.0f},                  // 300 BPM clamped to 240
        {3000, 240.0f}, {1900, 40.0f},  // 31.6 BPM clamped to 40
        {2100, 40.0f},  {600, 100.0f},
    };
    for (const auto& tap : taps)
    {
        now += tap.gapMs;
        bar.tapButton.onClick();
        EXPECT_FLOAT_EQ (bpm(), tap.expected) << "after a gap of " << tap.gapMs;
        EXPECT_DOUBLE_EQ (bar.bpmBox.value, tap.expected);
    }
    EXPECT_EQ (host.events, "[v][v][v][v][v]");
}

// The themes menu ticks the current theme; choosing another stores it, choosing the current
// one or dismissing writes nothing.
TEST_F (TopBarTest, ThemesMenu)
{
    uitest::ScopedTheme restore (getCurrentThemeIndex());
    setCurrentTheme (2);
    const auto themeFile = getThemeSettingsFile();
    themeFile.deleteFile();

    int items = 0;
    const auto menu = TopBar::makeThemesMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        EXPECT_EQ (item.itemID, items + 1);
        EXPECT_EQ (item.text, getThemeName (items));
        EXPECT_EQ (item.isTicked, items == 2) << item.text;
        EXPECT_TRUE (item.isEnabled);
        ++items;
    }
    EXPECT_EQ (items, 10);

    TopBar::themesMenuClosed (0);
    TopBar::themesMenuClosed (3); // the current theme
    EXPECT_FALSE (themeFile.exists());
    EXPECT_EQ (getCurrentThemeIndex(), 2);

    TopBar::themesMenuClosed (8);
    EXPECT_EQ (getCurrentThemeIndex(), 7);
    EXPECT_EQ (themeFile.loadFileAsString().trim(), "7");

    // The open menu closes with the bar's popups and chooses nothing.
    UI_NEEDS_DISPLAY();
    uitest::TestWindow window (bar, 1176, 32);
    bar.themesButton.triggerClick();
    uitest::runMessageLoopUntil ([&]
                                 { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; });
    ASSERT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    bar.closePopups();
    uitest::runMessageLoopUntil ([&]
                                 { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (getCurrentThemeIndex(), 7);
}

// An available update: an 8 px accent dot right of the gear and another tooltip; the help text stays.
TEST_F (TopBarTest, UpdateMarkBesideTheSettingsButton)
{
    uitest::ScopedTheme theme (4);
    const auto accent = getTheme (4).accent.getARGB();
    uitest::runMessageLoop (100);
    EXPECT_FALSE (bar.isUpdateMarkShown());
    EXPECT_EQ (uitest::argb (uitest::paint (bar), 36, 16), 0u);

    updateAvailable = true;
    EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return bar.isUpdateMarkShown(); }));
    EXPECT_EQ (bar.getUpdateMarkArea(), Rectangle<int> (32, 12, 8, 8));
    EXPECT_EQ (bar.settingsButton.getTooltip(), "Settings -- an update is available, see About");
    const auto image = uitest::paint (bar);
    EXPECT_EQ (uitest::argb (image, 36, 16), accent);
    EXPECT_EQ (uitest::argb (image, 41, 16) == accent, false) << "8 px wide, no more";

    bar.showHoverInfo ("x");
    bar.clearHoverInfo();
    UI_NEEDS_DISPLAY();
    uitest::TestWindow window (bar, 1176, 32);
    window.move ({16, 16});
    EXPECT_EQ (bar.hoverLabel.getText(), "Settings -- app preferences (General, About)");
}

// The gear runs the settings action it is given, and nothing without one.
TEST_F (TopBarTest, SettingsButtonRunsItsAction)
{
    bar.settingsButton.onClick();
    int opened = 0;
    bar.onSettingsClicked = [&] { ++opened; };
    bar.settingsButton.onClick();
    EXPECT_EQ (opened, 1);
}
