/*
 * Tests for the instrument equaliser and its table of per-instrument band presets. They check the
 * table's six categories and band counts, and that each band lifts a sine at its tuned frequency
 * in the shape its type implies. They also check that disabled bands and out-of-range indices
 * change nothing, that a mono buffer is filtered, and that extreme gains stay finite at many
 * rates. Gains are measured on a half-second sine, from a quarter-second part of channel 0.
 */
#include "dsp/InstrumentEqCategory.h"
#include "dsp/InstrumentEqualizer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Default rate for the measurements; 48 kHz puts every tested frequency well below Nyquist.
constexpr double rate = 48000.0;

// Gain in dB that the equaliser applies to a sine, measured once the filters have settled.
float gainAt (InstrumentEqualizer& eq, double hz, double sampleRate = rate)
{
    // reset clears the filter state, so each measurement starts from silence and no earlier sine
    // leaks in.
    eq.reset();
    const float amplitude = 0.05f;
    auto buffer = test::toStereo (test::sine (hz, sampleRate, (int) sampleRate / 2, amplitude));
    eq.process (buffer);
    // Subtracting the sine's own level in dB (20·log10 0.05, about -26 dB) leaves only the gain
    // the equaliser added.
    return test::levelAtDb (test::channel (buffer, 0, (int) sampleRate / 4), hz, sampleRate)
           - 20.0f * std::log10 (amplitude);
}

// Bands past the category's count are disabled. Every band's gain, used or not, is set to 0 dB, so
// only the band a test boosts changes the sound. Keyboards has 3 bands, for example, so bands 3
// and up are turned off.
void loadCategory (InstrumentEqualizer& eq, const InstrumentEqCategory& category)
{
    for (int k = 0; k < InstrumentEqualizer::numBands; ++k)
    {
        const bool used = k < (int) category.bands.size();
        eq.setBandEnabled (k, used);
        if (used)
            eq.setBand (k, category.bands[(size_t) k].frequency, category.bands[(size_t) k].q,
                        category.bands[(size_t) k].type);
        eq.setBandGain (k, 0.0f);
    }
}
} // namespace

TEST (InstrumentEqCategory, TableHoldsTheSixCategoriesInParameterOrder)
{
    const auto& table = getInstrumentEqCategories();
    // Order matters because categories are picked by their index as a parameter value.
    ASSERT_EQ (table.size(), 6u);

    const std::pair<const char*, size_t> expected[] = { { "General", 6 }, { "Acoustic Guitar", 6 }, { "Piano", 5 },
                                                        { "Keyboards", 3 }, { "Bass", 7 }, { "Guitar", 7 } };
    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ (table[i].name, expected[i].first);
        EXPECT_EQ (table[i].bands.size(), expected[i].second);
    }
    // Index 2 is Piano, whose first band is a peak named "Rumble".
    EXPECT_EQ (table[2].bands[0].name, "Rumble");
    EXPECT_EQ (table[2].bands[0].type, InstrumentEqBand::peak);
    // Two calls must return the same object, so the table is built once and shared.
    EXPECT_EQ (&table, &getInstrumentEqCategories());
}

// Each band of each category, boosted alone by 12 dB, lifts a sine at its own frequency: a peak by
// the full 12 dB (and less an octave away), a shelf by half of it at its corner.
TEST (InstrumentEqCategory, EveryBandActsAtItsTunedFrequency)
{
    for (const auto& category : getInstrumentEqCategories())
    {
        for (size_t k = 0; k < category.bands.size(); ++k)
        {
            const auto& row = category.bands[k];
            SCOPED_TRACE ((category.name + " / " + row.name).toStdString());

            InstrumentEqualizer eq;
            eq.prepare (rate);
            loadCategory (eq, category);
            // Only band k is boosted; loadCategory has left the rest at 0 dB.
            eq.setBandGain ((int) k, 12.0f);

            const float atCentre = gainAt (eq, row.frequency);
            if (row.type == InstrumentEqBand::peak)
            {
                // A peak gives the full 12 dB at its centre and at least 0.5 dB less an octave
                // either side.
                EXPECT_NEAR (atCentre, 12.0f, 0.3f);
                EXPECT_LT (gainAt (eq, row.frequency * 2.0), atCentre - 0.5f);
                EXPECT_LT (gainAt (eq, row.frequency * 0.5), atCentre - 0.5f);
            }
            else
            {
                // A shelf gives half its gain, about 6 dB, at its corner. Well inside the shelf (a
                // quarter of the corner for a low shelf, 20 kHz for a high shelf) it must exceed 9
                // dB. Three octaves outside it must be near 0 dB.
                EXPECT_NEAR (atCentre, 6.0f, 0.6f);
                const double inside = row.type == InstrumentEqBand::lowShelf ? row.frequency / 4.0 : 20000.0;
                const double outside = row.type == InstrumentEqBand::lowShelf ? row.frequency * 8.0 : row.frequency / 8.0;
                EXPECT_GT (gainAt (eq, inside), 9.0f);
                EXPECT_NEAR (gainAt (eq, outside), 0.0f, 0.6f);
            }
        }
    }
}

