#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The few controls that write their parameter themselves (value boxes, selectors, two-thumb
// sliders) go through these two, so what they write and what they copy back agree.

// The parameter's current value in its own units: normalised value clamped, converted, snapped.
inline float readParameterValue (const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getValue())));
}

// Snapped to the parameter's legal values and set with host notification. A missing
// parameter (a view built over another tree) is skipped.
inline void writeParameterValue (juce::RangedAudioParameter* parameter, double value)
{
    if (parameter == nullptr)
        return;
    const auto& range = parameter->getNormalisableRange();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue ((float)value)));
}
