#pragma once

#include <juce_core/juce_core.h>

#include <array>

constexpr int numInstrumentEqBands = 7;
using InstrumentEqGains = std::array<float, numInstrumentEqBands>;

// A saved set of seven band gains (dB) belonging to one instrument-EQ category by its name.
// All seven gains travel with the preset, also those beyond the category's band count.
struct InstrumentEqPreset
{
    juce::String name;
    juce::String category;
    InstrumentEqGains bands{};
};

juce::var instrumentEqPresetToVar (const InstrumentEqPreset& preset);
// Missing name: "Untitled" (a name present is kept as written, empty included); missing
// category: empty; gains beyond "bands" and gains without a number: 0; extra gains
// ignored; values are not clamped to the band range.
InstrumentEqPreset instrumentEqPresetFromVar (const juce::var& object);

juce::var instrumentEqGainsToVar (const InstrumentEqGains& gains);
// The first seven elements of an array as gains; anything missing or not a number gives 0.
InstrumentEqGains instrumentEqGainsFromVar (const juce::var& value);
// One category's gains in the content of "instrumentEqLastUsed.json", or seven zeros.
InstrumentEqGains lastUsedGainsFromVar (const juce::var& content, const juce::String& categoryName);
