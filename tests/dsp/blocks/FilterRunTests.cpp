#include "dsp/blocks/FilterRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
using Maker = juce::dsp::IIR::ArrayCoefficients<float>;

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

// Index of the first sample whose bits differ, or -1 when every sample is the same to the bit.
int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (bitsOf (a[i]) != bitsOf (b[i]))
            return (int)i;
    return a.size() == b.size() ? -1 : (int)a.size();
}

struct CoefficientCase
{
    const char* name;
    std::array<float, 6> values;
};

// The designs the voice chain uses, at 48 and 96 kHz, plus a resonant one whose tail rings down
// into denormals, where a snapping implementation would part from the framework.
std::vector<CoefficientCase> coefficientCases()
{
    return {
        {"high-pass 20 Hz", Maker::makeHighPass (48000.0, 20.0, 0.70710678f)},
        {"low-pass 20 kHz", Maker::makeLowPass (96000.0, 20000.0, 0.70710678f)},
        {"peak +12 dB", Maker::makePeakFilter (48000.0, 1000.0, 0.7f, 3.98f)},
        {"peak -14 dB", Maker::makePeakFilter (96000.0, 5200.0, 2.0f, 0.2f)},
        {"band-pass", Maker::makeBandPass (44100.0, 12000.0, 4.0f)},
        {"resonant low-pass", Maker::makeLowPass (48000.0, 3000.0, 30.0f)},
    };
}

// Noise, then an impulse and a long silence for the state to decay into tiny values.
std::vector<float> testSignal()
{
    auto x = test::noise (600, 0.5f, 7);
    x.resize (6000, 0.0f);
    x[700] = 1.0f;
    return x;
}

// Block size patterns, repeated until the signal ends; zero-length runs sit between real ones.
const std::vector<std::vector<int>> blockPatterns{{1}, {0, 1, 0, 2}, {64}, {512, 0, 7}, {6000}};

std::vector<float> throughFramework (const Coefficients::Ptr& coefficients, std::vector<float> x)
{
    juce::dsp::IIR::Filter<float> filter (coefficients);
    for (auto& sample : x)
        sample = filter.processSample (sample);
    return x;
}

// Runs f (start, length) over the signal in the pattern's block sizes.
template <typename Run>
void inBlocks (const std::vector<int>& pattern, int total, Run&& run)
{
    for (int start = 0, block = 0; start < total; ++block)
    {
        const int length = std::min (pattern[(size_t)block % pattern.size()], total - start);
        run (start, length);
        start += length;
    }
}
} // namespace

TEST (FilterRunTests, MatchesTheFrameworkFilterToTheBitInAnyBlocks)
{
    const auto input = testSignal();
    const auto total = (int)input.size();
    auto otherInput = input;
    std::reverse (otherInput.begin(), otherInput.end());

    for (const auto& c : coefficientCases())
    {
        const Coefficients::Ptr coefficients (new Coefficients (c.values));
        const auto expected = throughFramework (coefficients, input);
        const auto expectedOther = throughFramework (coefficients, otherInput);

        for (const auto& pattern : blockPatterns)
        {
            SCOPED_TRACE (std::string (c.name) + ", first block " + std::to_string (pattern.front()));

            // Block runs with the framework's coefficient object.
            auto mono = input;
            ::dsp::BiquadRun run;
            inBlocks (pattern, total,
                      [&] (int start, int length) { run.process (*coefficients, mono.data() + start, length); });
            EXPECT_EQ (firstDifference (expected, mono), -1);

            // Two channels in one loop, each with its own state.
            auto left = input, right = otherInput;
            ::dsp::BiquadRun leftState, rightState;
            const ::dsp::BiquadCoefficients read (*coefficients);
            inBlocks (pattern, total,
                      [&] (int start, int length) {
                          ::dsp::processStereo (read, leftState, rightState, left.data() + start, right.data() + start,
                                                length);
                      });
            EXPECT_EQ (firstDifference (expected, left), -1);
            EXPECT_EQ (firstDifference (expectedOther, right), -1);
        }

        // One sample at a time.
        auto single = input;
        ::dsp::BiquadRun state;
        const ::dsp::BiquadCoefficients read (*coefficients);
        for (auto& sample : single)
            sample = state.processSample (read, sample);
        EXPECT_EQ (firstDifference (expected, single), -1) << c.name;
    }
}

