#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "learn/HotkeyLearnEngine.h"
#include "presets/InstrumentEqPresets.h"
#include "support/LocalUpdateService.h"
#include "presets/MasterPresetFiles.h"
#include "ui/EditorTestSupport.h"
#include "ui/XInputDriver.h"

using juce::Rectangle;
using uitest::argb;

namespace
{
// The pop-up menu window open on the desktop, if any.
juce::Component* findMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isVisible())
            return c;
    return nullptr;
}

// Records when the keyboard focus arrives at a component: parallel tests share the display's
// input focus, so it may not stay there long.
struct FocusArrivals final : juce::FocusChangeListener
{
    explicit FocusArrivals (juce::Component& c) : watched (c)
    {
        juce::Desktop::getInstance().addFocusChangeListener (this);
    }
    ~FocusArrivals() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }
    void globalFocusChanged (juce::Component* focused) override
    {
        if (focused == &watched)
            ++count;
    }
    juce::Component& watched;
    int count = 0;
};
} // namespace

TEST (Editor, FixedSizeThatAHostCannotChange)
{
    test::CleanUserFolder clean;
    MivoraAudioProcessor p;
    uitest::OpenEditor open (p);
    auto& editor = *open.editor;
    EXPECT_EQ (editor.getBounds(), Rectangle<int> (0, 0, 1200, 660));
    EXPECT_FALSE (editor.isResizable());
    EXPECT_EQ (open.view().getBounds(), Rectangle<int> (0, 0, 1200, 660));

    editor.setSize (800, 500);
    EXPECT_EQ (editor.getWidth(), 1200);
    EXPECT_EQ (editor.getHeight(), 660);
    editor.setBounds (0, 0, 1400, 900);
    EXPECT_EQ (editor.getLocalBounds(), Rectangle<int> (0, 0, 1200, 660));
    EXPECT_EQ (open.view().getBounds(), Rectangle<int> (0, 0, 1200, 660));

    // Nothing bound, nothing learning: a key is not ours.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('q')));
    EXPECT_FALSE (editor.keyStateChanged (true));
}

// The margin shows the theme's background colour, or its picture stretched to the whole editor.
TEST (Editor, BackgroundPerTheme)
{
    test::CleanUserFolder clean;
    MivoraAudioProcessor p;
    uitest::OpenEditor open (p);
    for (int theme = 0; theme < numThemes; ++theme)
    {
        SCOPED_TRACE (getThemeName (theme));
        uitest::ScopedTheme scoped (theme);
        const auto image = uitest::paint (*open.editor);
        const auto picture = getEditorSizedThemeBackgroundImage (theme);
        const bool hasPicture = theme == 4 || theme >= 6;
        ASSERT_EQ (picture.isValid(), hasPicture);
        for (const auto& at : {juce::Point<int> (5, 5), juce::Point<int> (1194, 654), juce::Point<int> (600, 50)})
        {
            const auto expected =
                hasPicture ? picture.getPixelAt (at.x, at.y).getARGB() : getTheme (theme).background.getARGB();
            EXPECT_TRUE (uitest::closeTo (argb (image, at.x, at.y), expected)) << at.toString();
        }
    }
}

// A theme chosen anywhere reaches every open editor of the process and the views inside them.
TEST (Editor, ThemeChangeReachesEveryOpenEditor)
{
    test::CleanUserFolder clean;
    uitest::ScopedTheme restore (getCurrentThemeIndex());
    setCurrentTheme (0);
    MivoraAudioProcessor first, second;
    uitest::OpenEditor a (first), b (second);

    for (int theme : {5, 3})
    {
        setCurrentTheme (theme);
        uitest::runMessageLoop (30);
        const auto& t = getTheme (theme);
        for (auto* open : {&a, &b})
        {
            auto& frame = open->view().characterFrame;
            EXPECT_EQ (open->editor->findColour (juce::TextButton::buttonOnColourId), t.buttonOn) << theme;
            EXPECT_EQ (frame.titleLabel.findColour (juce::Label::textColourId), t.text);
            EXPECT_EQ (frame.kindLabel.findColour (juce::Label::textColourId), t.textSecondary);
            EXPECT_EQ (frame.presetSelector.findColour (juce::ComboBox::textColourId), t.comboText);
            EXPECT_EQ (argb (uitest::paint (*open->editor), 5, 5), t.background.getARGB());
        }
    }
}

