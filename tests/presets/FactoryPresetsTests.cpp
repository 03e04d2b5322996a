/*
 * Checks the factory preset table from getFactoryPresets, preset by preset and as a whole. It
 * covers the count, the category grouping and name uniqueness, exact values for a few given
 * presets, and each preset's four module indices against a fixed table. It also covers the span
 * each of the 32 values takes and that no two presets share all values. A live processor is used
 * to check applying each preset, and addFactoryPreset is checked for the switches it fixes. Every
 * check assumes each preset's values follow the id order of getPresetParameterIds, addressed by
 * position 0 to 31.
 */
#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "presets/FactoryPresets.h"
#include "presets/ModulePresets.h"

#include <set>

using presettest::valueOf;

namespace
{
// Linear scan by exact name; the first match wins and nullptr means no preset has that name, which
// the caller turns into a failed assertion.
const MasterPreset* findFactory (const juce::String& name)
{
    for (const auto& p : getFactoryPresets())
        if (p.name == name)
            return &p;
    return nullptr;
}
} // namespace

TEST (FactoryPresets, FortyNinePresetsInFiveCategoriesWithUniqueNames)
{
    const auto& presets = getFactoryPresets();
    ASSERT_EQ (presets.size(), 49u);

    // Builds one entry per stretch of equal consecutive categories, so a category split into two
    // stretches would give an extra entry and fail the comparison below; grouping is checked as
    // well as counts (10+20+8+10+1 = 49).
    std::vector<std::pair<juce::String, int>> runs;
    std::set<juce::String> names;
    for (const auto& p : presets)
    {
        if (runs.empty() || runs.back().first != p.category)
            runs.emplace_back (p.category, 0);
        ++runs.back().second;
        // The set drops repeated names, so a size of 49 at the end proves all 49 names differ.
        names.insert (p.name);
        EXPECT_FALSE (p.isUser) << p.name;
        EXPECT_TRUE (p.author.isEmpty()) << p.name;
    }
    const std::vector<std::pair<juce::String, int>> expected{
        {"Core", 10}, {"Genres", 20}, {"Performance", 8}, {"Character", 10}, {"Artist", 1}};
    EXPECT_EQ (runs, expected);
    EXPECT_EQ (names.size(), 49u);
    EXPECT_EQ (presets.front().name, "Natural");
    // Core fills indices 0 to 9 and Genres 10 to 29, so EDM must be the last Genres preset.
    EXPECT_EQ (presets[29].name, "EDM");
    EXPECT_EQ (presets.back().name, "Quillon");
}

TEST (FactoryPresets, GivenPresetsHoldExactlyTheirValues)
{
    // indices holds control, character, atmosphere and power preset indices in that order; values
    // follows the parameter id order.
    struct Given
    {
        const char* name;
        int indices[4];
        float values[32];
    };
    // clang-format off
    const Given given[] = {
        { "Natural", { 0, 0, 0, 0 }, { 24, 100, 15, 5200, 0, 0, 0, 0, 0.22f, 1, 0, 10, 1, 12, 1.4f, 1, 0, 0.41f, 0.88f, 20, 0, 2, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0 } },
        { "Pop", { 1, 6, 7, 8 }, { 70, 100, 30, 5800, 0, -1, 1, 2.5f, 0.23f, 1, 0, 45, 0, 15, 1.2f, 1, 0, 0.39f, 0.93f, 30, 15, 2, 1, 1, 25, 15, 0, 0, 50, 0, 0, 0 } },
        { "Stage", { 0, 0, 9, 2 }, { 56, 100, 20, 5000, 0, 0.5f, 0.5f, 1, 0.21f, 1, 0, 20, 0, 20, 2.4f, 1, 0, 0.4f, 0.9f, 25, 0, 2, 0, 0, 0, 15, 0, 0, 50, 0, 0, 0 } },
        { "Lo-Fi", { 2, 5, 12, 1 }, { 27, 100, 15, 4800, 0, 1.5f, 0, -4, 0.23f, 0.77f, 0, 0, 1, 10, 1, 1, 0, 0.45f, 0.75f, 20, 0, 2, 0, 0, 0, 35, 0, 0, 50, 0, 0, 0 } },
        { "Quillon", { 4, 3, 5, 4 }, { 66, 65, 30, 5800, 0, -1, 0, 6.5f, 0.22f, 1, 0, 50, 0, 15, 1.1f, 1, 0, 0.28f, 1, 25, 10, 2, 0, 1, 25, 30, 0, 0, 50, 0, 0, 0 } },
    };
    // clang-format on

    const auto& ids = getPresetParameterIds();
    for (const auto& g : given)
    {
        const auto* p = findFactory (g.name);
        ASSERT_NE (p, nullptr) << g.name;
        EXPECT_EQ (p->controlPresetIndex, g.indices[0]) << g.name;
        EXPECT_EQ (p->characterPresetIndex, g.indices[1]) << g.name;
        EXPECT_EQ (p->atmospherePresetIndex, g.indices[2]) << g.name;
        EXPECT_EQ (p->powerPresetIndex, g.indices[3]) << g.name;
        // Asserting the size first stops this test before the loop below could read past a shorter
        // list.
        ASSERT_EQ (p->values.size(), 32u) << g.name;
        for (size_t i = 0; i < 32; ++i)
        {
            EXPECT_EQ (p->values[i].id, ids[i]) << g.name;
            // Exact float equality, so each stored value must equal the literal given here, with
            // no rounding from computation.
            EXPECT_EQ (p->values[i].value, g.values[i]) << g.name << " " << ids[i];
        }
    }
}

