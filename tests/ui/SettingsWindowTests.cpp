/*
 * Exercises the settings window through a fixture that opens it against a freshly created
 * processor and closes it in TearDown through the same SafePointer the tests share. The tests
 * check several things: that openOrBringToFront keeps one window per SafePointer; that the tab
 * buttons switch pages when clicked through the peer; that painting and look-and-feel colours
 * follow the current theme; and that closing ends a pending file chooser. With XTest, they also
 * click and read pixels through the display server. Each test needs a display, and without DISPLAY
 * the fixture skips it.
 */
#include "ui/UiTestSupport.h"

#include <functional>

#include "processor/MivoraAudioProcessor.h"
#include "support/TestSupport.h"
#include "ui/TextContrast.h"
#include "ui/XInputDriver.h"
#include "ui/views/SettingsWindow.h"

namespace
{
// Counts top-level desktop components whose dynamic type is Window or derives from it. Tests use
// this to see whether a window or dialog exists without holding a pointer to it; it returns 0 when
// nothing matches.
template <typename Window>
int countOnDesktop()
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<Window*> (desktop.getComponent (i)) != nullptr)
            ++count;
    return count;
}

struct SettingsWindowTest : ::testing::Test
{
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so a skipped test never creates a processor.
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display; run the suite through make test";
        processor = test::createProcessor (false);
    }
    void TearDown() override
    {
        // The window is closed before the processor it was opened against is destroyed.
        SettingsWindow::closeIfOpen (window);
        processor.reset();
    }

    // Opens the window and moves it off the screen, out of the way of windows that parallel
    // tests click and read back.
    SettingsWindow& openParked()
    {
        auto& opened = SettingsWindow::openOrBringToFront (*processor, window);
        opened.setTopLeftPosition (-3000, -3000);
        return opened;
    }

    // Declared before processor and window, so it is constructed first and destroyed after both.
    test::CleanUserFolder clean;
    std::unique_ptr<MivoraAudioProcessor> processor;
    // Becomes null when the window is deleted, which is how the tests see that closing destroyed
    // it. openOrBringToFront fills it in, as the first test's check on getComponent shows.
    juce::Component::SafePointer<SettingsWindow> window;
};
} // namespace

TEST_F (SettingsWindowTest, OneWindowPerOwnerCentredAtItsFixedSize)
{
    auto& opened = SettingsWindow::openOrBringToFront (*processor, window);
    EXPECT_EQ (window.getComponent(), &opened);
    EXPECT_EQ (opened.getName(), "MIVORA Settings");
    EXPECT_TRUE (opened.isOnDesktop());
    EXPECT_TRUE (opened.isVisible());
    EXPECT_FALSE (opened.isResizable());
    EXPECT_TRUE (opened.isUsingNativeTitleBar());
    // In pixels: the layout tests below read the layout header's names.
    EXPECT_EQ (opened.getContentComponent()->getBounds().getWidth(), 480);
    EXPECT_EQ (opened.getContentComponent()->getBounds().getHeight(), 464);
    // The centre must lie within 2 px of the primary display's user area centre, which allows for
    // rounding when centring.
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_LE ((opened.getScreenBounds().getCentre() - screen.getCentre()).getDistanceFromOrigin(), 2);
    EXPECT_NE (dynamic_cast<MivoraLookAndFeel*> (&opened.getLookAndFeel()), nullptr);
    // Parked off screen, as openParked does, before the rest of the checks.
    opened.setTopLeftPosition (-3000, -3000);

    // The gear pressed again brings the same window forward.
    EXPECT_EQ (&SettingsWindow::openOrBringToFront (*processor, window), &opened);
    EXPECT_EQ (countOnDesktop<SettingsWindow>(), 1);

    // The SafePointer is null on the very next line without running the message loop, so closing
    // deletes the window synchronously.
    opened.closeButtonPressed();
    EXPECT_EQ (window, nullptr);
    EXPECT_EQ (countOnDesktop<SettingsWindow>(), 0);

    // After closing, the next press opens a fresh one.
    openParked();
    EXPECT_NE (window, nullptr);
    EXPECT_EQ (countOnDesktop<SettingsWindow>(), 1);
}

