/*
 * Sizes StagePlaceholder by computing three slot rectangles on each resize; the main view reads
 * them and places the frames, and no child is laid out here.
 */
#include "ui/views/PagePlaceholders.h"

void StagePlaceholder::resized()
{
    const int w = juce::jmax (getWidth() - 24, 0);
    const int H = getHeight();

    // Pads, instrument and vocal effects columns; the borrowed frames go into the right column.
    const int left = juce::jmin (w, 2 * (w / 5));
    const int middle = juce::jmin (w - left, w / 5);
    const int right = w - left - middle;

    const int x0 = left + middle + 16;
    const int rw = juce::jmax (right - 8, 0);
    const int hr = juce::jmax (H - 32, 0);

    // The Pitcher slot takes the bottom 34% of the height inside a 16-pixel margin, so hr=500
    // gives p=170 at y=346.
    const int p = juce::jmin (hr, (int)((float)hr * 0.34f));
    pitcherSlot = {x0, 16 + hr - p, rw, p};

    const int above = hr - p;
    const int t = above - juce::jmin (8, above);
    const int half = rw / 2;
    atmosphereSlot = {x0, 16, half - juce::jmin (4, half), t};
    motionSlot = {x0 + half + juce::jmin (4, rw - half), 16, (rw - half) - juce::jmin (4, rw - half), t};
}
