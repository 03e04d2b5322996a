/*
 * Listens for right presses on a two-thumb slider and resets whichever thumb lies nearer the press
 * to its stored default; it is added as a listener on construction and removed on destruction.
 */
#include "ui/toolkit/RangeSliderRightClickReset.h"

#include <cmath>

RangeSliderRightClickReset::RangeSliderRightClickReset (juce::Slider& s, double minDefault, double maxDefault)
    : slider (&s), minimumDefault (minDefault), maximumDefault (maxDefault)
{
    slider->addMouseListener (this, false);
}

RangeSliderRightClickReset::~RangeSliderRightClickReset()
{
    slider->removeMouseListener (this);
}

void RangeSliderRightClickReset::mouseDown (const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        return;

    // A plain proportion of the whole width: close enough to tell the nearer thumb.
    const double p = juce::jlimit (0.0, 1.0, (double)e.position.x / (double)juce::jmax (slider->getWidth(), 1));
    // Example: range 0..100 and a press at x 30 on a 100-pixel slider give p 0.3 and v 30.
    const double v = slider->getMinimum() + (slider->getMaximum() - slider->getMinimum()) * p;

    // The final false keeps the other thumb where it is.
    if (std::abs (v - slider->getMinValue()) <= std::abs (v - slider->getMaxValue()))
        slider->setMinValue (minimumDefault, juce::sendNotificationAsync, false);
    else
        slider->setMaxValue (maximumDefault, juce::sendNotificationAsync, false);
}