TEST_F (SettingsWindowTest, TabsSwitchPagesWithRealClicks)
{
    auto& content = openParked().getContent();
    ASSERT_EQ (content.tabButtons.size(), 2);
    auto& general = *content.tabButtons[0];
    auto& about = *content.tabButtons[1];
    EXPECT_EQ (general.getButtonText(), "General");
    EXPECT_EQ (about.getButtonText(), "About");
    // Tabs are 112 wide at x 4, spaced 32 apart (6 and 38). The page area starts at 4 + 112 + 4 =
    // 120 and fills the remaining 480 - 120 = 360 of the content width.
    EXPECT_EQ (general.getBounds(), juce::Rectangle<int> (4, 6, 112, 28));
    EXPECT_EQ (about.getBounds(), juce::Rectangle<int> (4, 38, 112, 28));
    const juce::Rectangle<int> pageArea (120, 0, 360, 464);
    EXPECT_TRUE (general.getToggleState());
    EXPECT_TRUE (content.generalPage.isVisible());
    EXPECT_FALSE (content.aboutPage.isVisible());
    EXPECT_EQ (content.generalPage.getBounds(), pageArea);

    // A click through the window's peer, as the windowing system delivers it.
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    // The About tab's centre, converted from content coordinates into the window's, which is the
    // space the peer's mouse events use.
    const auto inPeer = window->getLocalPoint (&content, about.getBounds().getCentre()).toFloat();
    auto time = juce::Time::currentTimeMillis();
    // Three events, each 300 ms after the last: a move with no button, a press, then a release
    // over the same point, which completes the click.
    for (auto mods :
         {juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys()})
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time += 300);

    EXPECT_TRUE (about.getToggleState());
    EXPECT_FALSE (general.getToggleState());
    EXPECT_EQ (content.getCurrentPage(), 1);
    EXPECT_TRUE (content.aboutPage.isVisible());
    EXPECT_FALSE (content.generalPage.isVisible());
    EXPECT_EQ (content.aboutPage.getBounds(), pageArea);
}

TEST_F (SettingsWindowTest, PaintsTheTabColumnAndPageInTheTheme)
{
    uitest::ScopedTheme theme (2);
    auto& content = openParked().getContent();
    // At theme 2, x 60 falls in the tab column (left of 120) and x 300 in the page.
    const auto image = uitest::paint (content);
    EXPECT_EQ (uitest::argb (image, 60, 400), getTheme (2).background.getARGB());
    EXPECT_EQ (uitest::argb (image, 300, 450), getTheme (2).panel.getARGB());
}

TEST_F (SettingsWindowTest, FollowsThemeChanges)
{
    const int saved = getCurrentThemeIndex();
    auto& opened = openParked();
    // The next theme index, wrapping to 0 after the last one, so it differs from the saved one
    // whenever more than one theme exists.
    const int other = (saved + 1) % numThemes;
    setCurrentTheme (other);
    // The theme change reaches the window's look-and-feel asynchronously, so the message loop runs
    // until the colour matches.
    uitest::runMessageLoopUntil (
        [&] {
            return opened.getLookAndFeel().findColour (juce::TextButton::buttonOnColourId) == getTheme (other).buttonOn;
        });
    EXPECT_EQ (opened.getLookAndFeel().findColour (juce::TextButton::buttonOnColourId), getTheme (other).buttonOn);
    // There is no ScopedTheme in this test, so the saved theme is set back by hand and awaited.
    setCurrentTheme (saved);
    uitest::runMessageLoopUntil (
        [&] {
            return opened.getLookAndFeel().findColour (juce::TextButton::buttonOnColourId) == getTheme (saved).buttonOn;
        });
    EXPECT_EQ (opened.getLookAndFeel().findColour (juce::TextButton::buttonOnColourId), getTheme (saved).buttonOn);
}