// Without any click the editor takes the keyboard once it is on screen; a hotkey learned from
// MUTE's menu then works at once.
TEST (Editor, KeyboardWithoutAClickAndHotkeyLearnedFromMute)
{
    UI_NEEDS_DISPLAY();
    test::CleanUserFolder clean;
    MivoraAudioProcessor p;
    uitest::OpenEditor open (p);
    FocusArrivals arrivals (*open.editor);
    EXPECT_EQ (arrivals.count, 0) << "nothing to focus before the editor is on screen";

    open.putOnDesktop ({-3000, -3000});
    EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return arrivals.count > 0; }));

    open.click ({1163, 620}, juce::ModifierKeys::rightButtonModifier);
    auto* popup = uitest::findOpenRightClickPopup();
    ASSERT_NE (popup, nullptr);
    const int before = arrivals.count;
    popup->hotkeyButton.triggerClick();
    EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return arrivals.count > before; }))
        << "the keyboard comes back to the editor";
    EXPECT_TRUE (p.getHotkeys().isLearning());
    EXPECT_EQ (uitest::findOpenRightClickPopup(), nullptr);

    auto* peer = open.editor->getPeer();
    const juce::KeyPress key ('m', juce::ModifierKeys::ctrlModifier, 'm');
    EXPECT_TRUE (peer->handleKeyPress (key)) << "learned";
    EXPECT_FLOAT_EQ (open.value ("global_voice_mute"), 0.0f);
    EXPECT_TRUE (peer->handleKeyPress (key));
    EXPECT_FLOAT_EQ (open.value ("global_voice_mute"), 1.0f);
    EXPECT_TRUE (open.view().bottomBar.muteButton.getToggleState());
}

// Nothing inside the editor takes the keyboard from it: a click on a button or selector would
// otherwise swallow Return and the learned keys.
TEST (Editor, NoControlTakesTheKeyboard)
{
    test::CleanUserFolder clean;
    MivoraAudioProcessor p;
    uitest::OpenEditor open (p);
    EXPECT_TRUE (open.editor->getWantsKeyboardFocus());

    int controls = 0;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr)
                ++controls;
            EXPECT_FALSE (child->getWantsKeyboardFocus() && child->getMouseClickGrabsKeyboardFocus())
                << child->getName() << " in " << parent.getName();
            walk (*child);
        }
    };
    open.view().setStageShown (true);
    walk (*open.editor);
    EXPECT_GT (controls, 20);
}

