/*
 * Tests the instrument EQ category table and the equaliser on its own. The table test pins down
 * the six categories in order, their band counts, and that every call returns the same table
 * object. The equaliser tests configure one band directly and measure a sine's gain through
 * gainAt. They cover band types, enabling, out-of-range indices, rebuilding after a gain change,
 * and one-channel buffers.
 */
#include "core/InstrumentEqCategory.h"
#include "dsp/instrument/InstrumentEqualizer.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

// Gain in dB that the equaliser applies to a sine, measured once the filters have settled.
float gainAt (InstrumentEqualizer& eq, double hz, double sampleRate = rate)
{
    // Resets first, so each probe starts from clean filter state even when one equaliser is
    // measured repeatedly.
    eq.reset();
    const float amplitude = 0.05f;
    auto buffer = test::toStereo (test::sine (hz, sampleRate, (int)sampleRate / 2, amplitude));
    test::process (eq, buffer);
    // Level over the second half of the half-second sine, relative to the input's -26 dB.
    return test::levelAtDb (test::channel (buffer, 0, (int)sampleRate / 4), hz, sampleRate) -
           20.0f * std::log10 (amplitude);
}
} // namespace

TEST (InstrumentEqCategory, TableHoldsTheSixCategoriesInParameterOrder)
{
    const auto& table = getInstrumentEqCategories();
    ASSERT_EQ (table.size(), 6u);

    const std::pair<const char*, size_t> expected[] = {
        {"General", 6}, {"Acoustic Guitar", 6}, {"Piano", 5}, {"Keyboards", 3}, {"Bass", 7}, {"Guitar", 7}};
    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ (table[i].name, expected[i].first);
        EXPECT_EQ (table[i].bands.size(), expected[i].second);
    }
    EXPECT_EQ (table[2].bands[0].name, "Rumble");
    EXPECT_EQ (table[2].bands[0].type, InstrumentEqBand::peak);
    // The accessor returns a reference to one shared table, not a fresh copy.
    EXPECT_EQ (&table, &getInstrumentEqCategories());
}

// Type 1 is a low shelf, 2 a high shelf and anything else a peak; shelves reach half their gain at
// the corner and the full gain well inside.
TEST (InstrumentEqualizer, BandTypesShapeTheSpectrum)
{
    struct Case
    {
        int type;
        double probeHz;
        float expectedDb;
    };
    // Band 3 sits at 1000 Hz with q 1 and +12 dB. Types 7 and -1 act as peaks, leaving about 1 dB
    // two octaves away (4000 Hz, 250 Hz). Shelves give 6 dB at the corner and about 11.8 dB at 100
    // Hz or 12 kHz.
    const Case cases[] = {
        {0, 1000.0, 12.0f}, {0, 4000.0, 1.0f}, {7, 1000.0, 12.0f},  {1, 1000.0, 6.0f}, {1, 100.0, 11.8f},
        {1, 10000.0, 0.0f}, {2, 1000.0, 6.0f}, {2, 12000.0, 11.8f}, {2, 100.0, 0.0f},  {-1, 250.0, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " @ " + juce::String (c.probeHz));
        InstrumentEqualizer eq;
        eq.prepare (test::processSpec (rate));
        eq.setBand (3, 1000.0f, 1.0f, c.type);
        eq.setBandEnabled (3, true);
        eq.setBandGain (3, 12.0f);
        EXPECT_NEAR (gainAt (eq, c.probeHz), c.expectedDb, 0.6f);
    }
}

TEST (InstrumentEqualizer, DisabledBandsAndBadIndicesLeaveTheSignalAlone)
{
    InstrumentEqualizer eq;
    eq.prepare (test::processSpec (rate));
    eq.setBand (0, 1000.0f, 1.0f, 0);
    eq.setBandGain (0, 12.0f);
    EXPECT_NEAR (gainAt (eq, 1000.0), 0.0f, 0.01f); // not enabled

    eq.setBandEnabled (0, true);
    EXPECT_NEAR (gainAt (eq, 1000.0), 12.0f, 0.2f);

    // Indices 7, -1 and 9 must be ignored, leaving band 0's boost unchanged.
    eq.setBandGain (7, -12.0f);
    eq.setBandGain (-1, -12.0f);
    eq.setBand (9, 1000.0f, 1.0f, 0);
    EXPECT_NEAR (gainAt (eq, 1000.0), 12.0f, 0.2f);

    // A gain change after the first build is heard: the band is rebuilt in place.
    eq.setBandGain (0, -6.0f);
    EXPECT_NEAR (gainAt (eq, 1000.0), -6.0f, 0.2f);
}

TEST (InstrumentEqualizer, MonoBufferUsesTheLeftFiltersOnly)
{
    InstrumentEqualizer eq;
    eq.prepare (test::processSpec (rate));
    eq.setBand (0, 500.0f, 1.0f, 0);
    eq.setBandGain (0, -12.0f);
    eq.setBandEnabled (0, true);

    juce::AudioBuffer<float> mono (1, 24000);
    const auto s = test::sine (500.0, rate, 24000, 0.1f);
    mono.copyFrom (0, 0, s.data(), 24000);
    test::process (eq, mono);
    // The one-channel buffer is still filtered and gets band 0's -12 dB cut at 500 Hz.
    EXPECT_NEAR (test::levelAtDb (test::channel (mono, 0, 12000), 500.0, rate) - 20.0f * std::log10 (0.1f), -12.0f,
                 0.2f);
}
