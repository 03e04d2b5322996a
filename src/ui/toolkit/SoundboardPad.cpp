#include "ui/toolkit/SoundboardPad.h"

#include "ui/toolkit/InterfaceButtons.h"
#include "ui/toolkit/Theme.h"

namespace
{
const juce::StringArray& supportedExtensions()
{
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
    const float clamped = juce::jlimit (0.0f, 1.0f, newProgress);
    if (clamped == progress)
        return;
    progress = clamped;
    repaint();
}

bool SoundboardPad::isSupportedAudioFile (const juce::String& path)
{
    const auto lower = path.toLowerCase();
    for (const auto& extension : supportedExtensions())
        if (lower.endsWith (extension))
            return true;
    return false;
}

void SoundboardPad::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (onOptionsRequest)
            onOptionsRequest();
        return;
    }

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
    if (e.mods.isRightButtonDown())
        return;
    if (onRelease)
        onRelease();
}

bool SoundboardPad::isInterestedInFileDrag (const juce::StringArray& files)
{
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
    dragHover = false;
    repaint();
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

    const juce::Rectangle<float> body (2.0f, 2.0f, (float)juce::jmax (w - 4, 0), (float)juce::jmax (h - 4, 0));
    juce::Colour face = theme.panel;
    if (playing)
        face = theme.accent;
    else if (dragHover)
        face = theme.accent.withAlpha (0.35f);
    else if (!loaded)
        face = theme.track;
    g.setColour (face);
    g.fillRoundedRectangle (body, 6.0f);
    g.setColour (theme.outline);
    g.drawRoundedRectangle (body, 6.0f, 1.0f);

    if (loaded)
    {
        const juce::Rectangle<float> bar (10.0f, (float)(h - 9), (float)juce::jmax (w - 20, 0), 3.0f);
        g.setColour (juce::Colour (barWellColour));
        g.fillRoundedRectangle (bar, 1.5f);
        g.setColour (juce::Colour (barRimColour));
        g.drawRoundedRectangle (bar, 1.5f, 1.0f);
        if (progress > 0.0f)
        {
            g.setColour (juce::Colour (barFillColour));
            g.fillRoundedRectangle (bar.withWidth (progress * bar.getWidth()), 1.5f);
        }
    }

    // The name keeps the theme's colour for the pad's face wherever it reads on it.
    const auto ink = playing ? theme.buttonOnText : (loaded ? theme.text : theme.textDim);
    g.setColour (readableTextColour (ink, plainSurface (face)));
    g.setFont (juce::Font (loaded ? 11.0f : 10.0f));
    const auto text = loaded ? displayName : "Drop or Click\nPad " + juce::String (padIndex + 1);
    g.drawFittedText (text, juce::Rectangle<int> (6, 6, juce::jmax (w - 12, 0), juce::jmax (h - 12, 0)),
                      juce::Justification::centred, loaded ? 3 : 2);
}
