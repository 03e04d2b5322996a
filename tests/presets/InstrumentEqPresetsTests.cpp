/*
 * Tests the instrument-EQ preset functions: the category table, reading one preset from JSON with
 * defaults for missing or odd fields, and the preset list file's round trip. They also cover
 * filtering by category, the thirty-preset add check, writing gains into processor parameters with
 * clamping, and the per-category last-used gains file written and read when the category switches.
 * Tests that touch files create test::CleanUserFolder first, so each starts with no user files.
 * currentGains reads the band parameters back through valueOf, so the results can be compared with
 * whole InstrumentEqGains arrays.
 */
#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "presets/InstrumentEqPresets.h"
#include "presets/MasterPresetFiles.h"
#include "core/UserSettings.h"

#include <limits>

using presettest::valueOf;

namespace
{
// Maps a band index to its gain parameter ID. There is no range check, so k must lie within the
// seven IDs in the table.
const char* bandId (int k)
{
    static const char* ids[] = {"instrument_eq_band0_gain", "instrument_eq_band1_gain", "instrument_eq_band2_gain",
                                "instrument_eq_band3_gain", "instrument_eq_band4_gain", "instrument_eq_band5_gain",
                                "instrument_eq_band6_gain"};
    return ids[k];
}

// Loops to numInstrumentEqBands and calls bandId for each band, so that constant must not exceed
// the seven IDs bandId holds.
InstrumentEqGains currentGains (MivoraAudioProcessor& p)
{
    InstrumentEqGains g{};
    for (int k = 0; k < numInstrumentEqBands; ++k)
        g[(size_t)k] = valueOf (p, bandId (k));
    return g;
}
} // namespace

