/*
 * Draws the Air+ switch as a rounded track with a round knob that sits left when off and right
 * when on, while a click flips the state.
 */
#include "ui/toolkit/AirCharacterSwitch.h"

#include "ui/toolkit/InterfaceButtons.h"
#include "ui/toolkit/Theme.h"

AirCharacterSwitch::AirCharacterSwitch() : juce::Button ("AirCharacterSwitch")
{
    setClickingTogglesState (true);
    setToggleState (false, juce::dontSendNotification);
    keepKeyboardFocusAway (*this);
}

void AirCharacterSwitch::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto& t = getTheme (getCurrentThemeIndex());
    const float w = (float)juce::jmax (getWidth() - 4, 0), h = (float)juce::jmax (getHeight() - 4, 0);
    const juce::Rectangle<float> track (2.0f, 2.0f, w, h);

    g.setColour (t.track);
    g.fillRoundedRectangle (track, h / 2.0f);
    g.setColour (t.outline);
    g.drawRoundedRectangle (track, h / 2.0f, 1.0f);

    // The knob is 4 px shorter than the track and drawn from y 4. For example, a 40×20 component
    // gives a 36×16 track and a 12 px knob at x 4 when off or x 24 when on.
    const float d = h - 4.0f, y = 4.0f;
    const float x = getToggleState() ? w - d : 4.0f;
    if (highlighted)
    {
        // Hover adds a faint halo 2 px wider than the knob on each side.
        g.setColour (t.accent.withAlpha ((juce::uint8)0x2E));
        g.fillEllipse (x - 2.0f, y - 2.0f, juce::jmax (d + 4.0f, 0.0f), juce::jmax (d + 4.0f, 0.0f));
    }
    g.setColour (t.accent);
    g.fillEllipse (x, y, d, d);
}
