#include <gtest/gtest.h>

#include "ui/UiTestSupport.h"
#include "ui/toolkit/SoundboardPad.h"

using uitest::argb;
using uitest::RepaintCounter;

namespace
{
// The largest channel difference between the colour and the pixel of the area nearest to it.
int nearestDistance (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int best = 255;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            best = juce::jmin (best, juce::jmax (std::abs (p.getRed() - colour.getRed()),
                                                 std::abs (p.getGreen() - colour.getGreen()),
                                                 std::abs (p.getBlue() - colour.getBlue())));
        }
    return best;
}

// Small text has few solid pixels: its colour is told from the likeliest wrong one by which
// of the two some pixel of the area comes nearer to.
::testing::AssertionResult textDrawnIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour expected,
                                        juce::Colour wrong)
{
    const int d = nearestDistance (image, area, expected);
    if (d > 24)
        return ::testing::AssertionFailure() << "nearest pixel is " << d << " away";
    if (expected != wrong && nearestDistance (image, area, wrong) < d)
        return ::testing::AssertionFailure() << "nearer to " << wrong.toDisplayString (true);
    return ::testing::AssertionSuccess();
}

constexpr int padWidth = 141, padHeight = 56;
// Inside the body, clear of its rounded corners and the text.
const juce::Point<int> facePoint{9, 9};
// The middle row of the progress bar.
constexpr int barRow = padHeight - 8;
} // namespace

