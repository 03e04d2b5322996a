#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ui/toolkit/ParameterBinding.h"

// Binds a two-thumb cut slider to a low-cut and a high-cut parameter (each 0 to 1): the Character
// and Atmosphere panels share it. Both parameters are written through their bindings on every
// change of either thumb, a drag being one gesture from press to release; outside changes are shown
// as they come, except while a thumb is held. Missing parameters are skipped.
class CutRangeFollower final : private juce::Slider::Listener, private juce::Timer
{
public:
    CutRangeFollower (juce::Slider& slider, juce::RangedAudioParameter* low, juce::RangedAudioParameter* high);
    ~CutRangeFollower() override;

    // The thumbs take the parameters' current values, without notification.
    void showParameters();

    // Both parameters are written, so they always agree with the thumbs.
    void writeParameters();

    // The copy-back: when either thumb differs from its parameter, both are set at once, ordered (a
    // low cut above the high cut shows swapped) and kept in range. Nothing is written. A thumb
    // moved by the user whose change message has not arrived yet (drags and right-click resets
    // notify asynchronously) is left alone, or the copy-back would undo it before it is written.
    void followParameters();

private:
    bool thumbsMovedSinceLastSync() const;
    void rememberThumbs();

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void timerCallback() override;

    juce::Slider& slider;
    std::unique_ptr<ParameterBinding> lowBinding, highBinding;
    double syncedMin = 0.0, syncedMax = 0.0;
    bool held = false, writing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CutRangeFollower)
};