// A band set up with a gain still passes the signal unchanged until it is enabled.
TEST (InstrumentEqualizer, DisabledBandsAndBadIndicesLeaveTheSignalAlone)
{
    InstrumentEqualizer eq;
    eq.prepare (rate);
    eq.setBand (0, 1000.0f, 1.0f, 0);
    eq.setBandGain (0, 12.0f);
    EXPECT_NEAR (gainAt (eq, 1000.0), 0.0f, 0.01f); // not enabled

    eq.setBandEnabled (0, true);
    EXPECT_NEAR (gainAt (eq, 1000.0), 12.0f, 0.2f);

    // Indices 7, -1 and 9 are expected to be ignored, so band 0 keeps its 12 dB.
    eq.setBandGain (7, -12.0f);
    eq.setBandGain (-1, -12.0f);
    eq.setBand (9, 1000.0f, 1.0f, 0);
    EXPECT_NEAR (gainAt (eq, 1000.0), 12.0f, 0.2f);

    // A gain change after the first build is heard: the band is rebuilt in place.
    eq.setBandGain (0, -6.0f);
    EXPECT_NEAR (gainAt (eq, 1000.0), -6.0f, 0.2f);
}

// A one-channel buffer gets the same -12 dB cut at 500 Hz as a stereo one.
TEST (InstrumentEqualizer, MonoBufferUsesTheLeftFiltersOnly)
{
    InstrumentEqualizer eq;
    eq.prepare (rate);
    eq.setBand (0, 500.0f, 1.0f, 0);
    eq.setBandGain (0, -12.0f);
    eq.setBandEnabled (0, true);

    juce::AudioBuffer<float> mono (1, 24000);
    const auto s = test::sine (500.0, rate, 24000, 0.1f);
    mono.copyFrom (0, 0, s.data(), 24000);
    eq.process (mono);
    // The same measurement as gainAt, done by hand on the mono buffer's only channel.
    EXPECT_NEAR (test::levelAtDb (test::channel (mono, 0, 12000), 500.0, rate) - 20.0f * std::log10 (0.1f), -12.0f,
                 0.2f);
}

// Piano's band 4 gets +24 dB and band 3 gets -100 dB at rates from 22.05 to 192 kHz. The noise
// must stay finite and peak below 30 dB.
TEST (InstrumentEqualizer, FloorGainAndHighBandsStayFiniteAtEveryRate)
{
    for (const double sr : { 22050.0, 32000.0, 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (sr);
        InstrumentEqualizer eq;
        eq.prepare (sr);
        // The Piano's 10172 Hz shelf is above Nyquist's safe zone at 22.05 kHz; a -100 dB gain is a zero factor.
        loadCategory (eq, getInstrumentEqCategories()[2]);
        eq.setBandGain (4, 24.0f);
        eq.setBandGain (3, -100.0f);
        // A quarter second of noise, whatever the rate.
        auto buffer = test::toStereo (test::noise ((int) sr / 4, 0.5f));
        eq.process (buffer);
        ASSERT_TRUE (test::allFinite (buffer));
        EXPECT_LT (test::peakDb (test::channel (buffer, 0)), 30.0f);
    }
}