// Closing the window takes a pending pad chooser with it; its answer never arrives.
TEST_F (SettingsWindowTest, ClosingEndsAPendingChooser)
{
    auto& content = openParked().getContent();
    // Starts the chooser without blocking; its dialog box only appears on the desktop once the
    // message loop runs.
    content.generalPage.importPadsBatch();
    ASSERT_NE (content.generalPage.getPadChooser(), nullptr);
    uitest::runMessageLoopUntil ([&] { return countOnDesktop<juce::FileChooserDialogBox>() == 1; });
    EXPECT_EQ (countOnDesktop<juce::FileChooserDialogBox>(), 1);

    SettingsWindow::closeIfOpen (window);
    EXPECT_EQ (window, nullptr);
    uitest::runMessageLoopUntil ([&] { return countOnDesktop<juce::FileChooserDialogBox>() == 0; });
    EXPECT_EQ (countOnDesktop<juce::FileChooserDialogBox>(), 0);
    // None of the 12 pads is loaded, so nothing from the closed chooser reached the soundboard.
    for (int pad = 0; pad < 12; ++pad)
        EXPECT_FALSE (processor->getSoundboard().isPadLoaded (pad));
}

// The window on the display, clicked with real X events and read back from the server.
TEST_F (SettingsWindowTest, EndToEndThroughTheDisplay)
{
    uitest::XInputDriver x;
    if (!x.isAvailable())
        GTEST_SKIP() << "no XTest on this display";

    uitest::ScopedTheme theme (0);
    // The latency reported after prepareToPlay is the baseline for the studio-mode check below.
    processor->prepareToPlay (48000.0, 256);
    const int latency = processor->getLatencySamples();
    // The bottom-left corner: beside the places where the editor's own end-to-end test reads and clicks.
    auto& opened = SettingsWindow::openOrBringToFront (*processor, window);
    opened.setTopLeftPosition (0, 536);
    auto& content = opened.getContent();
    // The native window handle as an integer, the form XInputDriver uses to name our window.
    const auto handle = (unsigned long)(juce::pointer_sized_uint)opened.getWindowHandle();
    uitest::runMessageLoop (300);

    // Parallel tests open windows on the same display: act and read only where ours is on top.
    const auto bringToTopAt = [&] (juce::Point<int> screen)
    {
        // Up to 50 attempts of raise-and-wait (40 ms each), about two seconds before giving up.
        for (int attempt = 0; attempt < 50; ++attempt)
        {
            if (x.isTopmostAt (handle, screen.x, screen.y))
                return true;
            x.raise (handle);
            uitest::runMessageLoop (40);
        }
        return false;
    };
    const auto clickAt = [&] (juce::Component& target, const std::function<bool()>& done)
    {
        const auto screen = target.getScreenBounds().getCentre();
        if (!bringToTopAt (screen))
            return false;
        x.click (screen.x, screen.y);
        // Waits up to 1.5 s for the click's effect, then checks done once more, so a timeout
        // returns false.
        const auto end = juce::Time::getMillisecondCounter() + 1500;
        while (!done() && juce::Time::getMillisecondCounter() < end)
            uitest::runMessageLoop (10);
        return done();
    };
    // A pixel read while ours stayed on top there long enough to be painted.
    const auto pixelAt = [&] (juce::Point<int> local)
    {
        const auto screen = opened.localPointToGlobal (local);
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            if (!bringToTopAt (screen))
                break;
            // Waiting 200 ms lets the window repaint; the second topmost check makes sure nothing
            // covered it in the meantime.
            uitest::runMessageLoop (200);
            if (x.isTopmostAt (handle, screen.x, screen.y))
                return x.pixel (handle, local.x, local.y);
        }
        ADD_FAILURE() << "never on top at " << local.toString();
        // Returns 0 after recording a failure, so the caller's EXPECT_EQ fails too instead of
        // ending the test.
        return 0u;
    };

    // The server's pixel carries no alpha, so the theme colour is masked to its RGB bits before
    // comparing.
    EXPECT_EQ (pixelAt ({60, 300}), getTheme (0).background.getARGB() & 0xFFFFFFu) << "the tab column";
    EXPECT_EQ (pixelAt ({300, 440}), getTheme (0).panel.getARGB() & 0xFFFFFFu) << "the page";

    EXPECT_TRUE (clickAt (content.generalPage.studioModeToggle, [&] { return processor->getQualityMode() == 1; }));
    // Studio mode, quality mode 1, is expected to add 511 samples to the reported latency.
    EXPECT_EQ (processor->getLatencySamples(), latency + 511);

    EXPECT_TRUE (clickAt (*content.tabButtons[1], [&] { return content.aboutPage.isShowing(); })) << "About";
    // The pixel rows read below are the centres of the About tab (38 + 28 / 2 = 52) and the
    // General tab (6 + 28 / 2 = 20), at x 60 inside the tab column. Alpha is added back to match
    // the opaque theme colour, with a tolerance of 20 per comparison.
    EXPECT_FALSE (content.tabButtons[0]->getToggleState());
    // The pointer still rests on the About tab, which brightens its face a little.
    EXPECT_TRUE (uitest::closeTo (0xFF000000u | pixelAt ({60, 52}), getTheme (0).buttonOn.getARGB(), 20)) << "About on";
    EXPECT_FALSE (uitest::closeTo (0xFF000000u | pixelAt ({60, 20}), getTheme (0).buttonOn.getARGB(), 20))
        << "General off";
}