TEST (FactoryPresets, ModuleIndicesFollowTheMenuTable)
{
    // c, ch, a and t are the control, character, atmosphere and power (Texture) indices.
    struct Row
    {
        const char* name;
        int c, ch, a, t;
    };
    // clang-format off
    const Row rows[] = {
        { "Natural", 0, 0, 0, 0 }, { "Clean", 0, 1, 0, 0 }, { "Warm", 2, 5, 1, 5 }, { "Bright", 1, 6, 6, 8 },
        { "Smooth", 2, 1, 3, 0 }, { "Crisp", 1, 2, 0, 0 }, { "Airy", 0, 1, 6, 8 }, { "Punchy", 1, 3, 2, 4 },
        { "Powerful", 5, 5, 9, 4 }, { "Intimate", 6, 0, 12, 0 }, { "Pop", 1, 6, 7, 8 }, { "R&B", 3, 5, 8, 5 },
        { "Soul", 2, 5, 1, 5 }, { "Ballad", 6, 0, 9, 0 }, { "OPM", 2, 5, 7, 5 }, { "P-Pop", 1, 6, 7, 8 },
        { "Worship", 0, 0, 13, 0 }, { "Rock", 3, 3, 4, 4 }, { "Country", 2, 0, 10, 5 }, { "Hip-Hop", 4, 3, 0, 4 },
        { "Rap", 4, 3, 0, 4 }, { "Trap", 5, 3, 5, 7 }, { "K-Pop", 1, 6, 7, 8 }, { "Acoustic", 0, 1, 10, 0 },
        { "Jazz", 2, 5, 1, 5 }, { "Gospel", 5, 5, 13, 5 }, { "Reggae", 2, 5, 4, 6 }, { "Afrobeats", 3, 3, 2, 4 },
        { "Latin Pop", 1, 6, 7, 8 }, { "EDM", 3, 6, 5, 7 }, { "Live", 0, 0, 1, 0 }, { "Stage", 0, 0, 9, 2 },
        { "Livestream", 4, 2, 0, 0 }, { "Karaoke", 3, 5, 7, 5 }, { "Busking", 0, 0, 0, 0 }, { "Broadcast", 4, 1, 0, 0 },
        { "Radio", 1, 6, 0, 0 }, { "Concert", 0, 0, 13, 2 }, { "Vintage", 2, 5, 11, 3 }, { "Modern", 1, 6, 6, 8 },
        { "Dark", 3, 5, 4, 4 }, { "Retro", 5, 5, 11, 3 }, { "Lo-Fi", 2, 5, 12, 1 }, { "Cinematic", 0, 4, 13, 7 },
        { "Aggressive", 1, 3, 0, 4 }, { "Ethereal", 0, 1, 6, 8 }, { "Radio Ready", 1, 6, 0, 0 },
        { "Studio Ready", 4, 2, 1, 0 }, { "Quillon", 4, 3, 5, 4 },
    };
    // clang-format on
    const auto& presets = getFactoryPresets();
    // Rows pair with presets by position, so this table must list every preset in the same order
    // as the factory list.
    ASSERT_EQ (std::size (rows), presets.size());
    for (size_t i = 0; i < presets.size(); ++i)
    {
        EXPECT_EQ (presets[i].name, rows[i].name);
        EXPECT_EQ (presets[i].controlPresetIndex, rows[i].c) << rows[i].name;
        EXPECT_EQ (presets[i].characterPresetIndex, rows[i].ch) << rows[i].name;
        EXPECT_EQ (presets[i].atmospherePresetIndex, rows[i].a) << rows[i].name;
        EXPECT_EQ (presets[i].powerPresetIndex, rows[i].t) << rows[i].name;
    }
}

