#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// A two-thumb cut slider over a low-cut and a high-cut parameter (each 0 to 1): the Character
// and Atmosphere panels share this road. Missing parameters are skipped.
namespace CutRangeFollower
{
// The thumbs take the parameters' current values, without notification.
void showParameters (juce::Slider& slider, juce::RangedAudioParameter* low, juce::RangedAudioParameter* high);

// Both parameters are written on every change of either thumb, so they always agree with it.
void writeParameters (juce::Slider& slider, juce::RangedAudioParameter* low, juce::RangedAudioParameter* high);

// The copy-back: when either thumb differs from its parameter, both are set at once, ordered
// (a low cut above the high cut shows swapped) and kept in range. Nothing is written.
void followParameters (juce::Slider& slider, juce::RangedAudioParameter* low, juce::RangedAudioParameter* high);
} // namespace CutRangeFollower
