#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace uitest
{
// One glyph as it reached the image: where (in the image), in what colour as drawn over what
// was already there, and the contrast between the two.
struct DrawnGlyph
{
    juce::Rectangle<int> cell;
    juce::Colour text, background;
    double contrast = 0.0;
};

// The contrast ratio of two opaque colours by their relative luminance (1 to 21).
double contrastRatio (juce::Colour a, juce::Colour b);

// Paints the component and its children into an image of its size, as the screen would, and
// records every glyph drawn: its colour (with the opacity and transparency layers it was drawn
// with) against the pixels beneath it just before it was drawn.
std::vector<DrawnGlyph> paintAndRecordGlyphs (juce::Component& component, juce::Image* paintedImage = nullptr);

// The deepest visible component under a point of the root, and what a reader calls it.
juce::Component* deepestVisibleAt (juce::Component& root, juce::Point<int> point);
juce::String describe (const juce::Component& component);

struct ContrastFailure
{
    juce::String where;
    DrawnGlyph glyph;
};

// Every glyph of an enabled component under 3:1 against what it is drawn on, one per component
// and colour pair. Inactive controls are exempt, as the accessibility guidelines exempt them.
std::vector<ContrastFailure> findUnreadableText (juce::Component& root, double minimum = 3.0);
} // namespace uitest
