#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Binds a two-thumb cut slider to a low-cut and a high-cut parameter (each 0 to 1) without an
// attachment: the Character and Atmosphere panels share it. Missing parameters are skipped.
class CutRangeFollower final
{
public:
    CutRangeFollower (juce::Slider& slider, juce::RangedAudioParameter* low, juce::RangedAudioParameter* high);

    // The thumbs take the parameters' current values, without notification.
    void showParameters();

    // Both parameters are written on every change of either thumb, so they always agree with it.
    void writeParameters();

    // The copy-back: when either thumb differs from its parameter, both are set at once, ordered (a
    // low cut above the high cut shows swapped) and kept in range. Nothing is written. A thumb
    // moved by the user whose change message has not arrived yet (drags and right-click resets
    // notify asynchronously) is left alone, or the copy-back would undo it before it is written.
    void followParameters();

private:
    bool thumbsMovedSinceLastSync() const;
    void rememberThumbs();

    juce::Slider& slider;
    juce::RangedAudioParameter* lowParameter;
    juce::RangedAudioParameter* highParameter;
    double syncedMin = 0.0, syncedMax = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CutRangeFollower)
};
