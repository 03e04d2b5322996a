/*
 * Tests for the level meter and the three-bar send meter. They clamp levels into 0..1, convert
 * decibels to bar fractions, paint fills and outlines in fixed colours, and request a repaint only
 * when a stored level actually changes.
 */
#include <gtest/gtest.h>

#include "ui/UiTestSupport.h"
#include "ui/toolkit/LevelMeter.h"
#include "ui/toolkit/SendMeterTrio.h"

using uitest::argb;
using uitest::RepaintCounter;

TEST (Meters, LevelMeterFillsFromTheLeft)
{
    LevelMeter meter;
    meter.setSize (100, 10);
    meter.setLevel (0.5f);
    auto image = uitest::paint (meter);
    // At level 0.5 on a 100-pixel width, x 25 lies inside the fill, x 75 shows the empty
    // background, and row 0 is the outline.
    EXPECT_EQ (argb (image, 25, 5), 0xFF4FC3A1u);
    EXPECT_EQ (argb (image, 75, 5), 0xFF0D0E12u);
    EXPECT_EQ (argb (image, 50, 0), 0xFF33363Fu);

    // Levels above 1 are clamped, so the fill reaches the right edge at x 95.
    meter.setLevel (7.0f);
    EXPECT_EQ (meter.getLevel(), 1.0f);
    image = uitest::paint (meter);
    EXPECT_EQ (argb (image, 95, 5), 0xFF4FC3A1u);

    // A negative level clamps to 0, so even x 25 shows the empty background.
    meter.setLevel (-1.0f);
    EXPECT_EQ (argb (uitest::paint (meter), 25, 5), 0xFF0D0E12u);

    // Narrower than 3 px: no level bar even when full.
    LevelMeter narrow;
    narrow.setSize (2, 10);
    narrow.setLevel (1.0f);
    image = uitest::paint (narrow);
    for (int x = 0; x < 2; ++x)
        for (int y = 2; y < 8; ++y)
            EXPECT_NE (argb (image, x, y) & 0xFFFFFF, 0x4FC3A1u);
}

TEST (Meters, TrioMapsDecibelsToBars)
{
    const struct
    {
        float in, duck, out;
        float inLevel, duckLevel, outLevel;
    } cases[] = {
        {-100, 0, -100, 0, 0, 0},           {-60, 5, -60, 0, 0, 0},
        {0, -12, 12, 5.0f / 6.0f, 0.5f, 1}, {20, -30, 12, 1, 1, 1},
        {-24, -6, -42, 0.5f, 0.25f, 0.25f},
    };
    for (const auto& c : cases)
    {
        SendMeterTrio trio ("REVERB");
        trio.setLevels (c.in, c.duck, c.out);
        EXPECT_FLOAT_EQ (trio.getInLevel(), c.inLevel) << c.in;
        EXPECT_FLOAT_EQ (trio.getDuckLevel(), c.duckLevel) << c.duck;
        EXPECT_FLOAT_EQ (trio.getOutLevel(), c.outLevel) << c.out;
    }
}

TEST (Meters, TrioBarsGrowFromTheBottom)
{
    SendMeterTrio trio ("DELAY");
    trio.setSize (60, 100);
    // Title 14 high, captions 11, bars 73 high at x 5, 25 and 45 (10 wide), from y 14.
    trio.setLevels (12, -12, -60);
    const auto image = uitest::paint (trio);
    EXPECT_EQ (argb (image, 10, 80), 0xFF4FC3A1u) << "IN full";
    EXPECT_EQ (argb (image, 10, 20), 0xFF4FC3A1u);
    EXPECT_EQ (argb (image, 30, 80), 0xFFCC823Du) << "DUCK half: lower half filled";
    EXPECT_EQ (argb (image, 30, 30), 0xFF0D0E12u) << "upper half empty";
    EXPECT_EQ (argb (image, 50, 80), 0xFF0D0E12u) << "OUT empty";
    EXPECT_EQ (argb (image, 50, 14), 0xFF33363Fu) << "bar outline";
    EXPECT_EQ (argb (image, 15, 50) >> 24, 0u) << "between the bars";
}

TEST (Meters, TrioRepaintsOnlyWhenAValueChanged)
{
    SendMeterTrio trio ("REVERB");
    trio.setBounds (0, 0, 60, 100);
    trio.setVisible (true);
    auto* counter = new RepaintCounter();
    trio.setCachedComponentImage (counter); // owned by the trio from here on
    // Counting from this baseline ignores any repaints requested by the setup calls.
    const int base = counter->requests;

    trio.setLevels (-100, 0, -100); // all three still map to zero
    EXPECT_EQ (counter->requests - base, 0);

    trio.setLevels (-6, 0, -100);
    EXPECT_EQ (counter->requests - base, 1);

    trio.setLevels (-6, 0, -100);
    // Both -120 and a positive duck value of 1 clamp to the same zero bars, so no repaint is
    // requested.
    trio.setLevels (-6, 0, -120); // below the scale: the same empty bar
    trio.setLevels (-6, 1, -60);
    EXPECT_EQ (counter->requests - base, 1);

    // Duck at -3 dB maps to 0.125, a real change.
    trio.setLevels (-6, -3, -60);
    EXPECT_EQ (counter->requests - base, 2);

    // The bottom bar's meter repaints only when its level moved.
    LevelMeter meter;
    meter.setBounds (0, 0, 100, 10);
    meter.setVisible (true);
    auto* meterCounter = new RepaintCounter();
    meter.setCachedComponentImage (meterCounter);
    const int meterBase = meterCounter->requests;
    meter.setLevel (0.5f);
    meter.setLevel (0.5f);
    EXPECT_EQ (meterCounter->requests - meterBase, 1);
    meter.setLevel (3.0f);
    // Because 3.0 has already clamped to 1, this call changes nothing.
    meter.setLevel (1.0f); // the same full bar
    EXPECT_EQ (meterCounter->requests - meterBase, 2);
    meter.setLevel (0.0f);
    EXPECT_EQ (meterCounter->requests - meterBase, 3);
}
