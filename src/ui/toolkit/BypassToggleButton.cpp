/*
 * A labelled toggle that starts on, paints lighter on hover and darker while pressed, and treats
 * right clicks as a separate action. mouseDown and mouseUp share rightClickPending so that neither
 * half of a right click reaches the base Button's click handling.
 */
#include "ui/toolkit/BypassToggleButton.h"

#include "ui/toolkit/EditorLayout.h"

#include "ui/toolkit/InterfaceButtons.h"
#include "ui/toolkit/Theme.h"

BypassToggleButton::BypassToggleButton (const juce::String& buttonText) : juce::Button (buttonText)
{
    setButtonText (buttonText);
    setClickingTogglesState (true);
    setToggleState (true, juce::dontSendNotification);
    keepKeyboardFocusAway (*this);
}

void BypassToggleButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        // Remembered so that the matching mouseUp is also kept from the base class.
        rightClickPending = true;
        if (onRightClick)
            onRightClick();
        return;
    }
    // A left press clears any flag left over before the base class handles it.
    rightClickPending = false;
    juce::Button::mouseDown (e);
}

void BypassToggleButton::mouseUp (const juce::MouseEvent& e)
{
    if (rightClickPending)
    {
        rightClickPending = false;
        return;
    }
    juce::Button::mouseUp (e);
}

void BypassToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& t = getTheme (getCurrentThemeIndex());
    const bool on = getToggleState();
    auto base = on ? t.buttonOn : t.panel;
    const auto channel = [] (juce::uint8 c, bool pressed)
    {
        // Pressed scales each channel by 0.8696, so 200 becomes 173. Hover moves it about 7.4%
        // toward white, so 200 becomes 255 − 55 × 0.926 = 204 after truncation. Alpha is left as
        // it was.
        return pressed ? (juce::uint8) ((float)c * 0.86956525f)
                       : (juce::uint8) (255.0f - (255.0f - (float)c) * 0.9259259f);
    };
    if (down || highlighted)
        base = juce::Colour (channel (base.getRed(), down), channel (base.getGreen(), down),
                             channel (base.getBlue(), down), base.getAlpha());

    g.setColour (base);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), EditorLayout::BypassButton::cornerRadius);
    g.setColour (t.outline);
    // Inset half a pixel and shrunk by one so the stroke stays inside the bounds; jmax keeps a
    // zero-size button from giving negative sizes.
    g.drawRoundedRectangle (0.5f, 0.5f, (float)juce::jmax (getWidth() - 1, 0), (float)juce::jmax (getHeight() - 1, 0),
                            EditorLayout::BypassButton::cornerRadius, EditorLayout::BypassButton::outlineThickness);

    g.setColour (on ? t.buttonOnText : t.textSecondary);
    g.setFont (juce::Font (EditorLayout::Fonts::bypassButton, juce::Font::bold));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}
