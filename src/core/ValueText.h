#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// What a value means to the user, so that the editor's bubbles and the host say it alike: "20%",
// "+6.0 dB", "1.8 s", "5.2 kHz", "120 BPM". A cut position runs 0 to 1 and names the frequency
// 20 x 1000^x Hz.
enum class ValueUnit
{
    percent,
    decibels,
    seconds,
    hertz,
    cutFrequency,
    beatsPerMinute,
};

juce::String formatValue (ValueUnit unit, double naturalValue);

// The unit a host shows beside a value ("%", "dB", "s", "Hz", "BPM").
juce::String getUnitLabel (ValueUnit unit);

// A number read from text, and which of the allowed units followed it (-1: none).
struct TypedNumber
{
    double value = 0.0;
    int unit = -1;
};

// A plain decimal number ("12", "-3.5", "+.5", "1e3"), alone or followed by one of the units (any
// case, with or without a space). Nothing for anything else: letters, an empty text, NaN,
// infinities, hexadecimal, a number too large to hold, or a unit not in the list.
std::optional<TypedNumber> readTypedNumber (const juce::String& text, const juce::StringArray& units);

// Reads back what formatValue writes and what a person types for it: the number with or without its
// unit (kHz or Hz for a frequency, ms or s for a time). The result is not clamped.
std::optional<double> parseValue (ValueUnit unit, const juce::String& text);
