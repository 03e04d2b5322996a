/*
 * Draws the round power symbol: a ring just inside the button, faintly filled while hovered, with
 * an open arc and a stem inside it, in one pair of colours when toggled on and another when off.
 * The constructor makes clicks toggle the state, starts it on and keeps keyboard focus away.
 */
#include "ui/toolkit/PowerButton.h"

#include "ui/toolkit/InterfaceButtons.h"

PowerButton::PowerButton() : juce::Button ("PowerButton")
{
    setClickingTogglesState (true);
    setToggleState (true, juce::dontSendNotification);
    keepKeyboardFocusAway (*this);
}

void PowerButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    // The 2-pixel margin on each side keeps the 1.5-pixel ring stroke inside the component; jmax
    // stops a component narrower than 4 pixels from giving a negative size.
    const float w = (float)juce::jmax (getWidth() - 4, 0), h = (float)juce::jmax (getHeight() - 4, 0);
    // Too small for a symbol: a ring of zero size would still leave a stroke's dot.
    if (w <= 0.0f || h <= 0.0f)
        return;
    const juce::Rectangle<float> area (2.0f, 2.0f, w, h);
    const bool on = getToggleState();
    const juce::Colour ring (on ? 0xFF4FC3A1 : 0xFF55585F), symbol (on ? 0xFF4FC3A1 : 0xFF777A80);

    if (highlighted)
    {
        g.setColour (ring.withAlpha ((juce::uint8)0x26));
        g.fillEllipse (area);
    }
    g.setColour (ring);
    g.drawEllipse (area, 1.5f);

    // The symbol sits 28% of the width in from the edges, so a 20-pixel-wide area gives an inset
    // of 5.6 and an inner width of 8.8.
    const float inset = 0.28f * w;
    const juce::Rectangle<float> inner (area.getX() + inset, area.getY() + inset, juce::jmax (w - 0.56f * w, 0.0f),
                                        juce::jmax (h - 0.56f * w, 0.0f));
    const auto centre = inner.getCentre();
    const float pi = juce::MathConstants<float>::pi;

    juce::Path arc;
    // Angle 0 points straight up and angles run clockwise, so the arc from a quarter pi to seven
    // quarters pi leaves a 90-degree gap at the top for the stem.
    arc.addCentredArc (centre.x, centre.y, inner.getWidth() / 2.0f, inner.getHeight() / 2.0f, 0.0f, pi / 4.0f,
                       7.0f * pi / 4.0f, true);
    g.setColour (symbol);
    g.strokePath (arc, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // The stem runs from one pixel above the inner box down to its centre, through the arc's gap.
    g.drawLine (centre.x, inner.getY() - 1.0f, centre.x, centre.y, 1.6f);
}
