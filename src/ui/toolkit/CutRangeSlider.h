#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/RightClickSlider.h"

// The two-thumb cut slider. Its thumbs are drawn inside the area the framework maps the mouse to,
// so here the mouse is read against the drawing: a press on a drawn thumb takes hold of it where
// it is (a click never moves it, a drag moves it by the drag's distance), and a press beside the
// thumbs brings the nearer one to the press.
class CutRangeSlider final : public RightClickSlider
{
public:
    CutRangeSlider();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    double snapValue (double attemptedValue, DragMode) override;

    // Where a value's thumb is drawn, and the value drawn at an x position (both in this
    // component's coordinates, linear in the value).
    float getDrawnPosition (double value) const;
    double getValueAtDrawnPosition (float x) const;

private:
    juce::Range<float> getDrawnTrack() const;

    bool pressed = false, onThumb = false;
    double valueAtPress = 0.0;
    float pressX = 0.0f, mouseX = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CutRangeSlider)
};