TEST (FactoryPresets, ValuesStayInTheirRangesAndReachEveryExtreme)
{
    // low and high are the smallest and largest value one id takes across all presets.
    struct Range
    {
        const char* id;
        float low, high;
    };
    // The span each captured value takes over all 49 presets: both ends must be reached.
    const Range ranges[] = {
        {"control_compressor_macro", 13, 100},
        {"control_color_amount", 65, 100},
        {"control_deesser_amount", 15, 35},
        {"control_deesser_freq", 4800, 6000},
        {"control_gain_db", 0, 1},
        {"character_low_gain", -2.5f, 3},
        {"character_mid_gain", 0, 2.5f},
        {"character_high_gain", -4, 6.5f},
        {"character_low_cut", 0.16f, 0.27f},
        {"character_high_cut", 0.77f, 1},
        {"character_gain_db", 0, 0},
        {"character_air_gain", 0, 50},
        {"character_air_vintage", 0, 1},
        {"atmosphere_reverb_amount", 4, 35},
        {"atmosphere_reverb_decay", 0.6f, 3.5f},
        {"atmosphere_reverb_on", 1, 1},
        {"atmosphere_gain_db", 0, 0},
        {"atmosphere_low_cut", 0.28f, 0.45f},
        {"atmosphere_high_cut", 0.75f, 1},
        {"atmosphere_reverb_ducking", 15, 30},
        {"atmosphere_delay_amount", 0, 20},
        {"atmosphere_delay_rate", 1, 3},
        {"atmosphere_delay_stereo", 0, 1},
        {"atmosphere_delay_on", 0, 1},
        {"atmosphere_delay_ducking", 0, 30},
        {"power_amount", 0, 35},
        {"power_post_atmosphere", 0, 0},
        {"power_gain_db", 0, 0},
        {"power_intensity", 50, 50},
        {"motion_amount", 0, 0},
        {"motion_intensity", 0, 0},
        {"motion_bus_mix", 0, 0},
    };

    const auto& presets = getFactoryPresets();
    // ranges is written in the same id order as the stored values; the assertion inside stops on
    // the first mismatch so a shifted list cannot compare wrong spans.
    for (size_t i = 0; i < 32; ++i)
    {
        // The starting extremes are replaced by the first preset's value, so after the loop they
        // hold the true minimum and maximum. Ids with equal ends, such as motion_amount at 0 to 0,
        // must hold that one value in every preset.
        float seenLow = 1.0e9f, seenHigh = -1.0e9f;
        for (const auto& p : presets)
        {
            ASSERT_EQ (p.values[i].id, ranges[i].id);
            seenLow = std::min (seenLow, p.values[i].value);
            seenHigh = std::max (seenHigh, p.values[i].value);
        }
        EXPECT_EQ (seenLow, ranges[i].low) << ranges[i].id;
        EXPECT_EQ (seenHigh, ranges[i].high) << ranges[i].id;
    }

    // Two extremes belong to one preset each.
    for (const auto& p : presets)
    {
        // Index 1 is control_color_amount and index 4 is control_gain_db; comparing two booleans
        // requires the extreme value exactly when the name matches, so Quillon alone has 65 and
        // Powerful alone has a gain of 1.
        EXPECT_EQ (p.values[1].value == 65.0f, p.name == "Quillon") << p.name;
        EXPECT_EQ (p.values[4].value == 1.0f, p.name == "Powerful") << p.name;
    }
}