// A theme chosen while the window is open reaches it at once: its background, the pages' texts
// and the framework's own controls, all readable on the new panel.
TEST_F (SettingsWindowTest, FollowsAThemeChosenWhileOpen)
{
    uitest::ScopedTheme restore (getCurrentThemeIndex());
    setCurrentTheme (0);
    uitest::runMessageLoop (20);
    auto& opened = openParked();
    auto& content = opened.getContent();
    const auto& mocha = getTheme (7);
    // The checks below depend on theme 7 being Mocha, so the test stops here if that ever differs.
    ASSERT_EQ (mocha.name, "Mocha");

    setCurrentTheme (7);
    // The window background is awaited first; the label and button colours are read only after it
    // has changed.
    ASSERT_TRUE (uitest::runMessageLoopUntil ([&] { return opened.getBackgroundColour() == mocha.background; }));
    EXPECT_EQ (content.generalPage.autoReconnectLabel.findColour (juce::Label::textColourId), mocha.textSecondary);
    EXPECT_EQ (content.generalPage.studioModeToggle.findColour (juce::ToggleButton::textColourId), mocha.text);
    // The auto-reconnect tick, drawn in the same colour, reads on the panel too.
    const auto tick = content.generalPage.autoReconnectToggle.findColour (juce::ToggleButton::tickColourId);
    EXPECT_EQ (tick, mocha.text);
    // Besides matching the theme text, the tick must meet the minimum text contrast against the
    // panel.
    EXPECT_GE (contrastRatio (tick, mocha.panel), minimumTextContrast);
    EXPECT_EQ (content.aboutPage.versionValue.findColour (juce::Label::textColourId), mocha.text);
    EXPECT_EQ (content.aboutPage.versionCaption.findColour (juce::Label::textColourId), mocha.textSecondary);
    const auto image = uitest::paint (content);
    EXPECT_EQ (uitest::argb (image, 300, 440), mocha.panel.getARGB()) << "the page";
    EXPECT_EQ (uitest::argb (image, 60, 300), mocha.background.getARGB()) << "the tab column";
    // Each glyph under the readable contrast is reported with its location and ratio, written as
    // N:1.
    for (const auto& failure : uitest::findUnreadableText (content))
        ADD_FAILURE() << failure.where << ": " << failure.glyph.contrast << ":1";

    // Switches to the About page so its texts are checked on the new panel as well.
    content.showPage (1);
    for (const auto& failure : uitest::findUnreadableText (content))
        ADD_FAILURE() << failure.where << ": " << failure.glyph.contrast << ":1";
    setCurrentTheme (0);
    uitest::runMessageLoop (20);
}