// Sections in series in one loop step several sections at once, each a sample behind the one
// before; the runs' first and last samples, and runs shorter than that line, are where they
// could part from the sections taken one after the other.
TEST (FilterRunTests, SectionsInSeriesMatchTheSectionsOneAfterTheOtherInAnyBlocks)
{
    const auto cases = coefficientCases();
    const std::array<::dsp::BiquadCoefficients, 4> sections{
        ::dsp::BiquadCoefficients (Coefficients (cases[0].values)),
        ::dsp::BiquadCoefficients (Coefficients (cases[5].values)),
        ::dsp::BiquadCoefficients (Coefficients (cases[2].values)),
        ::dsp::BiquadCoefficients (Coefficients (cases[3].values))};
    const auto input = testSignal();
    const auto total = (int)input.size();
    auto otherInput = input;
    std::reverse (otherInput.begin(), otherInput.end());

    const auto throughSections = [&sections] (std::vector<float> x, int count)
    {
        for (int k = 0; k < count; ++k)
        {
            ::dsp::BiquadRun state;
            state.process (sections[(size_t)k], x.data(), (int)x.size());
        }
        return x;
    };
    const auto expectedTwo = throughSections (input, 2), expectedTwoOther = throughSections (otherInput, 2);
    const auto expectedFour = throughSections (input, 4), expectedFourOther = throughSections (otherInput, 4);

    const std::vector<std::vector<int>> patterns{{1}, {0, 2, 3, 1}, {4, 5, 0, 3}, {64}, {6000}};
    for (const auto& pattern : patterns)
    {
        SCOPED_TRACE ("first block " + std::to_string (pattern.front()));
        auto left = input, right = otherInput;
        ::dsp::BiquadRun l0, l1, r0, r1;
        inBlocks (pattern, total,
                  [&] (int start, int length) {
                      ::dsp::processStereoCascade (sections[0], l0, r0, sections[1], l1, r1, left.data() + start,
                                                   right.data() + start, length);
                  });
        EXPECT_EQ (firstDifference (expectedTwo, left), -1);
        EXPECT_EQ (firstDifference (expectedTwoOther, right), -1);

        left = input, right = otherInput;
        std::array<::dsp::BiquadRun, 4> leftStates, rightStates;
        inBlocks (pattern, total,
                  [&] (int start, int length) {
                      ::dsp::processStereoChainOfFour (
                          {sections[0], sections[1], sections[2], sections[3]},
                          {&leftStates[0], &leftStates[1], &leftStates[2], &leftStates[3]},
                          {&rightStates[0], &rightStates[1], &rightStates[2], &rightStates[3]}, left.data() + start,
                          right.data() + start, length);
                  });
        EXPECT_EQ (firstDifference (expectedFour, left), -1);
        EXPECT_EQ (firstDifference (expectedFourOther, right), -1);
    }
}

TEST (FilterRunTests, ResetAndSnapToZeroActLikeTheFramework)
{
    const Coefficients::Ptr coefficients (new Coefficients (Maker::makeLowPass (48000.0, 3000.0, 30.0f)));
    juce::dsp::IIR::Filter<float> filter (coefficients);
    ::dsp::BiquadRun run;
    const ::dsp::BiquadCoefficients read (*coefficients);

    auto compareAfter = [&] (const std::vector<float>& x, const char* what)
    {
        for (const auto sample : x)
        {
            const float y = run.processSample (read, sample);
            ASSERT_EQ (bitsOf (filter.processSample (sample)), bitsOf (y)) << what;
        }
    };

    // An impulse rings down until the state is tiny; then each snaps and both must go on alike.
    auto ring = test::impulse (4000, 0, 1.0f);
    compareAfter (ring, "ringing");
    filter.snapToZero();
    run.snapToZero();
    compareAfter (test::noise (300, 0.001f, 3), "after snapping");

    compareAfter (test::noise (300, 0.5f, 4), "loud");
    filter.reset();
    run.reset();
    EXPECT_EQ (run.s1, 0.0f);
    EXPECT_EQ (run.s2, 0.0f);
    compareAfter (test::impulse (100, 3, 0.7f), "after reset");
}
