/*
 * Keeps popup-menu presses away from the slider's own handling: such a press decides for its drag
 * and release, and a popup double-click is dropped.
 */
#include "ui/toolkit/RightClickSlider.h"

void RightClickSlider::mouseDown (const juce::MouseEvent& e)
{
    // The whole gesture belongs to whichever button started it.
    ignoringPress = e.mods.isPopupMenu();
    if (!ignoringPress)
        juce::Slider::mouseDown (e);
}

void RightClickSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (!ignoringPress)
        juce::Slider::mouseDrag (e);
}

void RightClickSlider::mouseUp (const juce::MouseEvent& e)
{
    if (ignoringPress)
    {
        // Cleared on release, so the next press decides afresh.
        ignoringPress = false;
        return;
    }
    juce::Slider::mouseUp (e);
}

void RightClickSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (!e.mods.isPopupMenu())
        juce::Slider::mouseDoubleClick (e);
}
