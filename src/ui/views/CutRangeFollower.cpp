/*
 * Keeps a two-thumb slider and a low/high pair of parameters in step both ways. showParameters
 * seeds the thumbs, writeParameters pushes the thumbs out, and followParameters pulls later
 * parameter changes back in.
 */
#include "ui/views/CutRangeFollower.h"

#include "ui/views/ParameterValues.h"

namespace CutRangeFollower
{
void showParameters (juce::Slider& slider, juce::RangedAudioParameter* low, juce::RangedAudioParameter* high)
{
    // Both at once: set one by one, the first could be held back by the other's old place.
    const double lo = low != nullptr ? readParameterValue (*low) : slider.getMinimum();
    // A missing parameter leaves its thumb at the slider's own end: with low null, the low thumb
    // sits at slider.getMinimum().
    const double hi = high != nullptr ? readParameterValue (*high) : slider.getMaximum();
    slider.setMinAndMaxValues (lo, hi, juce::dontSendNotification);
}

void writeParameters (juce::Slider& slider, juce::RangedAudioParameter* low, juce::RangedAudioParameter* high)
{
    writeParameterValue (low, slider.getMinValue());
    writeParameterValue (high, slider.getMaxValue());
}

void followParameters (juce::Slider& slider, juce::RangedAudioParameter* low, juce::RangedAudioParameter* high)
{
    // Unlike showParameters, a single missing parameter makes the whole copy-back do nothing.
    if (low == nullptr || high == nullptr)
        return;

    const float lo = readParameterValue (*low), hi = readParameterValue (*high);
    // Compared as floats, the type the parameters are read in, so the rounding of the double
    // thumbs after a write does not trigger a copy-back.
    if (juce::approximatelyEqual ((float)slider.getMinValue(), lo) &&
        juce::approximatelyEqual ((float)slider.getMaxValue(), hi))
        return;

    // Example: on a 0 to 1 slider, low 0.8 and high 0.3 give thumbs at 0.3 and 0.8.
    const auto limit = [&slider] (double v) { return juce::jlimit (slider.getMinimum(), slider.getMaximum(), v); };
    slider.setMinAndMaxValues (limit (juce::jmin (lo, hi)), limit (juce::jmax (lo, hi)), juce::dontSendNotification);
    slider.repaint();
}
} // namespace CutRangeFollower
