#pragma once

#include "BenchScenarios.h"

#include <optional>
#include <vector>

// The benchmark's command line. An option it cannot read stops the run before anything is
// measured: a run that quietly measured something else than was asked would print figures
// that look right.
namespace bench
{
struct BenchOptions
{
    double seconds = 0.0; // 0: each measurement's own length
    std::optional<Setting> only;
    bool withPeer = true, throughVst3 = false;
    juce::String renderDir, compareDir;
    std::vector<const Scenario*> scenarios;
    bool writePresets = false, worstBlocks = false, editorAtRest = false, midiBindings = false, padLoad = false;

    // Nothing named: every scenario and every measurement.
    bool everything() const noexcept
    {
        return scenarios.empty() && !writePresets && !worstBlocks && !editorAtRest && !midiBindings && !padLoad;
    }
};

// The limits --only accepts: the rates and block sizes a host can ask for.
constexpr int lowestRate = 8000, highestRate = 384000, largestBlock = 8192;

// The options, or nothing with `problem` saying what could not be read.
std::optional<BenchOptions> parseOptions (const std::vector<juce::String>& arguments, juce::String& problem);
} // namespace bench
