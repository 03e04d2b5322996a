#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

#include "core/ValueText.h"

// A continuous parameter that tells the host its value as the editor's bubbles do ("+6.0 dB",
// "5.2 kHz") with its unit as the label, and reads such a text back, unit or not. Text it cannot
// read as a number keeps the current value; a number out of range is held to the range.
class UnitParameter final : public juce::AudioParameterFloat
{
public:
    UnitParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                   juce::NormalisableRange<float> valueRange, float defaultNatural, ValueUnit unit)
        : juce::AudioParameterFloat (
              parameterId, parameterName, valueRange, defaultNatural,
              juce::AudioParameterFloatAttributes()
                  .withLabel (getUnitLabel (unit))
                  .withStringFromValueFunction ([unit] (float v, int) { return formatValue (unit, v); })
                  .withValueFromStringFunction (
                      // Called only once the parameter is built, so it may read its own range and value.
                      [this, unit] (const juce::String& text)
                      {
                          const auto read = parseValue (unit, text);
                          if (!read)
                              return get();
                          return (float)juce::jlimit ((double)range.start, (double)range.end, *read);
                      }))
    {
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnitParameter)
};

// A choice parameter whose text entry takes a choice's name in any case, or its index as a whole
// number, held to the choices as any typed number is held to its range; anything else keeps the
// current choice (the framework's own would take the first).
class NamedChoiceParameter final : public juce::AudioParameterChoice
{
public:
    NamedChoiceParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                          const juce::StringArray& names, int defaultIndex)
        : juce::AudioParameterChoice (parameterId, parameterName, names, defaultIndex,
                                      juce::AudioParameterChoiceAttributes().withValueFromStringFunction (
                                          [this] (const juce::String& text)
                                          {
                                              const auto trimmed = text.trim();
                                              for (int i = 0; i < choices.size(); ++i)
                                                  if (choices[i].equalsIgnoreCase (trimmed))
                                                      return i;
                                              if (const auto read = readTypedNumber (trimmed, {}))
                                                  if (read->value == std::floor (read->value))
                                                      return (int)juce::jlimit (0.0, (double)(choices.size() - 1),
                                                                                read->value);
                                              return getIndex();
                                          }))
    {
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NamedChoiceParameter)
};
