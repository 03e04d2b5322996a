#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One tuned band of an instrument category.
struct InstrumentEqBand
{
    enum Type
    {
        peak = 0,
        lowShelf = 1,
        highShelf = 2
    };

    juce::String name;
    float frequency = 1000.0f; // Hz
    float q = 0.7f;
    int type = peak;
};

// An instrument category: the named bands the seven-band instrument equaliser takes its tuning from.
struct InstrumentEqCategory
{
    juce::String name;
    std::vector<InstrumentEqBand> bands; // 3 to 7 rows
};

// The process-wide category table; the index is the value of "instrument_eq_category".
// Built on first use from any thread, read-only afterwards.
const std::vector<InstrumentEqCategory>& getInstrumentEqCategories();
