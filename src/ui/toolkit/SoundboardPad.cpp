/*
 * A clickable tile that accepts dropped files and whose look follows three pushed values: the name
 * (non-empty means loaded), the playing flag and a 0..1 progress. Each setter repaints only on a
 * real change. Mouse and drag events never touch the engine themselves; they call whichever
 * std::function the owner set, and an unset one is skipped. A theme change repaints, so the face
 * and text colours follow the current theme.
 */
#include "ui/toolkit/SoundboardPad.h"

#include "ui/toolkit/EditorLayout.h"

#include "ui/toolkit/InterfaceButtons.h"
#include "ui/toolkit/Theme.h"

namespace
{
const juce::StringArray& supportedExtensions()
{
    // The endings are kept in lower case because isSupportedAudioFile lowers the path before
    // comparing.
    static const juce::StringArray extensions{".wav", ".aiff", ".aif", ".mp3", ".flac", ".ogg", ".m4a"};
    return extensions;
}

// The progress bar's fixed colours: a dark well, its rim and the teal fill.
constexpr juce::uint32 barWellColour = 0xFF0D0E12;
constexpr juce::uint32 barRimColour = 0xFF33363F;
constexpr juce::uint32 barFillColour = 0xFF4FC3A1;
} // namespace

SoundboardPad::SoundboardPad (int index) : padIndex (index)
{
    keepKeyboardFocusAway (*this);
    getThemeChangeBroadcaster().addChangeListener (this);
}

SoundboardPad::~SoundboardPad()
{
    getThemeChangeBroadcaster().removeChangeListener (this);
}

void SoundboardPad::setDisplayName (const juce::String& name)
{
    if (name == displayName)
        return;
    displayName = name;
    repaint();
}

void SoundboardPad::setPlaying (bool shouldBePlaying)
{
    if (shouldBePlaying == playing)
        return;
    playing = shouldBePlaying;
    repaint();
}

void SoundboardPad::setProgress (float newProgress)
{
    // Out-of-range progress is clamped first, so 1.7 is stored as 1.0; a repeat of the stored
    // value draws nothing.
    const float clamped = juce::jlimit (0.0f, 1.0f, newProgress);
    if (clamped == progress)
        return;
    progress = clamped;
    repaint();
}

bool SoundboardPad::isSupportedAudioFile (const juce::String& path)
{
    // Only the ending is tested: "Song.WAV" is accepted, while a name with no extension is not.
    const auto lower = path.toLowerCase();
    for (const auto& extension : supportedExtensions())
        if (lower.endsWith (extension))
            return true;
    return false;
}

void SoundboardPad::mouseDown (const juce::MouseEvent& e)
{
    // A right click only asks for options, whether or not the pad is loaded.
    if (e.mods.isRightButtonDown())
    {
        if (onOptionsRequest)
            onOptionsRequest();
        return;
    }

    // A left click on a loaded pad presses it; on an empty pad it asks for a file instead.
    if (isLoaded())
    {
        if (onPress)
            onPress();
    }
    else if (onLoadRequest)
    {
        onLoadRequest();
    }
}

void SoundboardPad::mouseUp (const juce::MouseEvent& e)
{
    // Right-button releases are ignored to match mouseDown; every other release reaches onRelease,
    // loaded or not.
    if (e.mods.isRightButtonDown())
        return;
    if (onRelease)
        onRelease();
}

bool SoundboardPad::isInterestedInFileDrag (const juce::StringArray& files)
{
    // A single supported file is enough to accept the whole drag.
    for (const auto& path : files)
        if (isSupportedAudioFile (path))
            return true;
    return false;
}

void SoundboardPad::fileDragEnter (const juce::StringArray&, int, int)
{
    dragHover = true;
    repaint();
}

void SoundboardPad::fileDragExit (const juce::StringArray&)
{
    dragHover = false;
    repaint();
}

void SoundboardPad::filesDropped (const juce::StringArray& files, int, int)
{
    // The hover tint is cleared before the files are handed on.
    dragHover = false;
    repaint();
    // All dropped paths are passed on, unsupported ones included.
    if (onFilesDropped)
        onFilesDropped (files);
}

void SoundboardPad::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

void SoundboardPad::paint (juce::Graphics& g)
{
    const auto& theme = getTheme (getCurrentThemeIndex());
    const int w = getWidth(), h = getHeight();
    const bool loaded = isLoaded();
    using namespace EditorLayout::Pad;

    const juce::Rectangle<float> body ((float)bodyInset, (float)bodyInset, (float)juce::jmax (w - 2 * bodyInset, 0),
                                       (float)juce::jmax (h - 2 * bodyInset, 0));
    // Face priority: playing shows the accent, then a drag hover shows a faint accent, then an
    // empty pad shows the track colour, and otherwise the panel colour.
    juce::Colour face = theme.panel;
    if (playing)
        face = theme.accent;
    else if (dragHover)
        face = theme.accent.withAlpha (0.35f);
    else if (!loaded)
        face = theme.track;
    g.setColour (face);
    g.fillRoundedRectangle (body, cornerRadius);
    g.setColour (theme.outline);
    g.drawRoundedRectangle (body, cornerRadius, outlineThickness);

    // Only a loaded pad shows the progress bar; progress 0.25 fills a quarter of its width from
    // the left.
    if (loaded)
    {
        const juce::Rectangle<float> bar ((float)progressBarSideInset, (float)(h - progressBarBottomOffset),
                                          (float)juce::jmax (w - 2 * progressBarSideInset, 0), progressBarHeight);
        g.setColour (juce::Colour (barWellColour));
        g.fillRoundedRectangle (bar, progressBarCornerRadius);
        g.setColour (juce::Colour (barRimColour));
        g.drawRoundedRectangle (bar, progressBarCornerRadius, outlineThickness);
        if (progress > 0.0f)
        {
            g.setColour (juce::Colour (barFillColour));
            g.fillRoundedRectangle (bar.withWidth (progress * bar.getWidth()), progressBarCornerRadius);
        }
    }

    // The name keeps the theme's colour for the pad's face wherever it reads on it.
    const auto ink = playing ? theme.buttonOnText : (loaded ? theme.text : theme.textDim);
    // The ink is kept unless it fails against the face, in which case readableTextColour picks
    // another colour.
    g.setColour (readableTextColour (ink, plainSurface (face)));
    g.setFont (juce::Font (loaded ? EditorLayout::Fonts::padName : EditorLayout::Fonts::padPrompt));
    // An empty pad shows a one-based number, so padIndex 0 reads "Pad 1".
    const auto text = loaded ? displayName : "Drop or Click\nPad " + juce::String (padIndex + 1);
    // A name may wrap to three lines, while the prompt is limited to two.
    g.drawFittedText (text,
                      juce::Rectangle<int> (nameMargin, nameMargin, juce::jmax (w - 2 * nameMargin, 0),
                                            juce::jmax (h - 2 * nameMargin, 0)),
                      juce::Justification::centred, loaded ? 3 : 2);
}
