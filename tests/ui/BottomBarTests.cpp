/*
 * Checks the bottom bar built over a real processor: its input and output meters against level
 * getters, key pixels across themes with MUTE off and on, and the accent logo mask. BarFixture
 * owns everything the bar's constructor takes, declared before the bar so each exists first. The
 * getter lambdas read inputDb and outputDb, so a test drives the meters just by writing those
 * fields and letting the message loop run. The destructor detaches the look-and-feel from the bar
 * before its members are torn down.
 */
#include <gtest/gtest.h>

#include "processor/MivoraAudioProcessor.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/views/BottomBar.h"

using juce::Rectangle;
using uitest::argb;

namespace
{

struct BarFixture
{
    // Default width 1176 is the full bar, whose pixel coordinates the tests use.
    explicit BarFixture (int width = 1176)
        : bar (
              help, processor.getValueTreeState(), [this] { return inputDb; }, [this] { return outputDb; },
              processor.getMidiLearn(), processor.getHotkeys())
    {
        bar.setLookAndFeel (&lookAndFeel);
        bar.setSize (width, 56);
    }
    ~BarFixture() { bar.setLookAndFeel (nullptr); }
    test::CleanUserFolder clean;
    MivoraAudioProcessor processor;
    uitest::NoHelpLine help;
    MivoraLookAndFeel lookAndFeel;
    float inputDb = -100.0f, outputDb = -100.0f;
    BottomBar bar;
};
} // namespace

// The meters follow the getters on the bar's timer: (dB + 48) / 48, clamped.
TEST (BottomBar, MetersFollowTheLevelGetters)
{
    BarFixture f;
    const struct
    {
        float db, level;
    } cases[] = {{-100.0f, 0.0f}, {-48.0f, 0.0f}, {-24.0f, 0.5f}, {-12.0f, 0.75f}, {0.0f, 1.0f}, {3.0f, 1.0f}};
    for (const auto& c : cases)
    {
        f.inputDb = c.db;
        // The output sits 24 dB lower, so a meter fed by the wrong getter would show.
        f.outputDb = c.db - 24.0f;
        // The meters change only when the bar's timer fires, hence the wait before the exact
        // comparisons.
        uitest::runMessageLoopUntil (
            [&]
            {
                return f.bar.inputMeter.getLevel() == c.level &&
                       f.bar.outputMeter.getLevel() == BottomBar::meterLevelFor (c.db - 24.0f);
            });
        EXPECT_FLOAT_EQ (f.bar.inputMeter.getLevel(), c.level) << c.db;
        EXPECT_FLOAT_EQ (f.bar.outputMeter.getLevel(), BottomBar::meterLevelFor (c.db - 24.0f)) << c.db;
    }
}

// Knob discs and tip dots, meters at silence and MUTE's face, painted in several themes.
TEST (BottomBar, PixelsAcrossThemes)
{
    BarFixture f;
    const struct
    {
        int theme;
        juce::uint32 inputTip, outputTip;
    } cases[] = {
        {0, 0xFFE3A548, 0xFFE3A548}, {4, 0xFF9BE65B, 0xFF9BE65B},
        {7, 0xFF5C3A21, 0xFF5C3A21}, {9, 0xFFA7E00B, 0xFFEE1489}, // Poppo's own knob colours
        {0, 0xFFE3A548, 0xFFE3A548},                              // and gone again
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.theme);
        uitest::ScopedTheme theme (c.theme);
        // Both the broadcast and applyThemeColours are needed so that the bar and the
        // look-and-feel pick up the new theme before painting.
        getThemeChangeBroadcaster().sendSynchronousChangeMessage();
        f.lookAndFeel.applyThemeColours();
        const auto& t = getTheme (c.theme);

        test::setParam (f.processor, "global_voice_mute", 0.0f);
        auto image = uitest::paint (f.bar);
        // A knob's disc is panel-coloured; closeTo allows for anti-aliasing.
        EXPECT_TRUE (uitest::closeTo (argb (image, 22, 25), t.panel.getARGB())) << "input disc";
        EXPECT_TRUE (uitest::closeTo (argb (image, 1086, 25), t.panel.getARGB())) << "output disc";
        EXPECT_TRUE (uitest::closeTo (argb (image, 28, 11), c.inputTip)) << "input tip";
        EXPECT_TRUE (uitest::closeTo (argb (image, 1092, 11), c.outputTip)) << "output tip";
        EXPECT_EQ (argb (image, 82, 28), 0xFF0D0E12u) << "input meter at silence";
        EXPECT_EQ (argb (image, 1038, 28), 0xFF0D0E12u) << "output meter at silence";
        EXPECT_EQ (argb (image, 1129, 28), t.panel.getARGB()) << "MUTE off";

        // The same pixel must change once mute is switched on.
        test::setParam (f.processor, "global_voice_mute", 1.0f);
        image = uitest::paint (f.bar);
        EXPECT_EQ (argb (image, 1129, 28), 0xFFFF0000u) << "MUTE on";
    }
}

// The accent mask sits under the logo where the logo component puts its picture, in the accent.
TEST (BottomBar, LogoMaskInTheAccent)
{
    BarFixture f;
    // A 266-pixel-wide mask spanning the bar's full 56-pixel height.
    EXPECT_EQ (f.bar.getLogoMaskBounds(), Rectangle<int> (426, 0, 266, 56));

    for (int themeIndex : {0, 9})
    {
        uitest::ScopedTheme theme (themeIndex);
        const auto accent = getTheme (themeIndex).accent;
        // Only the bar's own paint runs, without its children, and only fully opaque pixels are
        // counted below.
        const auto image = uitest::draw (1176, 56, [&] (juce::Graphics& g) { f.bar.paint (g); });
        int painted = 0;
        for (int y = 0; y < 56; ++y)
            for (int x = 0; x < 1176; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                if (pixel.getAlpha() < 255)
                    continue;
                ++painted;
                EXPECT_EQ (pixel.getARGB(), accent.getARGB()) << x << "," << y;
                EXPECT_TRUE (f.bar.getLogoMaskBounds().contains (x, y)) << x << "," << y;
            }
        // More than 50 opaque pixels shows the mask really drew.
        EXPECT_GT (painted, 50);
    }

    // Narrower than the fixed pieces: no logo area, no mask.
    BarFixture narrow (150);
    // At width 150 the logo area is empty, yet MUTE is not pushed off the left edge.
    EXPECT_TRUE (narrow.bar.getLogoArea().isEmpty());
    EXPECT_TRUE (narrow.bar.getLogoMaskBounds().isEmpty());
    EXPECT_TRUE (narrow.bar.muteButton.getX() >= 0);
}
