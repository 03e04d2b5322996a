#include "ui/toolkit/CutRangeFollower.h"

CutRangeFollower::CutRangeFollower (juce::Slider& s, juce::RangedAudioParameter* low, juce::RangedAudioParameter* high)
    : slider (s)
{
    const auto follow = [this] (float)
    {
        // The user's drag wins while a thumb is held, and for a moment after its release, which
        // then catches up.
        if (!held && !isTimerRunning())
            followParameters();
    };
    if (low != nullptr)
    {
        // Both cuts share one range: the low cut's.
        const auto& range = low->getNormalisableRange();
        slider.setRange (range.start, range.end, range.interval);
        lowBinding = std::make_unique<ParameterBinding> (*low, follow);
    }
    if (high != nullptr)
        highBinding = std::make_unique<ParameterBinding> (*high, follow);
    slider.textFromValueFunction = [] (double value) { return formatValue (ValueUnit::cutFrequency, value); };
    slider.addListener (this);
}

CutRangeFollower::~CutRangeFollower()
{
    slider.removeListener (this);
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
    const double lo = lowBinding != nullptr ? lowBinding->read() : slider.getMinimum();
    const double hi = highBinding != nullptr ? highBinding->read() : slider.getMaximum();
    slider.setMinAndMaxValues (lo, hi, juce::dontSendNotification);
    rememberThumbs();
}

void CutRangeFollower::writeParameters()
{
    // Each write is shown back at once; the copy-back waits until both are written.
    {
        const juce::ScopedValueSetter<bool> guard (writing, true);
        const double lo = slider.getMinValue(), hi = slider.getMaxValue();
        if (lowBinding != nullptr)
            lowBinding->write (lo);
        if (highBinding != nullptr)
            highBinding->write (hi);
    }
    rememberThumbs();
}

void CutRangeFollower::followParameters()
{
    if (writing || lowBinding == nullptr || highBinding == nullptr || thumbsMovedSinceLastSync())
        return;

    const float lo = lowBinding->read(), hi = highBinding->read();
    if (juce::approximatelyEqual ((float)slider.getMinValue(), lo) &&
        juce::approximatelyEqual ((float)slider.getMaxValue(), hi))
        return;

    const auto limit = [this] (double v) { return juce::jlimit (slider.getMinimum(), slider.getMaximum(), v); };
    slider.setMinAndMaxValues (limit (juce::jmin (lo, hi)), limit (juce::jmax (lo, hi)), juce::dontSendNotification);
    rememberThumbs();
    slider.repaint();
}

void CutRangeFollower::sliderValueChanged (juce::Slider*)
{
    // A change message may arrive after its move was already written (at a drag's release).
    if (thumbsMovedSinceLastSync())
        writeParameters();
}

void CutRangeFollower::sliderDragStarted (juce::Slider*)
{
    stopTimer();
    held = true;
    for (auto* binding : {lowBinding.get(), highBinding.get()})
        if (binding != nullptr)
            binding->beginGesture();
}

void CutRangeFollower::sliderDragEnded (juce::Slider*)
{
    // The last drag step notifies asynchronously, after the release: it is written inside the
    // drag's gesture here, and its late message then finds nothing left to write.
    if (thumbsMovedSinceLastSync())
        writeParameters();
    for (auto* binding : {highBinding.get(), lowBinding.get()})
        if (binding != nullptr)
            binding->endGesture();
    held = false;
    // Outside changes that came while held are caught up a moment later: a release the framework
    // makes up on its own (the pointer seen elsewhere) is followed at once by a fresh press.
    startTimer (150);
}

void CutRangeFollower::timerCallback()
{
    stopTimer();
    if (!held)
        followParameters();
}