TEST (SoundboardPad, AcceptsTheAudioEndingsInAnyCase)
{
    const struct
    {
        const char* path;
        bool supported;
    } cases[] = {
        {"/a/Kick 01.wav", true}, {"/a/KICK.WAV", true},     {"/a/x.aiff", true}, {"/a/x.Aif", true},
        {"/a/x.mp3", true},       {"/a/x.FLAC", true},       {"/a/x.ogg", true},  {"/a/x.m4a", true},
        {"/a/notes.txt", false},  {"/a/x.wav.txt", false},   {"/a/wav", false},   {"", false},
        {"/a/x.opus", false},     {"/a/folder.wav/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (SoundboardPad::isSupportedAudioFile (c.path), c.supported) << c.path;
}

TEST (SoundboardPad, FacesInEveryTheme)
{
    for (int themeIndex = 0; themeIndex < numThemes; ++themeIndex)
    {
        uitest::ScopedTheme scoped (themeIndex);
        const auto& theme = getTheme (themeIndex);
        SCOPED_TRACE (theme.name);
        SoundboardPad pad (6);
        pad.setSize (padWidth, padHeight);

        // Empty: the track colour, dim two-line text, no bar.
        auto image = uitest::paint (pad);
        EXPECT_EQ (argb (image, facePoint.x, facePoint.y), theme.track.getARGB());
        EXPECT_EQ (argb (image, padWidth / 2, barRow), theme.track.getARGB());
        EXPECT_EQ (argb (image, 0, 0), 0u) << "the corner outside the body stays clear";
        EXPECT_TRUE (textDrawnIn (image, {6, 6, padWidth - 12, padHeight - 12}, theme.textDim, theme.text));

        // Loaded and idle: the panel colour, an empty dark bar, the name in the text colour.
        pad.setDisplayName ("Kick 01");
        image = uitest::paint (pad);
        EXPECT_EQ (argb (image, facePoint.x, facePoint.y), theme.panel.getARGB());
        EXPECT_EQ (argb (image, padWidth / 2, barRow), 0xFF0D0E12u);
        EXPECT_TRUE (textDrawnIn (image, {6, 6, padWidth - 12, padHeight - 20}, theme.text, theme.textDim));

        // Playing halfway: the accent face, the teal part of the bar to the middle.
        pad.setPlaying (true);
        pad.setProgress (0.5f);
        image = uitest::paint (pad);
        EXPECT_EQ (argb (image, facePoint.x, facePoint.y), theme.accent.getARGB());
        EXPECT_EQ (argb (image, 10 + (padWidth - 20) / 4, barRow), 0xFF4FC3A1u);
        EXPECT_EQ (argb (image, 10 + 3 * (padWidth - 20) / 4, barRow), 0xFF0D0E12u);
        // The name in the theme's text colour for an "on" face, except where that does not read on
        // the accent: then in a colour that does.
        const bool unreadableOnAccent = theme.name == "Mocha" || theme.name == "Poppo";
        EXPECT_EQ (contrastRatio (theme.buttonOnText, theme.accent) < minimumTextContrast, unreadableOnAccent);
        const auto playingText = readableTextColour (theme.buttonOnText, plainSurface (theme.accent));
        EXPECT_EQ (playingText == theme.buttonOnText, !unreadableOnAccent);
        EXPECT_GE (contrastRatio (playingText, theme.accent), minimumTextContrast);
        EXPECT_TRUE (textDrawnIn (image, {6, 6, padWidth - 12, padHeight - 20}, playingText,
                                  unreadableOnAccent ? theme.buttonOnText : theme.text));
    }
}

TEST (SoundboardPad, TextLinesAndAnOverlongProgress)
{
    uitest::ScopedTheme scoped (0);
    SoundboardPad pad (11);
    pad.setSize (padWidth, padHeight);
    // Two text lines: glyph pixels both above and below the middle of the tile.
    auto image = uitest::paint (pad);
    const auto& theme = getTheme (0);
    EXPECT_TRUE (textDrawnIn (image, {6, 6, padWidth - 12, padHeight / 2 - 6}, theme.textDim, theme.text));
    EXPECT_TRUE (textDrawnIn (image, {6, padHeight / 2, padWidth - 12, padHeight / 2 - 6}, theme.textDim, theme.text));

    pad.setDisplayName ("x");
    pad.setProgress (1.5f);
    EXPECT_EQ (pad.getProgress(), 1.0f);
    image = uitest::paint (pad);
    EXPECT_EQ (argb (image, padWidth - 12, barRow), 0xFF4FC3A1u);
    pad.setProgress (-1.0f);
    EXPECT_EQ (pad.getProgress(), 0.0f);
}

TEST (SoundboardPad, SettersRepaintOnlyOnAChange)
{
    SoundboardPad pad (0);
    pad.setSize (padWidth, padHeight);
    pad.setVisible (true);
    auto* counter = new RepaintCounter();
    pad.setCachedComponentImage (counter); // owned by the pad from here on
    const int base = counter->requests;

    pad.setDisplayName ("Snare");
    pad.setDisplayName ("Snare");
    EXPECT_EQ (counter->requests - base, 1);
    pad.setPlaying (true);
    pad.setPlaying (true);
    EXPECT_EQ (counter->requests - base, 2);
    pad.setProgress (0.25f);
    pad.setProgress (0.25f);
    pad.setProgress (0.0f);
    pad.setProgress (-3.0f);
    EXPECT_EQ (counter->requests - base, 4);
}

TEST (SoundboardPad, DragHoverAndDrop)
{
    uitest::ScopedTheme scoped (2);
    SoundboardPad pad (3);
    pad.setSize (padWidth, padHeight);
    juce::StringArray dropped;
    pad.onFilesDropped = [&] (const juce::StringArray& files) { dropped = files; };

    const juce::StringArray textOnly{"/tmp/notes.txt"};
    const juce::StringArray both{"/tmp/notes.txt", "/tmp/Kick.WAV"};
    EXPECT_FALSE (pad.isInterestedInFileDrag ({}));
    EXPECT_FALSE (pad.isInterestedInFileDrag (textOnly));
    EXPECT_TRUE (pad.isInterestedInFileDrag (both));

    pad.fileDragEnter (both, 5, 5);
    EXPECT_TRUE (pad.isDragHover());
    auto image = uitest::paint (pad);
    EXPECT_TRUE (
        uitest::closeTo (argb (image, facePoint.x, facePoint.y), getTheme (2).accent.withAlpha (0.35f).getARGB()));
    pad.fileDragExit (both);
    EXPECT_FALSE (pad.isDragHover());

    pad.fileDragEnter (both, 5, 5);
    pad.filesDropped (both, 5, 5);
    EXPECT_FALSE (pad.isDragHover());
    EXPECT_EQ (dropped, both) << "the whole list goes on; the receiver chooses";
}

TEST (SoundboardPad, PressesReleasesAndRightClicks)
{
    UI_NEEDS_DISPLAY();
    SoundboardPad pad (0);
    std::vector<juce::String> calls;
    pad.onLoadRequest = [&] { calls.push_back ("load"); };
    pad.onPress = [&] { calls.push_back ("press"); };
    pad.onRelease = [&] { calls.push_back ("release"); };
    pad.onOptionsRequest = [&] { calls.push_back ("options"); };
    uitest::TestWindow window (pad, padWidth, padHeight);
    const juce::Point<float> middle (70, 28);

    window.click (middle);
    window.click (middle, juce::ModifierKeys::rightButtonModifier);
    pad.setDisplayName ("Kick");
    window.click (middle);
    window.click (middle, juce::ModifierKeys::rightButtonModifier);
    const std::vector<juce::String> expected{"load", "release", "options", "press", "release", "options"};
    EXPECT_EQ (calls, expected) << "a right press never triggers, a right release never releases";
    EXPECT_FALSE (pad.hasKeyboardFocus (true));
}