TEST (FactoryPresets, PresetsAreDistinct)
{
    const auto& presets = getFactoryPresets();
    for (size_t a = 0; a < presets.size(); ++a)
        for (size_t b = a + 1; b < presets.size(); ++b)
        {
            bool same = true;
            // Only the 32 values are compared, not names or indices; the loop stops at the first
            // differing value. For 49 presets that is 1176 pairs.
            for (size_t i = 0; i < 32 && same; ++i)
                same = presets[a].values[i].value == presets[b].values[i].value;
            EXPECT_FALSE (same) << presets[a].name << " and " << presets[b].name;
        }
}

TEST (FactoryPresets, EveryPresetAppliesInRangeAndMatchesAfterwards)
{
    MivoraAudioProcessor p;
    ModulePresetSelection selection (p.getValueTreeState());
    for (const auto& preset : getFactoryPresets())
    {
        // Resetting the type to 1 before each preset gives a known value to check when a preset's
        // index leaves the type untouched.
        test::setParam (p, "power_preset_type", 1.0f);
        applyMasterPreset (p.getValueTreeState(), preset, selection);

        // Every stored value must read back from the parameter state once the preset is applied.
        EXPECT_TRUE (matchesCurrentParameters (p.getValueTreeState(), preset.values)) << preset.name;
        for (auto* param : p.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
            // Each parameter's current value must be finite and lie between its range start and
            // end after the preset is applied.
            const float v = getCurrentParameterValue (*ranged);
            const auto& range = ranged->getNormalisableRange();
            EXPECT_TRUE (std::isfinite (v) && v >= range.start && v <= range.end)
                << preset.name << " " << ranged->getParameterID();
        }

        // An index of the Texture list sets its type, also where the selector showed it already;
        // indices 6 to 8 empty the selector and leave the type as it was.
        const int index = preset.powerPresetIndex;
        // Example: Stage has power index 2, so the selector shows 2 and the type becomes 2.0;
        // Bright has index 8, so the selector shows -1 and the type stays at the 1.0 set above.
        const bool inList = index >= 0 && index < 6;
        EXPECT_EQ (selection.getShownIndex (PresetModule::texture), inList ? index : -1) << preset.name;
        const float expectedType = inList ? (float)index : 1.0f;
        EXPECT_FLOAT_EQ (valueOf (p, "power_preset_type"), expectedType) << preset.name;
    }
}

TEST (FactoryPresets, AddFactoryPresetForcesTheFixedSwitches)
{
    std::vector<MasterPreset> list;
    // Value-initialised, so every field not set below keeps its zero value.
    FactoryPresetValues v{};
    v.airVintage = true;
    v.delayRate = 3;
    v.delayStereo = true;
    // The four indices 1 to 4 are arbitrary; only the category, user flag and listed values are
    // checked.
    addFactoryPreset (list, "Cat", "Name", 1, 2, 3, 4, v);

    ASSERT_EQ (list.size(), 1u);
    const auto& p = list.front();
    EXPECT_EQ (p.category, "Cat");
    EXPECT_FALSE (p.isUser);
    // reverb_on, post_atmosphere and bus_mix are not set on v, so their values come from the
    // helper itself. air_vintage, delay_rate and delay_stereo echo the fields set above, and
    // delay_on is expected to read 0.
    const std::map<juce::String, float> expected{{"atmosphere_reverb_on", 1},  {"power_post_atmosphere", 0},
                                                 {"motion_bus_mix", 0},        {"character_air_vintage", 1},
                                                 {"atmosphere_delay_rate", 3}, {"atmosphere_delay_stereo", 1},
                                                 {"atmosphere_delay_on", 0}};
    for (const auto& value : p.values)
    {
        // Values whose id is not in the map are not checked.
        if (expected.count (value.id) != 0)
        {
            EXPECT_EQ (value.value, expected.at (value.id)) << value.id;
        }
    }
}
