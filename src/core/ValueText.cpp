/*
 * Turns a natural value into the text shown for its unit and reads such text back. formatValue
 * rounds per unit, one decimal for decibels and seconds and whole numbers for percent and BPM, and
 * names frequencies in Hz or kHz. A cut position is turned into its frequency before formatting.
 * readTypedNumber scans a decimal number by hand, then matches whatever follows against a list of
 * unit names. parseValue chooses that list for each unit, scales ms and kHz, and inverts the cut
 * mapping with a logarithm.
 */
#include "core/ValueText.h"

#include <cmath>

namespace
{
// One decimal, without a negative zero.
juce::String oneDecimal (double v)
{
    // Rounding first makes -0.04 become -0.0, which compares equal to 0.0, so it prints "0.0"
    // rather than "-0.0".
    const double rounded = std::round (v * 10.0) / 10.0;
    return juce::String (rounded == 0.0 ? 0.0 : rounded, 1);
}

juce::String frequency (double hz)
{
    // The rounded value is tested, so 999.6 Hz reaches the kHz branch and shows "1.0 kHz" rather
    // than "1000 Hz".
    if (std::round (hz) < 1000.0)
        return juce::String (std::lround (hz)) + " Hz";
    return oneDecimal (hz / 1000.0) + " kHz";
}

constexpr double lowestCut = 20.0, cutSpan = 1000.0;

bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}
} // namespace

juce::String formatValue (ValueUnit unit, double value)
{
    switch (unit)
    {
    case ValueUnit::percent:
        // Halves away from zero, as the percentage bubble always did.
        return juce::String (std::lround (value)) + "%";
    case ValueUnit::decibels:
        // The sign uses the same rounding as oneDecimal: 0.04 rounds to zero and shows "0.0 dB"
        // without a plus.
        return (std::round (value * 10.0) > 0.0 ? "+" : "") + oneDecimal (value) + " dB";
    case ValueUnit::seconds:
        return oneDecimal (value) + " s";
    case ValueUnit::hertz:
        return frequency (value);
    case ValueUnit::cutFrequency:
        // The position is clamped to 0..1: 0 gives 20 Hz, 0.5 gives about 632 Hz, and 1 gives 20
        // kHz.
        return frequency (lowestCut * std::pow (cutSpan, juce::jlimit (0.0, 1.0, value)));
    case ValueUnit::beatsPerMinute:
        return juce::String (std::lround (value)) + " BPM";
    }
    // Reached only for a value outside the enum's listed cases.
    return juce::String (value);
}

juce::String getUnitLabel (ValueUnit unit)
{
    switch (unit)
    {
    case ValueUnit::percent:
        return "%";
    case ValueUnit::decibels:
        return "dB";
    case ValueUnit::seconds:
        return "s";
    case ValueUnit::hertz:
    case ValueUnit::cutFrequency:
        return "Hz";
    case ValueUnit::beatsPerMinute:
        return "BPM";
    }
    return {};
}

std::optional<TypedNumber> readTypedNumber (const juce::String& text, const juce::StringArray& units)
{
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();
    const auto start = p;

    // The grammar is spelled out rather than left to a library reader, which would take "nan",
    // "inf" and "0x10" as numbers.
    if (*p == '+' || *p == '-')
        ++p;
    // Digits on both sides of the point count together, so ".5" and "5." are accepted while "."
    // and "-" are not.
    int digits = 0;
    while (isDigit (*p))
        ++p, ++digits;
    if (*p == '.')
    {
        ++p;
        while (isDigit (*p))
            ++p, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    // The exponent is taken only when a digit follows it. For "1e", p stays on the 'e', which must
    // then match a unit or the read fails.
    if (*p == 'e' || *p == 'E')
    {
        auto exponent = p + 1;
        if (*exponent == '+' || *exponent == '-')
            ++exponent;
        if (isDigit (*exponent))
        {
            while (isDigit (*exponent))
                ++exponent;
            p = exponent;
        }
    }

    const juce::String number (start, p);
    const auto rest = juce::String (p).trim();

    TypedNumber result;
    if (rest.isNotEmpty())
    {
        // The first matching unit wins, and empty names are skipped. The rest is trimmed, so "5
        // kHz" and "5khz" both match.
        for (int i = 0; i < units.size() && result.unit < 0; ++i)
            if (units[i].isNotEmpty() && rest.equalsIgnoreCase (units[i].trim()))
                result.unit = i;
        if (result.unit < 0)
            return std::nullopt;
    }

    // The framework's reader does not depend on the locale; too large a number comes back infinite.
    result.value = number.getDoubleValue();
    // For example, "1e400" reads as infinite and is refused here.
    if (!std::isfinite (result.value))
        return std::nullopt;
    return result;
}

std::optional<double> parseValue (ValueUnit unit, const juce::String& text)
{
    switch (unit)
    {
    case ValueUnit::percent:
    case ValueUnit::decibels:
    case ValueUnit::beatsPerMinute:
        if (const auto read = readTypedNumber (text, {getUnitLabel (unit)}))
            return read->value;
        return std::nullopt;
    case ValueUnit::seconds:
        if (const auto read = readTypedNumber (text, {"s", "ms"}))
            return read->unit == 1 ? read->value / 1000.0 : read->value;
        return std::nullopt;
    case ValueUnit::hertz:
    case ValueUnit::cutFrequency:
    {
        const auto read = readTypedNumber (text, {"Hz", "kHz", "k"});
        if (!read)
            return std::nullopt;
        // Both "kHz" (index 1) and "k" (index 2) scale by 1000.
        const double hz = read->unit >= 1 ? read->value * 1000.0 : read->value;
        if (unit == ValueUnit::hertz)
            return hz;
        // Values at or below 20 Hz give 0. Above that, the result is not capped: 632 Hz gives
        // about 0.5, and 40 kHz gives about 1.1.
        if (hz <= lowestCut)
            return 0.0;
        return std::log (hz / lowestCut) / std::log (cutSpan);
    }
    }
    return std::nullopt;
}
