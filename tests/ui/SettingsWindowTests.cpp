#include "ui/UiTestSupport.h"

#include "processor/MivoraAudioProcessor.h"
#include "support/TestSupport.h"
#include "ui/views/SettingsWindow.h"

namespace
{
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
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display; run the suite through make test";
        processor = test::createProcessor (false);
    }
    void TearDown() override
    {
        SettingsWindow::closeIfOpen (window);
        processor.reset();
    }

    test::CleanUserFolder clean;
    std::unique_ptr<MivoraAudioProcessor> processor;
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
    EXPECT_EQ (opened.getContentComponent()->getBounds().getWidth(), 480);
    EXPECT_EQ (opened.getContentComponent()->getBounds().getHeight(), 464);
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_LE ((opened.getScreenBounds().getCentre() - screen.getCentre()).getDistanceFromOrigin(), 2);
    EXPECT_NE (dynamic_cast<MivoraLookAndFeel*> (&opened.getLookAndFeel()), nullptr);

    // The gear pressed again brings the same window forward.
    EXPECT_EQ (&SettingsWindow::openOrBringToFront (*processor, window), &opened);
    EXPECT_EQ (countOnDesktop<SettingsWindow>(), 1);

    opened.closeButtonPressed();
    EXPECT_EQ (window, nullptr);
    EXPECT_EQ (countOnDesktop<SettingsWindow>(), 0);

    // After closing, the next press opens a fresh one.
    SettingsWindow::openOrBringToFront (*processor, window);
    EXPECT_NE (window, nullptr);
    EXPECT_EQ (countOnDesktop<SettingsWindow>(), 1);
}

TEST_F (SettingsWindowTest, TabsSwitchPagesWithRealClicks)
{
    auto& content = SettingsWindow::openOrBringToFront (*processor, window).getContent();
    ASSERT_EQ (content.tabButtons.size(), 2);
    auto& general = *content.tabButtons[0];
    auto& about = *content.tabButtons[1];
    EXPECT_EQ (general.getButtonText(), "General");
    EXPECT_EQ (about.getButtonText(), "About");
    EXPECT_EQ (general.getBounds(), juce::Rectangle<int> (4, 6, 112, 28));
    EXPECT_EQ (about.getBounds(), juce::Rectangle<int> (4, 38, 112, 28));
    EXPECT_TRUE (general.getToggleState());
    EXPECT_TRUE (content.generalPage.isVisible());
    EXPECT_FALSE (content.aboutPage.isVisible());
    EXPECT_EQ (content.generalPage.getBounds(), juce::Rectangle<int> (120, 0, 360, 464));

    // A click through the window's peer, as the windowing system delivers it.
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto inPeer = window->getLocalPoint (&content, about.getBounds().getCentre()).toFloat();
    auto time = juce::Time::currentTimeMillis();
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
    EXPECT_EQ (content.aboutPage.getBounds(), juce::Rectangle<int> (120, 0, 360, 464));
}

TEST_F (SettingsWindowTest, PaintsTheTabColumnAndPageInTheTheme)
{
    uitest::ScopedTheme theme (2);
    auto& content = SettingsWindow::openOrBringToFront (*processor, window).getContent();
    const auto image = uitest::paint (content);
    EXPECT_EQ (uitest::argb (image, 60, 400), getTheme (2).background.getARGB());
    EXPECT_EQ (uitest::argb (image, 300, 450), getTheme (2).panel.getARGB());
}

TEST_F (SettingsWindowTest, FollowsThemeChanges)
{
    const int saved = getCurrentThemeIndex();
    auto& opened = SettingsWindow::openOrBringToFront (*processor, window);
    const int other = (saved + 1) % numThemes;
    setCurrentTheme (other);
    uitest::runMessageLoop (50);
    EXPECT_EQ (opened.getLookAndFeel().findColour (juce::TextButton::buttonOnColourId), getTheme (other).buttonOn);
    setCurrentTheme (saved);
    uitest::runMessageLoop (50);
    EXPECT_EQ (opened.getLookAndFeel().findColour (juce::TextButton::buttonOnColourId), getTheme (saved).buttonOn);
}

// Closing the window takes a pending pad chooser with it; its answer never arrives.
TEST_F (SettingsWindowTest, ClosingEndsAPendingChooser)
{
    auto& content = SettingsWindow::openOrBringToFront (*processor, window).getContent();
    content.generalPage.importPadsBatch();
    ASSERT_NE (content.generalPage.getPadChooser(), nullptr);
    uitest::runMessageLoop (50);
    EXPECT_EQ (countOnDesktop<juce::FileChooserDialogBox>(), 1);

    SettingsWindow::closeIfOpen (window);
    EXPECT_EQ (window, nullptr);
    uitest::runMessageLoop (50);
    EXPECT_EQ (countOnDesktop<juce::FileChooserDialogBox>(), 0);
    for (int pad = 0; pad < 12; ++pad)
        EXPECT_FALSE (processor->getSoundboard().isPadLoaded (pad));
}