// What the editor opened closes with it, before the things it refers to go.
TEST (Editor, OpenMenusCloseWithTheEditor)
{
    UI_NEEDS_DISPLAY();
    test::CleanUserFolder clean;
    MivoraAudioProcessor p;
    {
        uitest::OpenEditor open (p);
        open.putOnDesktop ({-3000, -3000});
        open.click ({221, 96}, juce::ModifierKeys::rightButtonModifier);
        ASSERT_NE (uitest::findOpenRightClickPopup(), nullptr);
    }
    EXPECT_EQ (uitest::findOpenRightClickPopup(), nullptr);
    uitest::runMessageLoopUntil ([&]
                                 { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

// The real editor in a real window, clicked with real X events and read back from the server.
TEST (EditorEndToEnd, ClicksThroughTheDisplay)
{
    UI_NEEDS_DISPLAY();
    uitest::XInputDriver x;
    if (!x.isAvailable())
        GTEST_SKIP() << "no XTest on this display";

    test::CleanUserFolder clean;
    uitest::ScopedTheme theme (0);
    MivoraAudioProcessor p;
    test::setParam (p, "instrument_eq_category", 5.0f); // "Guitar"
    uitest::OpenEditor open (p);
    auto& editor = *open.editor;
    open.putOnDesktop ({380, 320});
    const auto window = (unsigned long)(juce::pointer_sized_uint)editor.getWindowHandle();
    uitest::runMessageLoop (300);

    // Parallel tests open windows on the same display: click only when ours is the one hit.
    const auto clickAt = [&] (juce::Point<int> local, const std::function<bool()>& done, int button = 1)
    {
        for (int attempt = 0; attempt < 50; ++attempt)
        {
            const auto screen = editor.localPointToGlobal (local);
            if (!x.isTopmostAt (window, screen.x, screen.y))
            {
                x.raise (window);
                uitest::runMessageLoop (40);
                continue;
            }
            x.click (screen.x, screen.y, button);
            return uitest::runMessageLoopUntil (done);
        }
        return false;
    };
    // The display shows a change once the editor's repaint has reached the server, which a Debug
    // build on a busy machine may take far longer to do than any fixed wait allows.
    const auto shows = [&] (juce::Point<int> local, std::uint32_t expected) -> ::testing::AssertionResult
    {
        std::uint32_t seen = 0;
        if (uitest::runMessageLoopUntil ([&] { return (seen = x.pixel (window, local.x, local.y)) == expected; }, 5000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "0x" << juce::String::toHexString ((juce::int64)seen) << " at " << local.toString() << ", not 0x"
               << juce::String::toHexString ((juce::int64)expected);
    };

    // A component in a window of its own (a menu, a dialog), clicked once it is the one hit.
    const auto clickOnScreen = [&] (juce::Component& c)
    {
        const auto at = c.getScreenBounds().getCentre();
        const auto top = (unsigned long)(juce::pointer_sized_uint)c.getTopLevelComponent()->getWindowHandle();
        for (int attempt = 0; attempt < 50 && !x.isTopmostAt (top, at.x, at.y); ++attempt)
        {
            x.raise (top);
            uitest::runMessageLoop (40);
        }
        x.click (at.x, at.y);
    };

    EXPECT_TRUE (shows ({5, 5}, 0x0D0E12u)) << "the margin in the theme's background";
    EXPECT_TRUE (shows ({300, 300}, 0x1A1C22u)) << "the Character frame's panel";

    EXPECT_TRUE (clickAt ({1163, 620}, [&] { return open.value ("global_voice_mute") == 1.0f; })) << "MUTE";
    EXPECT_TRUE (clickAt ({221, 96}, [&] { return open.value ("control_active") == 0.0f; })) << "Control power";
    EXPECT_TRUE (shows ({1141, 620}, 0xFF0000u)) << "MUTE's red face, the pointer gone";

    auto& selector = open.view().controlFrame.presetSelector;
    EXPECT_TRUE (clickAt ({222, 141}, [&] { return open.value ("control_compressor_curve") == 1.0f; })) << ">";
    EXPECT_EQ (selector.getText(), "Snap");
    EXPECT_TRUE (clickAt ({37, 141}, [&] { return open.value ("control_compressor_curve") == 0.0f; })) << "<";
    EXPECT_TRUE (clickAt ({37, 141}, [&] { return open.value ("control_compressor_curve") == 6.0f; })) << "< wraps";

    // ">" with nothing selected applies "Default" (a new instance's decay is the first Atmosphere entry's 1.2); the
    // favourite button then stores it.
    EXPECT_TRUE (clickAt ({340, 28}, [&] { return open.value ("atmosphere_reverb_decay") == 1.8f; })) << ">";
    EXPECT_EQ (open.view().topBar.presetBrowserButton.getButtonText(), "Default");
    EXPECT_TRUE (clickAt ({528, 28}, [&] { return loadFavoritePresets().contains ("Default"); })) << "Favorite";
    EXPECT_EQ (open.view().topBar.favoriteButton.getButtonText(), "Unfavorite");

    // The module panels: a mode pair, and the right click on the gate slider that moves nothing but
    // opens the menu, whose RESET on the colour box gives the clean setting, not the default.
    EXPECT_TRUE (clickAt ({886, 370}, [&] { return open.value ("power_post_atmosphere") == 1.0f; }))
        << "Post atmosphere";
    EXPECT_TRUE (clickAt ({782, 370}, [&] { return open.value ("power_post_atmosphere") == 0.0f; }))
        << "Pre atmosphere";
    const float gateBefore = open.value ("control_gate_amount");
    const auto rightClickAt = [&] (juce::Point<int> local)
    {
        return clickAt (
            local, [] { return uitest::findOpenRightClickPopup() != nullptr; }, 3);
    };
    EXPECT_TRUE (rightClickAt ({43, 300})) << "gate slider menu";
    uitest::runMessageLoop (100);
    EXPECT_EQ (open.value ("control_gate_amount"), gateBefore) << "a right press does not move the gate";
    open.view().closePopups();
    EXPECT_EQ (open.value ("control_color_amount"), 100.0f);
    ASSERT_TRUE (rightClickAt ({149, 346})) << "colour box menu";
    auto& reset = uitest::findOpenRightClickPopup()->resetButton;
    const auto resetAt = reset.getScreenBounds().getCentre();
    const auto popupWindow = (unsigned long)(juce::pointer_sized_uint)reset.getTopLevelComponent()->getWindowHandle();
    for (int attempt = 0; attempt < 50 && !x.isTopmostAt (popupWindow, resetAt.x, resetAt.y); ++attempt)
    {
        x.raise (popupWindow);
        uitest::runMessageLoop (40);
    }
    x.click (resetAt.x, resetAt.y);
    EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return open.value ("control_color_amount") == 0.0f; }))
        << "RESET on Color";
    EXPECT_EQ (open.view().controlPanel.colorBox.getDisplayText(), "0%");

    EXPECT_TRUE (clickAt ({1143, 28}, [&] { return open.view().stageView.isVisible(); })) << "Stage";
    EXPECT_EQ (open.view().topBar.stageButton.getButtonText(), "Exit stage");
    // Between the instrument and vocal effects frames.
    const juce::Point<int> stageGap (482, 300);
    EXPECT_TRUE (shows (stageGap, 0x0D0E12u)) << "the stage fills its area";

    // The stage's own controls: an effect toggle, a pad, its options and the instrument's power menu.
    auto& stage = open.view().stageView;
    const auto centreIn = [&] (juce::Component& c)
    { return editor.getLocalPoint (&c, c.getLocalBounds().getCentre()); };
    auto& chipmunk = *stage.vocalEffectsContent.effectButtons[4];
    EXPECT_TRUE (clickAt (centreIn (chipmunk), [&] { return open.value ("stage_chipmunk_on") == 1.0f; })) << "Chipmunk";
    // A click on the bare stage takes the pointer off the button, so its face is not highlighted.
    EXPECT_TRUE (clickAt (stageGap, [] { return true; }));
    EXPECT_TRUE (shows (editor.getLocalPoint (&chipmunk, juce::Point<int> (6, chipmunk.getHeight() - 4)), 0x1D9E75u));
    EXPECT_TRUE (clickAt (centreIn (chipmunk), [&] { return open.value ("stage_chipmunk_on") == 0.0f; }));

    const auto wav = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Horn.wav");
    {
        juce::AudioBuffer<float> data (1, 44100);
        data.clear();
        juce::WavAudioFormat format;
        auto stream = wav.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (data, 0, data.getNumSamples());
    }
    p.prepareToPlay (44100.0, 512);
    ASSERT_TRUE (p.getSoundboard().loadPadFile (0, wav));
    auto& pad = stage.getPad (0);
    EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return pad.getDisplayName() == "Horn"; }));
    EXPECT_TRUE (
        shows (editor.getLocalPoint (&pad, juce::Point<int> (10, 10)), getTheme (0).panel.getARGB() & 0xFFFFFFu));
    const auto playing = [&]
    {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        block.clear();
        p.processBlock (block, midi);
        return pad.isPlaying();
    };
    EXPECT_TRUE (clickAt (centreIn (pad), playing)) << "a loaded ONE SHOT pad";
    EXPECT_TRUE (
        shows (editor.getLocalPoint (&pad, juce::Point<int> (10, 10)), getTheme (0).accent.getARGB() & 0xFFFFFFu));
    wav.deleteFile();

    const auto pad6 = editor.localPointToGlobal (centreIn (stage.getPad (5)));
    x.click (pad6.x, pad6.y, 3);
    EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return stage.getOpenPadOptions() != nullptr; }))
        << "pad 6's options";
    if (auto* options = stage.getOpenPadOptions())
    {
        EXPECT_EQ (options->titleLabel.getText(), "Pad 6 (empty)");
        stage.closePopups();
    }

    auto& power = stage.instrumentFrame.bypassButton;
    EXPECT_FALSE (power.getToggleState());
    const auto powerAt = editor.localPointToGlobal (centreIn (power));
    x.click (powerAt.x, powerAt.y, 3);
    EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return uitest::findOpenRightClickPopup() != nullptr; }))
        << "instrument power menu";
    if (auto* popup = uitest::findOpenRightClickPopup())
    {
        const auto powerReset = popup->resetButton.getScreenBounds().getCentre();
        x.click (powerReset.x, powerReset.y);
        EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return open.value ("instrument_on") == 1.0f; }))
            << "RESET turns it on";
    }

    // The instrument EQ page from the EQ button's right press: band values set, "Guitar" switched
    // to "Keyboards" through the selector's menu, then "+" and "Save".
    auto& eqPage = open.view().instrumentEqView;
    EXPECT_TRUE (clickAt (
        centreIn (stage.instrumentContent.eqButton), [&] { return eqPage.isVisible(); }, 3))
        << "EQ";
    EXPECT_EQ (open.view().topBar.stageButton.getButtonText(), "Exit EQ");
    EXPECT_TRUE (shows ({100, 105}, 0x0D0E12u)) << "the page's fill where the stage has its first pad";
    ASSERT_EQ (eqPage.categoryBox.getText(), "Guitar");
    for (int k = 0; k < 7; ++k)
        test::setParam (p, "instrument_eq_band" + juce::String (k) + "_gain", (float)k - 3.0f);

    // Another program taking the display's focus closes an open menu: then it is opened again.
    bool keyboardsChosen = false;
    for (int attempt = 0; attempt < 5 && !keyboardsChosen; ++attempt)
    {
        juce::PopupMenu::dismissAllActiveMenus();
        uitest::runMessageLoop (50);
        if (!clickAt (centreIn (eqPage.categoryBox), [] { return findMenuWindow() != nullptr; }))
            continue;
        uitest::runMessageLoop (300); // a menu ignores a release that comes too soon after it opens
        auto* menu = findMenuWindow();
        if (menu == nullptr || menu->getNumChildComponents() != 6)
            continue;
        auto items = menu->getChildren();
        std::sort (items.begin(), items.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });
        clickOnScreen (*items[3]);
        keyboardsChosen = uitest::runMessageLoopUntil ([&] { return open.value ("instrument_eq_category") == 3.0f; });
    }
    EXPECT_TRUE (keyboardsChosen) << "Keyboards from the category menu";
    const auto lastUsed = juce::JSON::parse (getInstrumentEqLastUsedFile())["Guitar"];
    ASSERT_EQ (lastUsed.size(), 7);
    for (int k = 0; k < 7; ++k)
    {
        EXPECT_EQ ((double)lastUsed[k], k - 3.0) << "stored band " << k;
        EXPECT_EQ (open.value ("instrument_eq_band" + juce::String (k) + "_gain"), 0.0f) << "restored band " << k;
    }
    EXPECT_EQ (eqPage.getNumBandSliders(), 3);

    EXPECT_TRUE (clickAt (centreIn (eqPage.saveButton), [&] { return eqPage.getSaveDialog() != nullptr; })) << "+";
    if (auto* dialog = eqPage.getSaveDialog())
    {
        uitest::runMessageLoop (200);
        for (auto* child : dialog->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child);
                button != nullptr && button->getButtonText() == "Save")
                clickOnScreen (*button);
        EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return eqPage.getSaveDialog() == nullptr; })) << "Save";
    }
    const auto saved = juce::JSON::parse (getInstrumentEqPresetsFile());
    ASSERT_EQ (saved.size(), 1);
    EXPECT_EQ (saved[0]["name"].toString(), "My Preset");
    EXPECT_EQ (saved[0]["category"].toString(), "Keyboards");
    EXPECT_TRUE (eqPage.deleteButton.isVisible());

    EXPECT_TRUE (clickAt ({1143, 28}, [&] { return stage.isVisible(); })) << "Exit EQ";
    EXPECT_FALSE (eqPage.isVisible());

    // The preamp page: its fill between the knobs, each knob drawn in its column.
    auto& preampPage = open.view().instrumentPreampView;
    EXPECT_TRUE (clickAt (
        centreIn (stage.instrumentContent.preampButton), [&] { return preampPage.isVisible(); }, 3))
        << "PREAMP";
    EXPECT_EQ (open.view().topBar.stageButton.getButtonText(), "Exit Preamp");
    // Page at (12, 54); knob k spans x 32 + 228 k to 228 + 228 k, y 32 to 496.
    const auto knobLeft = [] (int k) { return 12 + 32 + 228 * k; };
    const auto fillBefore = [&] (int k) { return x.pixel (window, knobLeft (k) - 16, 54 + 264); };
    const auto drawnIn = [&] (int k)
    {
        int drawn = 0;
        for (int px = knobLeft (k); px < knobLeft (k) + 196; ++px)
            drawn += x.pixel (window, px, 54 + 32 + 180) != 0x0D0E12u ? 1 : 0;
        return drawn;
    };
    // The page is read once its repaint has reached the display.
    uitest::runMessageLoopUntil (
        [&]
        {
            for (int k = 0; k < 5; ++k)
                if (fillBefore (k) != 0x0D0E12u || drawnIn (k) <= 10)
                    return false;
            return true;
        },
        5000);
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ (fillBefore (k), 0x0D0E12u) << "before knob " << k;
        EXPECT_GT (drawnIn (k), 10) << "knob " << k;
    }
    EXPECT_TRUE (clickAt ({1143, 28}, [&] { return stage.isVisible(); })) << "Exit Preamp";

    EXPECT_TRUE (clickAt ({1143, 28}, [&] { return !open.view().stageView.isVisible(); })) << "Exit stage";
    EXPECT_TRUE (shows ({300, 300}, 0x1A1C22u));
}

