/*
 * Turns the benchmark's argument list into BenchOptions, stopping at the first argument it cannot
 * read and leaving the reason in problem. Arguments are matched in turn: options that take a value
 * consume the next argument, bare words set a measurement flag or name a scenario, and anything
 * else is an error. The helpers above accept only exact forms within fixed ranges.
 */
#include "BenchOptions.h"

#include <cmath>

namespace bench
{
namespace
{
// A whole number in [lowest, highest] written as plain digits ("48k", "+1" or "1e3" are not).
std::optional<int> wholeNumber (const juce::String& text, int lowest, int highest)
{
    // Nine digits at most keeps getLargeIntValue far from overflow before the range check; the
    // digit test also refuses signs, spaces and the empty string.
    if (text.isEmpty() || text.length() > 9 || !text.containsOnly ("0123456789"))
        return std::nullopt;
    const auto value = text.getLargeIntValue();
    if (value < lowest || value > highest)
        return std::nullopt;
    return (int)value;
}

// "RATE/BLOCK", e.g. "48000/512".
std::optional<Setting> parseSetting (const juce::String& text)
{
    if (!text.containsChar ('/'))
        return std::nullopt;
    // Splits at the first slash only, so "48000/512/1" leaves "512/1" as the block, which fails
    // the digit test.
    const auto rate = wholeNumber (text.upToFirstOccurrenceOf ("/", false, false), lowestRate, highestRate);
    const auto block = wholeNumber (text.fromFirstOccurrenceOf ("/", false, false), 1, largestBlock);
    if (!rate || !block)
        return std::nullopt;
    return Setting{(double)*rate, *block};
}

std::optional<double> parseSeconds (const juce::String& text)
{
    const auto digits = text.toStdString();
    char* end = nullptr;
    // strtod must consume the whole string: "5s" stops at the 's' and is refused, while "1e1"
    // reads as 10 and is accepted.
    const double value = std::strtod (digits.c_str(), &end);
    if (digits.empty() || end != digits.c_str() + digits.size() || !std::isfinite (value) || value < 0.01 ||
        value > 3600.0)
        return std::nullopt;
    return value;
}
} // namespace

std::optional<BenchOptions> parseOptions (const std::vector<juce::String>& arguments, juce::String& problem)
{
    BenchOptions options;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& arg = arguments[i];
        // An option's value; a following option is not one.
        const auto value = [&]() -> std::optional<juce::String>
        {
            // A following argument that is empty or begins with "--" is not taken as the value, so
            // "--seconds --no-peer" reports the missing value; "-5" is still taken and then
            // refused by parseSeconds.
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty() || arguments[i + 1].startsWith ("--"))
            {
                problem = arg + " needs a value";
                return std::nullopt;
            }
            // The pre-increment consumes the value, so the loop skips it on its next step.
            return arguments[++i];
        };

        if (arg == "--seconds")
        {
            const auto text = value();
            if (!text)
                return std::nullopt;
            const auto seconds = parseSeconds (*text);
            if (!seconds)
            {
                problem = "--seconds " + *text + ": not a number of seconds from 0.01 to 3600";
                return std::nullopt;
            }
            // A repeated option overwrites the earlier value, so the last one wins.
            options.seconds = *seconds;
        }
        else if (arg == "--only")
        {
            const auto text = value();
            if (!text)
                return std::nullopt;
            options.only = parseSetting (*text);
            if (!options.only)
            {
                problem = "--only " + *text + ": not RATE/BLOCK (e.g. 48000/512), whole numbers with the rate from " +
                          juce::String (lowestRate) + " to " + juce::String (highestRate) +
                          " Hz and the block from 1 to " + juce::String (largestBlock) + " samples";
                return std::nullopt;
            }
        }
        else if (arg == "--render" || arg == "--compare")
        {
            const auto text = value();
            if (!text)
                return std::nullopt;
            (arg == "--render" ? options.renderDir : options.compareDir) = *text;
        }
        else if (arg == "--no-peer")
            options.withPeer = false;
        else if (arg == "--vst3")
            options.throughVst3 = true;
        else if (arg == "write-presets")
            options.writePresets = true;
        else if (arg == "worst-blocks")
            options.worstBlocks = true;
        else if (arg == "editor-at-rest")
            options.editorAtRest = true;
        else if (arg == "midi-bindings")
            options.midiBindings = true;
        else if (arg == "pad-load")
            options.padLoad = true;
        else if (const auto* s = findScenario (arg))
            options.scenarios.push_back (s);
        else
        {
            // An argument starting with a dash is reported as an option, any other as a scenario
            // or measurement name; a scenario named twice is pushed twice and so measured twice.
            problem = (arg.startsWith ("-") ? "unknown option: " : "unknown scenario or measurement: ") + arg;
            return std::nullopt;
        }
    }
    // Checked only after the loop, since the two options may come in either order.
    if (options.renderDir.isNotEmpty() && options.compareDir.isNotEmpty())
    {
        problem = "--render and --compare cannot be used together";
        return std::nullopt;
    }
    return options;
}
} // namespace bench
