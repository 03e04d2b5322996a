/*
 * Keeps a level clamped to 0..1 and paints a dark rounded box whose inner fill grows from the left
 * with that level.
 */
#include "ui/toolkit/LevelMeter.h"

void LevelMeter::setLevel (float newLevel)
{
    // Called 30 times a second: at silence or a steady level there is nothing new to draw.
    const auto limited = juce::jlimit (0.0f, 1.0f, newLevel);
    if (limited == level)
        return;
    level = limited;
    repaint();
}

void LevelMeter::paint (juce::Graphics& g)
{
    const float w = (float)getWidth(), h = (float)getHeight();
    g.setColour (juce::Colour (0xFF0D0E12));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
    g.setColour (juce::Colour (0xFF33363F));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 3.0f, 1.0f);

    if (level > 0.0f)
    {
        g.setColour (juce::Colour (0xFF4FC3A1));
        // The fill sits 1.5 px inside the outline and never gets a negative width; at level 0.5 on
        // a 100 px meter it is 50 - 3 = 47 px wide.
        g.fillRoundedRectangle (1.5f, 1.5f, juce::jmax (juce::jmin (w, w * level) - 3.0f, 0.0f),
                                juce::jmax (h - 3.0f, 0.0f), 2.0f);
    }
}