// Each editor shows the notice once, closes it when it goes, and a new editor shows it again.
TEST (Editor, UpdateNoticeOncePerEditorAndClosedWithIt)
{
    UI_NEEDS_DISPLAY();
    test::CleanUserFolder clean;
    test::LocalUpdateService service (200, test::LocalUpdateService::reply ("1.2.0", "Notes"));
    test::ScopedUpdateServiceAddress address (service.baseAddress());
    MivoraAudioProcessor p;
    ASSERT_TRUE (test::waitUntilFinished (p.getUpdateChecker()));

    for (int editorNumber = 0; editorNumber < 2; ++editorNumber)
    {
        juce::Component::SafePointer<juce::Component> dialog;
        {
            uitest::OpenEditor open (p);
            auto& notice = open.editor->getUpdateNotice();
            ASSERT_TRUE (uitest::runMessageLoopUntil ([&] { return notice.getDialog() != nullptr; })) << editorNumber;
            dialog = notice.getDialog();
            dialog->setTopLeftPosition (-3000, -3000); // out of the way of parallel tests' windows
            EXPECT_EQ (dialog->getName(), "Update Available");
            EXPECT_TRUE (dialog->isCurrentlyModal());
            uitest::runMessageLoop (600);
            EXPECT_EQ (notice.getDialog(), dialog.getComponent()) << "shown once, not again on later polls";
        }
        EXPECT_EQ (dialog, nullptr) << "closed with its editor";
        uitest::runMessageLoopUntil (
            [&] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    }
}

TEST (Editor, NoUpdateNoticeForAnEqualVersionOrAFailedCheck)
{
    test::CleanUserFolder clean;
    for (const int status : {200, 404})
    {
        test::LocalUpdateService service (status, test::LocalUpdateService::reply ("1.0.0"));
        test::ScopedUpdateServiceAddress address (service.baseAddress());
        MivoraAudioProcessor p;
        ASSERT_TRUE (test::waitUntilFinished (p.getUpdateChecker()));
        uitest::OpenEditor open (p);
        uitest::runMessageLoop (600);
        EXPECT_EQ (open.editor->getUpdateNotice().getDialog(), nullptr) << status;
    }
}

// The notice opens over the editor and stays there when the editor's window is raised after it
// (as a host, or a display without a window manager, may do): a real click answers "Not Now",
// it goes and nothing is opened.
TEST (EditorEndToEnd, UpdateNoticeAnsweredThroughTheDisplay)
{
    UI_NEEDS_DISPLAY();
    uitest::XInputDriver x;
    if (!x.isAvailable())
        GTEST_SKIP() << "no XTest on this display";

    test::CleanUserFolder clean;
    test::LocalUpdateService service (200, test::LocalUpdateService::reply ("1.2.0"));
    test::ScopedUpdateServiceAddress address (service.baseAddress());
    MivoraAudioProcessor p;
    ASSERT_TRUE (test::waitUntilFinished (p.getUpdateChecker()));
    uitest::OpenEditor open (p);
    open.putOnDesktop ({40, 30});
    auto& notice = open.editor->getUpdateNotice();
    ASSERT_TRUE (
        uitest::runMessageLoopUntil ([&] { return notice.getDialog() != nullptr && notice.getDialog()->isShowing(); }));
    auto& dialog = *notice.getDialog();
    EXPECT_EQ (dialog.getTopLevelComponent(), open.editor.get());
    const auto centre = dialog.getScreenBounds().getCentre(), editorCentre = open.editor->getScreenBounds().getCentre();
    EXPECT_LE (std::abs (centre.x - editorCentre.x), 1) << dialog.getScreenBounds().toString();
    EXPECT_LE (std::abs (centre.y - editorCentre.y), 1) << dialog.getScreenBounds().toString();

    juce::TextButton* notNow = nullptr;
    for (auto* child : dialog.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == "Not Now")
            notNow = button;
    ASSERT_NE (notNow, nullptr);

    const auto window = (unsigned long)(juce::pointer_sized_uint)open.editor->getWindowHandle();
    const auto screen = notNow->getScreenBounds().getCentre();
    x.raise (window);
    ASSERT_TRUE (uitest::runMessageLoopUntil ([&] { return x.isTopmostAt (window, screen.x, screen.y); }));
    x.click (screen.x, screen.y);
    EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return notice.getDialog() == nullptr; }));
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