TEST (InstrumentEqPresets, CategoryTable)
{
    const char* names[] = {"General", "Acoustic Guitar", "Piano", "Keyboards", "Bass", "Guitar"};
    // Band counts in the same order as the names above, so index 4 is "Bass" with 7 bands and
    // index 3 is "Keyboards" with 3.
    const int bands[] = {6, 6, 5, 3, 7, 7};
    ASSERT_EQ (getNumInstrumentEqCategories(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (getInstrumentEqCategoryName (i), names[i]);
        EXPECT_EQ (getInstrumentEqCategoryBandCount (i), bands[i]);
    }
    // Indices outside 0..5 give an empty name rather than failing.
    EXPECT_TRUE (getInstrumentEqCategoryName (-1).isEmpty());
    EXPECT_TRUE (getInstrumentEqCategoryName (6).isEmpty());
}

TEST (InstrumentEqPresets, ElementsReadWithDefaults)
{
    struct Case
    {
        const char* json;
        const char* name;
        const char* category;
        InstrumentEqGains bands;
    };
    // Nine bands keep only the first seven, and fewer bands are padded with 0. A missing name
    // reads as "Untitled", and the number 5 reads as "5". The string "3" reads as 3, while "x",
    // null, {} and true read as 0. 1e999 and -1e999 become the largest float of their sign. A
    // blank or empty name is kept as written. A non-object top level, such as an array or a
    // number, gives every default.
    const Case cases[] = {
        {R"({ "name": "A", "category": "Bass", "bands": [1, 2, 3, 4, 5, 6, 7, 8, 9] })",
         "A",
         "Bass",
         {1, 2, 3, 4, 5, 6, 7}},
        {R"({ "name": "B", "bands": [1.5, -2, 20] })", "B", "", {1.5f, -2, 20, 0, 0, 0, 0}},
        {R"({ "category": "Piano" })", "Untitled", "Piano", {}},
        {R"({ "name": 5, "bands": ["3", "x", null, {}, 1e999, true, -1e999] })",
         "5",
         "",
         {3, 0, 0, 0, std::numeric_limits<float>::max(), 0, -std::numeric_limits<float>::max()}},
        {R"({ "name": " ", "bands": "none" })", " ", "", {}},
        {R"({ "name": "", "category": "Bass" })", "", "Bass", {}},
        {R"([1, 2])", "Untitled", "", {}},
        {R"(17)", "Untitled", "", {}},
    };
    for (const auto& c : cases)
    {
        const auto preset = instrumentEqPresetFromVar (juce::JSON::fromString (c.json));
        EXPECT_EQ (preset.name, c.name) << c.json;
        EXPECT_EQ (preset.category, c.category) << c.json;
        EXPECT_EQ (preset.bands, c.bands) << c.json;
    }
}

TEST (InstrumentEqPresets, FileRoundTripAndBadFiles)
{
    test::CleanUserFolder clean;
    // With the folder cleared there is no file yet, and loading yields an empty list.
    EXPECT_TRUE (loadInstrumentEqPresets().empty());

    const std::vector<InstrumentEqPreset> list{{"Warm", "Bass", {1, 2, 3, 4, 5, 6, 20}},
                                               {"Odd", "bass", {-12, 0, 0, 0, 0, 0, 0.25f}}};
    ASSERT_TRUE (saveInstrumentEqPresets (list)); // creates the folder
    EXPECT_EQ (getInstrumentEqPresetsFile().getFileName(), "instrumentEqPresets.json");
    const auto text = getInstrumentEqPresetsFile().loadFileAsString();
    // The written file keeps the key order name, category, bands.
    EXPECT_LT (text.indexOf ("\"name\""), text.indexOf ("\"category\""));
    EXPECT_LT (text.indexOf ("\"category\""), text.indexOf ("\"bands\""));

    const auto loaded = loadInstrumentEqPresets();
    ASSERT_EQ (loaded.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (loaded[i].name, list[i].name);
        EXPECT_EQ (loaded[i].category, list[i].category);
        EXPECT_EQ (loaded[i].bands, list[i].bands); // 20 dB is kept, not clamped
    }

    // An object at the top level instead of an array, and text that fails to parse, both load as
    // an empty list.
    for (const char* content : {R"({ "name": "x" })", "broken ["})
    {
        ASSERT_TRUE (UserSettings::writeUserFile (getInstrumentEqPresetsFile(), content));
        EXPECT_TRUE (loadInstrumentEqPresets().empty()) << content;
    }
}

TEST (InstrumentEqPresets, ListingIsExactAndAddingStopsAtThirty)
{
    std::vector<InstrumentEqPreset> presets{
        {"A", "Bass", {}}, {"B", "Piano", {}}, {"C", "bass", {}}, {"D", "Bass", {}}};
    // Category 4 is "Bass". Matching is case-sensitive, so "bass" at index 2 is left out and only
    // 0 and 3 are listed.
    EXPECT_EQ (getInstrumentEqPresetsForCategory (presets, 4), (std::vector<int>{0, 3}));
    EXPECT_TRUE (getInstrumentEqPresetsForCategory (presets, 6).empty());
    EXPECT_TRUE (getInstrumentEqPresetsForCategory (presets, -1).empty());

    const InstrumentEqGains gains{1, 2, 3, 4, 5, 6, 7};
    // A name of only spaces is refused, and so is category index 6, which is one past the table.
    EXPECT_FALSE (addInstrumentEqPreset (presets, "   ", 2, gains));
    EXPECT_FALSE (addInstrumentEqPreset (presets, "X", 6, gains));
    EXPECT_TRUE (addInstrumentEqPreset (presets, "  Twin ", 3, gains));
    EXPECT_TRUE (addInstrumentEqPreset (presets, "Twin", 3, gains)); // same name twice is allowed
    EXPECT_EQ (presets.back().name, "Twin");
    EXPECT_EQ (presets.back().category, "Keyboards");
    EXPECT_EQ (presets.back().bands, gains);
    EXPECT_EQ (getInstrumentEqPresetsForCategory (presets, 3).size(), 2u);

    // 30 presets over all categories (one whose category matches none included) block "+";
    // a dialog already confirmed is not tested again.
    while (presets.size() < 29)
        presets.push_back ({"Fill", "Nowhere", {}});
    // The count covers every preset, including the "Nowhere" fillers that match no category. At 29
    // adding is still allowed, and the 30th blocks it.
    EXPECT_TRUE (canAddInstrumentEqPreset (presets));
    presets.push_back ({"Fill", "Nowhere", {}});
    EXPECT_FALSE (canAddInstrumentEqPreset (presets));
    EXPECT_TRUE (getInstrumentEqPresetsForCategory (presets, 0).empty());
    // addInstrumentEqPreset does not check the limit itself, so the list grows to 31.
    EXPECT_TRUE (addInstrumentEqPreset (presets, "Thirty-first", 0, gains));
    EXPECT_EQ (presets.size(), 31u);
}

TEST (InstrumentEqPresets, ApplyingClampsAndLeavesTheCategoryAlone)
{
    MivoraAudioProcessor p;
    test::setParam (p, "instrument_eq_category", 3.0f);
    // Gains of 20 and -20 clamp to 12 and -12, and NaN becomes 0. The category parameter set just
    // before keeps its value.
    applyInstrumentEqGains (p.getValueTreeState(), {20, -20, 1.5f, 0, NAN, -3, 12});
    EXPECT_EQ (currentGains (p), (InstrumentEqGains{12, -12, 1.5f, 0, 0, -3, 12}));
    EXPECT_FLOAT_EQ (valueOf (p, "instrument_eq_category"), 3.0f);
    EXPECT_EQ (readInstrumentEqGains (p.getValueTreeState()), currentGains (p));
}

TEST (InstrumentEqPresets, SwitchingCategoriesStoresAndRestoresLastUsedBands)
{
    test::CleanUserFolder clean;
    MivoraAudioProcessor p;
    const InstrumentEqGains bass{3, -2, 1, 4, -5, 6, -1.5f};
    applyInstrumentEqGains (p.getValueTreeState(), bass);

    // Switching from index 4 (Bass) to 2 (Piano) first stores Bass's gains. Piano has nothing
    // stored yet, so every band is reset to 0.
    switchInstrumentEqCategory (p.getValueTreeState(), 4, 2); // Bass -> Piano, never stored
    EXPECT_EQ (currentGains (p), InstrumentEqGains{});

    applyInstrumentEqGains (p.getValueTreeState(), {1, 1, 1, 1, 1, 0, 0});
    // This switch stores Piano's current gains under "Piano", then loads the Bass gains stored by
    // the earlier switch.
    switchInstrumentEqCategory (p.getValueTreeState(), 2, 4); // back to Bass: all seven gains return
    EXPECT_EQ (currentGains (p), bass);
    EXPECT_EQ (loadInstrumentEqLastUsed ("Piano"), (InstrumentEqGains{1, 1, 1, 1, 1, 0, 0}));

    // Categories keep the order in which they were first stored; storing again replaces in place.
    saveInstrumentEqLastUsed ("Bass", {9, 9, 9, 9, 9, 9, 9});
    // "Bass" was stored before "Piano", so it comes first in the file even after being stored
    // again.
    const auto text = getInstrumentEqLastUsedFile().loadFileAsString();
    EXPECT_LT (text.indexOf ("\"Bass\""), text.indexOf ("\"Piano\""));
    EXPECT_EQ (loadInstrumentEqLastUsed ("Bass")[6], 9.0f);
    // Category keys are case-sensitive, and a key not found gives all zeros.
    EXPECT_EQ (loadInstrumentEqLastUsed ("bass"), InstrumentEqGains{});

    // Invalid indices skip their half of the switch.
    applyInstrumentEqGains (p.getValueTreeState(), bass);
    // Both indices are out of range, so nothing is stored or loaded and the bands keep their
    // values.
    switchInstrumentEqCategory (p.getValueTreeState(), -1, 9);
    EXPECT_EQ (currentGains (p), bass);
    // An empty category name is refused.
    EXPECT_FALSE (saveInstrumentEqLastUsed ("", bass));
}

TEST (InstrumentEqPresets, LastUsedFileOfTheWrongShape)
{
    test::CleanUserFolder clean;
    const auto file = getInstrumentEqLastUsedFile();

    // A short array is padded with zeros. An empty array and a value that is not an array both
    // give all zeros.
    ASSERT_TRUE (UserSettings::writeUserFile (file, R"({ "Bass": [1, 2, 3], "Piano": [], "Guitar": "x" })"));
    EXPECT_EQ (loadInstrumentEqLastUsed ("Bass"), (InstrumentEqGains{1, 2, 3, 0, 0, 0, 0}));
    EXPECT_EQ (loadInstrumentEqLastUsed ("Piano"), InstrumentEqGains{});
    EXPECT_EQ (loadInstrumentEqLastUsed ("Guitar"), InstrumentEqGains{});

    // An array is replaced by an object holding only the category just stored.
    ASSERT_TRUE (UserSettings::writeUserFile (file, "[1, 2, 3]"));
    // A top-level array reads as nothing. Saving then replaces it with an object holding only the
    // category just stored.
    EXPECT_EQ (loadInstrumentEqLastUsed ("Bass"), InstrumentEqGains{});
    ASSERT_TRUE (saveInstrumentEqLastUsed ("Keyboards", {2, 2, 2, 0, 0, 0, 0}));
    const auto content = juce::JSON::parse (file.loadFileAsString());
    ASSERT_NE (content.getDynamicObject(), nullptr);
    EXPECT_EQ (content.getDynamicObject()->getProperties().size(), 1);
    EXPECT_EQ (loadInstrumentEqLastUsed ("Keyboards")[0], 2.0f);
}
