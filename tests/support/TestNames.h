#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Readable names for the rows of parameterised tests. A row's name and printed value are its
// identity in the test list, so they must say what the row is and be the same on every run
// (a struct's raw bytes include uninitialised padding).
namespace test
{
// "44100Hz"
inline std::string hertzName (double hertz)
{
    return std::to_string ((long long)std::lround (hertz)) + "Hz";
}

// "Up8", "Down5", "Up0_50" for half a semitone.
inline std::string semitonesName (double semitones)
{
    const long long hundredths = std::llround (std::abs (semitones) * 100.0);
    std::string name = (semitones < 0.0 ? "Down" : "Up") + std::to_string (hundredths / 100);
    if (hundredths % 100 != 0)
        name += "_" + std::to_string (hundredths % 100);
    return name;
}

// For a table of sample rates.
inline std::string rateRowName (const ::testing::TestParamInfo<double>& row)
{
    return hertzName (row.param);
}
} // namespace test
