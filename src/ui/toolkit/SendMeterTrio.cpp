/*
 * Draws three vertical level bars with a centred title above them and IN, DUCK and OUT captions
 * below, after turning incoming dB values into 0..1 fill fractions. setLevels stores the fractions
 * and repaints only when one of them moved. resized computes the title, bar and caption rectangles
 * that paint later reads, so the bars have no size until layout has run. A theme change reaches
 * changeListenerCallback and repaints, so the text colours are chosen again against the surface
 * under the meter.
 */
#include "ui/toolkit/SendMeterTrio.h"

#include "ui/toolkit/EditorLayout.h"
#include "ui/toolkit/Theme.h"

SendMeterTrio::SendMeterTrio (const juce::String& titleText) : title (titleText)
{
    // Neither the meter nor any child takes clicks, so clicks pass to whatever lies beneath.
    setInterceptsMouseClicks (false, false);
    getThemeChangeBroadcaster().addChangeListener (this);
}

SendMeterTrio::~SendMeterTrio()
{
    getThemeChangeBroadcaster().removeChangeListener (this);
}

void SendMeterTrio::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

void SendMeterTrio::setLevels (float inDb, float duckDb, float outDb)
{
    // Maps -60..+12 dB linearly onto 0..1: -24 dB gives 36 / 72 = 0.5, and anything below -60 dB
    // reads as empty.
    const float in = (juce::jlimit (-60.0f, 12.0f, inDb) + 60.0f) / 72.0f;
    const float out = (juce::jlimit (-60.0f, 12.0f, outDb) + 60.0f) / 72.0f;
    // Ducking arrives as a negative gain: -6 dB gives 1 - 18/24 = 0.25, -24 dB or less fills the
    // bar, and 0 dB or any positive value leaves it empty.
    const float duck = 1.0f - (juce::jlimit (-24.0f, 0.0f, duckDb) + 24.0f) / 24.0f;

    // The mapped fractions are compared, not the raw dB, so two values beyond the same clamp limit
    // count as unchanged and cost no repaint.
    if (juce::approximatelyEqual (in, inLevel) && juce::approximatelyEqual (duck, duckLevel) &&
        juce::approximatelyEqual (out, outLevel))
        return;

    inLevel = in;
    duckLevel = duck;
    outLevel = out;
    repaint();
}

void SendMeterTrio::resized()
{
    using namespace EditorLayout::SendMeters;
    const int w = getWidth(), h = getHeight();
    titleArea = {0, 0, w, juce::jmin (h, titleHeight)};

    // Captions take up to captionHeight of whatever the title leaves, never a negative height.
    const int c = juce::jmin (h - titleArea.getHeight(), captionHeight);
    const int y = h - c;
    // Each caption gets a third of the width in whole pixels and OUT takes the remainder: for w =
    // 100, IN and DUCK are 33 wide and OUT is 34.
    const int t = w / 3;
    inCaption = {0, y, juce::jmin (w, t), c};
    duckCaption = {inCaption.getWidth(), y, juce::jmin (w - inCaption.getWidth(), t), c};
    outCaption = {duckCaption.getRight(), y, w - duckCaption.getRight(), c};

    const int m = h - titleArea.getHeight() - c;
    // The gap under the bars is capped at the room there is, so barHeight is never negative.
    const float barHeight = (float)(m - juce::jmin (m, barBottomGap));
    const float f = (float)w / 3.0f;
    const float top = (float)titleArea.getHeight();
    // Bars are centred at one sixth, one half and five sixths of the width: for w = 90 the centres
    // are 15, 45 and 75.
    inBar = {f * 0.5f - barWidth / 2.0f, top, barWidth, barHeight};
    duckBar = {f * 1.5f - barWidth / 2.0f, top, barWidth, barHeight};
    outBar = {f * 2.5f - barWidth / 2.0f, top, barWidth, barHeight};
}

static void drawBar (juce::Graphics& g, juce::Rectangle<float> r, float level, juce::Colour colour)
{
    using namespace EditorLayout::SendMeters;
    g.setColour (juce::Colour (0xFF0D0E12));
    g.fillRoundedRectangle (r, barCornerRadius);
    g.setColour (juce::Colour (0xFF33363F));
    // The stroke is drawn half a pixel inside r, so the outline stays within the bar's rectangle.
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                            juce::jmax (r.getHeight() - 1.0f, 0.0f), barCornerRadius, barOutlineThickness);
    if (level > 0.0f)
    {
        // Grows from the bottom.
        const float f = juce::jmin (r.getHeight(), r.getHeight() * juce::jmin (level, 1.0f));
        g.setColour (colour);
        // A level of 0.5 in a bar 80 high fills the lower 40 pixels, shrunk by levelInset on every
        // side; levels above 1 are held at full.
        g.fillRoundedRectangle (r.getX() + levelInset, r.getY() + r.getHeight() - f + levelInset,
                                juce::jmax (r.getWidth() - 2.0f * levelInset, 0.0f),
                                juce::jmax (f - 2.0f * levelInset, 0.0f), levelCornerRadius);
    }
}

void SendMeterTrio::paint (juce::Graphics& g)
{
    // Drawn in a module frame: over a picture, what lies beneath depends on where the meter is.
    const auto surface = themeSurfaceUnder (*this, themeFrameFill());
    // The title colour is checked against the darkest and lightest colours the frame shows over
    // the picture at this meter's place, and another colour is used when it would not read.
    g.setColour (readableTextColour (themeSecondaryTextColour(), surface));
    g.setFont (juce::Font (EditorLayout::Fonts::sendMeterTitle, juce::Font::bold));
    g.drawText (title, titleArea, juce::Justification::centred, true);

    drawBar (g, inBar, inLevel, juce::Colour (0xFF4FC3A1));
    drawBar (g, duckBar, duckLevel, juce::Colour (0xFFCC823D));
    drawBar (g, outBar, outLevel, juce::Colour (0xFF25B0E9));

    // Captions in the dim text colour: quieter than the title above them.
    g.setColour (readableTextColour (themeDimTextColour(), surface));
    g.setFont (juce::Font (EditorLayout::Fonts::sendMeterCaption, juce::Font::plain));
    g.drawText ("IN", inCaption, juce::Justification::centred, true);
    g.drawText ("DUCK", duckCaption, juce::Justification::centred, true);
    g.drawText ("OUT", outCaption, juce::Justification::centred, true);
}
