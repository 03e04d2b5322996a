#include "ui/toolkit/CutRangeFollower.h"

#include "ui/toolkit/ParameterValues.h"

CutRangeFollower::CutRangeFollower (juce::Slider& s, juce::RangedAudioParameter* low, juce::RangedAudioParameter* high)
    : slider (s), lowParameter (low), highParameter (high)
{
}

void CutRangeFollower::rememberThumbs()
{
    syncedMin = slider.getMinValue();
    syncedMax = slider.getMaxValue();
}

bool CutRangeFollower::thumbsMovedSinceLastSync() const
{
    return slider.getMinValue() != syncedMin || slider.getMaxValue() != syncedMax;
}

void CutRangeFollower::showParameters()
{
    // Both at once: set one by one, the first could be held back by the other's old place.
    const double lo = lowParameter != nullptr ? readParameterValue (*lowParameter) : slider.getMinimum();
    const double hi = highParameter != nullptr ? readParameterValue (*highParameter) : slider.getMaximum();
    slider.setMinAndMaxValues (lo, hi, juce::dontSendNotification);
    rememberThumbs();
}

void CutRangeFollower::writeParameters()
{
    writeParameterValue (lowParameter, slider.getMinValue());
    writeParameterValue (highParameter, slider.getMaxValue());
    rememberThumbs();
}

void CutRangeFollower::followParameters()
{
    if (lowParameter == nullptr || highParameter == nullptr || thumbsMovedSinceLastSync())
        return;

    const float lo = readParameterValue (*lowParameter), hi = readParameterValue (*highParameter);
    if (juce::approximatelyEqual ((float)slider.getMinValue(), lo) &&
        juce::approximatelyEqual ((float)slider.getMaxValue(), hi))
        return;

    const auto limit = [this] (double v) { return juce::jlimit (slider.getMinimum(), slider.getMaximum(), v); };
    slider.setMinAndMaxValues (limit (juce::jmin (lo, hi)), limit (juce::jmax (lo, hi)), juce::dontSendNotification);
    rememberThumbs();
    slider.repaint();
}
