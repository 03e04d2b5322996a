#include "ui/toolkit/CutRangeSlider.h"

#include <cmath>

#include "ui/toolkit/MivoraLookAndFeel.h"

CutRangeSlider::CutRangeSlider() : RightClickSlider (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox) {}

juce::Range<float> CutRangeSlider::getDrawnTrack() const
{
    // The look-and-feel draws over the framework's slider area, the thumbs inset from its ends.
    const auto area = getLookAndFeel().getSliderLayout (const_cast<CutRangeSlider&> (*this)).sliderBounds.toFloat();
    return {area.getX() + MivoraLookAndFeel::twoValueThumbInset,
            juce::jmax (area.getX() + MivoraLookAndFeel::twoValueThumbInset,
                        area.getRight() - MivoraLookAndFeel::twoValueThumbInset)};
}

float CutRangeSlider::getDrawnPosition (double value) const
{
    const auto track = getDrawnTrack();
    const double span = getMaximum() - getMinimum();
    const double proportion = span > 0.0 ? (value - getMinimum()) / span : 0.0;
    return track.getStart() + (float)proportion * track.getLength();
}

double CutRangeSlider::getValueAtDrawnPosition (float x) const
{
    const auto track = getDrawnTrack();
    const double proportion =
        track.getLength() > 0.0f ? juce::jlimit (0.0, 1.0, (double)((x - track.getStart()) / track.getLength())) : 0.0;
    return getMinimum() + proportion * (getMaximum() - getMinimum());
}

void CutRangeSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() || !isEnabled())
    {
        RightClickSlider::mouseDown (e);
        return;
    }

    const float x = e.position.x;
    const float low = getDrawnPosition (getMinValue()), high = getDrawnPosition (getMaxValue());
    const float toLow = std::abs (x - low), toHigh = std::abs (x - high);
    // Thumbs on top of each other: the side of the press tells which one is meant.
    const bool takeLow = toLow < toHigh || (toLow == toHigh && x < high) || (toLow == toHigh && low < high);
    const float thumb = takeLow ? low : high;

    pressed = true;
    onThumb = std::abs (x - thumb) <= MivoraLookAndFeel::thumbRadius;
    valueAtPress = takeLow ? getMinValue() : getMaxValue();
    pressX = mouseX = x;

    // The framework picks the thumb nearest the press by its own positions: the press goes to it
    // just on the chosen thumb's side; the value comes from snapValue.
    const float frameworkX = getPositionOfValue (valueAtPress) + (takeLow ? -0.05f : 0.05f);
    RightClickSlider::mouseDown (e.withNewPosition (juce::Point<float> (frameworkX, e.position.y)));
}

void CutRangeSlider::mouseDrag (const juce::MouseEvent& e)
{
    mouseX = e.position.x;
    RightClickSlider::mouseDrag (e);
}

void CutRangeSlider::mouseUp (const juce::MouseEvent& e)
{
    RightClickSlider::mouseUp (e);
    pressed = false;
}

double CutRangeSlider::snapValue (double attemptedValue, DragMode mode)
{
    if (!pressed || mode != absoluteDrag)
        return RightClickSlider::snapValue (attemptedValue, mode);

    if (!onThumb)
        return getValueAtDrawnPosition (mouseX);

    // Relative to the press, so that a press without movement gives the thumb's own value exactly.
    const auto track = getDrawnTrack();
    if (mouseX == pressX || track.getLength() <= 0.0f)
        return valueAtPress;
    const double moved = (double)(mouseX - pressX) / (double)track.getLength() * (getMaximum() - getMinimum());
    return juce::jlimit (getMinimum(), getMaximum(), valueAtPress + moved);
}
